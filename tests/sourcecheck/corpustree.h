#pragma once

// The forum tree of ../shared/forum-src that a corpus readme is played
// against: the first version its "Works on" line names (1.2 is PunBB 1.2.50,
// 1.4 FluxBB 1.4.9, 1.5 FluxBB 1.5.11), or, when it names none, the latest
// release of the forum its text names.

#include "sourcecheck/treeversion.h"

#include <QRegularExpression>
#include <QString>

namespace quillmark::test {

struct CorpusTree
{
    QString name;       // "fluxbb-1.5.11"
    bool named = false; // "Works on" names a version
};

inline CorpusTree CorpusTreeFor(const QString &readme)
{
    static const QRegularExpression version(QStringLiteral("(\\d+)\\.(\\d+)"));
    const QRegularExpressionMatch m = version.match(ReadWorksOn(readme));
    if (!m.hasMatch())
        return {readme.contains(QStringLiteral("PunBB"), Qt::CaseInsensitive)
                    ? QStringLiteral("punbb-1.2.50")
                    : QStringLiteral("fluxbb-1.5.11"),
                false};
    const QString series = m.captured(1) + u'.' + m.captured(2);
    if (series == u"1.2")
        return {QStringLiteral("punbb-1.2.50"), true};
    if (series == u"1.4")
        return {QStringLiteral("fluxbb-1.4.9"), true};
    return {QStringLiteral("fluxbb-1.5.11"), true};
}

} // namespace quillmark::test
