#pragma once

#include <QString>
#include <QStringList>

#include <QTest>

namespace quillmark::test {

// The real test data that lives beside the repository, not in it
// (scripts/fetch-test-data.sh fetches it): 62 readmes in corpus/, the forum
// trees in forum-src/, the mod packages in mods/.
QString SharedDataDir();
QString CorpusDir();
QString ForumSourceDir();
QString ModsDir();

// The corpus readmes (*.txt), by full path in name order; empty without them.
QStringList CorpusReadmes();

// The forum tree of forum-src/ a readme is written for, by the first version
// on its "Works on" line (1.2: punbb-1.2.50, 1.4: fluxbb-1.4.9, 1.5:
// fluxbb-1.5.11); empty when it names none of them.
QString ForumTreeFor(const QString &readme);

// Why a test of the shared data's `part` ("corpus", "forum-src", "mods") cannot
// run here, or an empty string when it can.
QString SharedDataMissing(const QString &part);

} // namespace quillmark::test

// Skips the test function (or, in a _data function, its rows) with the reason
// when the shared data's part is not here. ctest reports such a test as
// skipped: see quillmark_add_test's DATA_TESTS.
#define QUILLMARK_REQUIRE_SHARED_DATA(part)                                                        \
    do {                                                                                           \
        const QString quillmarkMissing = quillmark::test::SharedDataMissing(part);                 \
        if (!quillmarkMissing.isEmpty())                                                           \
            QSKIP(qPrintable(quillmarkMissing));                                                   \
    } while (false)
