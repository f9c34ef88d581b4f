#include "document/checkreadme.h"
#include "document/headerblock.h"
#include "document/headerreadback.h"
#include "draft/codelines.h"
#include "draft/draftproof.h"
#include "draft/draftreadme.h"
#include "draft/draftsteps.h"
#include "draft/hunkslide.h"
#include "draft/regionplan.h"
#include "draft/steptext.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace quillmark;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(QList<quillmark::DiffHunk>)

namespace {

const QString kData = QStringLiteral(QUILLMARK_TEST_DATA_DIR);

QString ReadText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Writes a file by its name's bytes, making its folders.
bool WriteBytes(const QString &folder, const QByteArray &name, const QByteArray &bytes)
{
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    const qsizetype slash = path.lastIndexOf('/');
    if (!QDir().mkpath(QFile::decodeName(path.first(slash))))
        return false;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && ok;
}

struct DraftedFolders
{
    DraftFolder stock, modded;
    ProvedDraft proved;
};

DraftedFolders DraftFolders(const QString &stockPath, const QString &moddedPath)
{
    DraftedFolders d{ReadDraftFolder(stockPath), ReadDraftFolder(moddedPath), {}};
    if (d.stock.ok && d.modded.ok && ReadDraftDifferences(d.stock, d.modded, nullptr))
        d.proved = DraftProvedSteps(d.stock, d.modded);
    return d;
}

} // namespace

class TestDraft : public QObject
{
    Q_OBJECT

private slots:
    void fixtureDrafts_data();
    void fixtureDrafts();
    void slidesToAReadableBlock_data();
    void slidesToAReadableBlock();
    void contextChoice_data();
    void contextChoice();
    void regionsLeftOut_data();
    void regionsLeftOut();
    void codeAddedAtTheEndOfFile_data();
    void codeAddedAtTheEndOfFile();
    void unprovedRegionIsLeftOutAndTheRestRedrafted();
    void randomEditsPlayBack();
    void headerFilledFromTheTrees_data();
    void headerFilledFromTheTrees();
    void draftsPassTheLint_data();
    void draftsPassTheLint();
    void comparesBySizeAndBytesFirst();
    void keepsNamesThatAreNotUtf8();
    void deletesAFileBeforeUploadingAFolderOfItsName();
};

void TestDraft::fixtureDrafts_data()
{
    QTest::addColumn<QString>("folder");
    for (const QString &name : QDir(kData).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        QTest::newRow(qPrintable(name)) << kData + u'/' + name;
}

// Each fixture holds a stock and a modded tree and the steps expected from
// them, checked by hand: shape, context, line references and marker format.
void TestDraft::fixtureDrafts()
{
    QFETCH(QString, folder);
    DraftFolder stock = ReadDraftFolder(folder + u"/stock"_s);
    DraftFolder modded = ReadDraftFolder(folder + u"/modded"_s);
    QVERIFY(stock.ok && modded.ok);
    QVERIFY(ReadDraftDifferences(stock, modded, nullptr));
    const ProvedDraft proved = DraftProvedSteps(stock, modded);
    QVERIFY(proved.draft.leftOut.isEmpty());
    QVERIFY2(proved.proof.reproduced, qPrintable(proved.proof.findings.join(u'\n')));
    const QString text = proved.text;
    const QString expectedPath = folder + u"/expected.txt"_s;
    if (qEnvironmentVariableIsSet("QUILLMARK_WRITE_EXPECTED")) {
        QFile out(expectedPath);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(text.toUtf8());
    }
    QCOMPARE(text, ReadText(expectedPath));
}

void TestDraft::slidesToAReadableBlock_data()
{
    QTest::addColumn<QStringList>("oldLines");
    QTest::addColumn<QStringList>("newLines");
    QTest::addColumn<QList<DiffHunk>>("hunks");
    QTest::addColumn<QList<DiffHunk>>("expected");

    const QStringList oneBlock = {u"if (a)"_s, u"{"_s, u"x();"_s, u"}"_s, u"end();"_s};
    const QStringList twoBlocks = {u"if (a)"_s, u"{"_s,    u"x();"_s, u"}"_s,     u"if (b)"_s,
                                   u"{"_s,      u"y();"_s, u"}"_s,    u"end();"_s};
    // "}", "if (b)", "{", "y();" after "x();" is the same change as the
    // whole block "if (b)" ... "}" after the first block's "}".
    QTest::newRow("a block that closes rather than opens")
        << oneBlock << twoBlocks << QList<DiffHunk>{{3, 0, 3, 4}} << QList<DiffHunk>{{4, 0, 4, 4}};
    QTest::newRow("removal likewise")
        << twoBlocks << oneBlock << QList<DiffHunk>{{3, 4, 3, 0}} << QList<DiffHunk>{{4, 4, 4, 0}};
    // The next hunk is one line further down: sliding would join them.
    QStringList changedEnd = twoBlocks;
    changedEnd[8] = u"stop();"_s;
    QTest::newRow("kept apart from the next hunk")
        << QStringList{u"if (a)"_s, u"{"_s, u"x();"_s, u"}"_s, u"end();"_s} << changedEnd
        << QList<DiffHunk>{{3, 0, 3, 4}, {4, 1, 8, 1}}
        << QList<DiffHunk>{{3, 0, 3, 4}, {4, 1, 8, 1}};
}

void TestDraft::slidesToAReadableBlock()
{
    QFETCH(QStringList, oldLines);
    QFETCH(QStringList, newLines);
    QFETCH(QList<DiffHunk>, hunks);
    QFETCH(QList<DiffHunk>, expected);
    QCOMPARE(SlideHunks(hunks, oldLines, newLines), expected);
}

void TestDraft::contextChoice_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QStringList>("replacement");
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("find");
    QTest::addColumn<int>("preferredStart");

    const QStringList twoBlocks = {u"if ($a)"_s, u"{"_s, u"    run();"_s, u"}"_s, u""_s,
                                   u"if ($b)"_s, u"{"_s, u"\trun();"_s,   u"}"_s};
    // "\trun();" and "    run();" differ in indentation only: the same line
    // to a FIND, so the nearest telling context is taken from above.
    QTest::newRow("indentation is no difference")
        << twoBlocks << 8 << 8 << QStringList{u"\tstop();"_s} << int(StepRole::AddAfter)
        << QStringList{u"if ($b)"_s, u"{"_s, u"\trun();"_s} << 0;
    // Above the insertion stands a lone brace, below it a telling line: the
    // brace, though it stands once, says too little to be the FIND.
    QTest::newRow("a lone brace is passed over")
        << QStringList{u"start();"_s, u"}"_s, u"finish();"_s} << 2 << 2 << QStringList{u"more();"_s}
        << int(StepRole::AddBefore) << QStringList{u"finish();"_s} << 0;
    // Nothing telling above the start of the file: BEFORE, ADD.
    QTest::newRow("top of file") << twoBlocks << 0 << 0 << QStringList{u"<?php"_s}
                                 << int(StepRole::AddBefore) << QStringList{u"if ($a)"_s} << 0;
    // New code that begins with a blank line cannot be an ADD body: the
    // context is written again in a REPLACE WITH.
    QTest::newRow("blank edge becomes a replacement")
        << twoBlocks << 4 << 4 << QStringList{u""_s, u"// between"_s} << int(StepRole::Replace)
        << QStringList{u"}"_s, u""_s, u"if ($b)"_s} << 0;
    // A removed line that stands once is its own FIND, replaced by nothing.
    QTest::newRow("removal") << twoBlocks << 5 << 6 << QStringList{} << int(StepRole::Replace)
                             << QStringList{u"if ($b)"_s} << 0;
    // The line above the insertion belongs to the previous FIND, and the
    // blank line below rules out BEFORE, ADD: the FIND overlaps the previous
    // one rather than leave the change out ("{" is passed over for "end();").
    QTest::newRow("overlap when nothing else will do")
        << QStringList{u"if (x)"_s, u"{"_s, u"\tt();"_s, u""_s, u"end();"_s, u"\tt();"_s} << 3 << 3
        << QStringList{u"}"_s} << int(StepRole::Replace)
        << QStringList{u"\tt();"_s, u""_s, u"end();"_s} << 3;
}

void TestDraft::contextChoice()
{
    QFETCH(QStringList, lines);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QStringList, replacement);
    QFETCH(int, action);
    QFETCH(QStringList, find);
    QFETCH(int, preferredStart);
    const RegionPlan plan = PlanRegion(lines, {start, end, replacement}, {preferredStart, 0});
    QVERIFY(plan.ok);
    QCOMPARE(int(plan.edit.action), action);
    QCOMPARE(plan.find.body, find);
    QCOMPARE(plan.find.line, plan.first + 1);
}

void TestDraft::regionsLeftOut_data()
{
    QTest::addColumn<QString>("stockText");
    QTest::addColumn<QString>("moddedText");
    QTest::addColumn<qsizetype>("stockLine");

    // A line holding "#---------" would be read back as a new step.
    QTest::newRow("code reads as a marker")
        << u"<?php\nfirst();\n"_s << u"<?php\nfirst();\n#---------[ 1. OPEN ]---\n"_s
        << qsizetype(3);
    // Nothing in the file to find, and AT THE END OF FILE ADD loses the blank
    // line the new code begins with.
    QTest::newRow("empty stock file, code with a blank edge")
        << QString() << u"\n<?php\n"_s << qsizetype(1);
}

// The draft leaves such a region out and says where it stands; the rest of
// the draft still plays back cleanly.
void TestDraft::regionsLeftOut()
{
    QFETCH(QString, stockText);
    QFETCH(QString, moddedText);
    QFETCH(qsizetype, stockLine);
    const SourceTree stock{{u"a.php"_s, stockText}, {u"b.php"_s, u"one();\ntwo();\n"_s}};
    const SourceTree modded{{u"a.php"_s, moddedText},
                            {u"b.php"_s, u"one();\nadded();\ntwo();\n"_s}};
    const ProvedDraft proved = DraftProvedSteps(stock, modded);
    QCOMPARE(proved.draft.leftOut.size(), 1);
    QCOMPARE(proved.draft.leftOut.first().file, u"a.php"_s);
    QCOMPARE(proved.draft.leftOut.first().stockLine, stockLine);
    QCOMPARE(proved.draft.edited, QStringList{u"b.php"_s});
    QVERIFY(proved.proof.findings.isEmpty());
    QCOMPARE(proved.proof.differing, QStringList{u"a.php"_s});
}

void TestDraft::codeAddedAtTheEndOfFile_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("action");

    QTest::newRow("empty file") << QStringList{} << int(StepRole::AddAtEnd);
    QTest::newRow("only blank lines") << QStringList{u""_s, u"  "_s} << int(StepRole::AddAtEnd);
    QTest::newRow("a line to find comes first")
        << QStringList{u"<?php"_s} << int(StepRole::AddAfter);
}

// Code added below the last line: after a FIND when one stands once, else
// AT THE END OF FILE ADD, which needs none.
void TestDraft::codeAddedAtTheEndOfFile()
{
    QFETCH(QStringList, lines);
    QFETCH(int, action);
    const QStringList added{u"run();"_s, u""_s, u"stop();"_s};
    const RegionPlan plan = PlanRegion(lines, {lines.size(), lines.size(), added}, {0, 0});
    QVERIFY(plan.ok);
    QCOMPARE(int(plan.edit.action), action);
    QCOMPARE(plan.edit.body, added);
}

// When a file's steps do not play back, the failing region is found, left
// out, and the file drafted again without it; the regions after it are kept.
void TestDraft::unprovedRegionIsLeftOutAndTheRestRedrafted()
{
    const QString stockText = u"a();\nb();\nc();\nd();\ne();\n"_s;
    const QString moddedText = u"a();\nB();\nc();\nD();\ne();\n"_s;
    const SourceTree stock{{u"f.php"_s, stockText}};
    const SourceTree modded{{u"f.php"_s, moddedText}};
    int calls = 0;
    const FileStepsProof rejectB = [&](const QString &path, const QString &text,
                                       const QList<DraftStep> &steps, const QStringList &expected) {
        ++calls;
        for (const DraftStep &step : steps)
            if (step.body.contains(u"B();"_s))
                return false;
        return ProveFileSteps(path, text, steps, expected);
    };
    const Draft draft = DraftSteps(stock, modded, rejectB);
    QCOMPARE(draft.leftOut.size(), 1);
    QCOMPARE(draft.leftOut.first().stockLine, 2);
    QCOMPARE(draft.steps.size(), 4); // OPEN, FIND d(), REPLACE WITH D(), SAVE/UPLOAD
    QCOMPARE(draft.steps.at(2).body, QStringList{u"D();"_s});
    QVERIFY(calls >= 2);
}

// Files made of a few repeated lines (blank ones, braces, lone "#", lines that
// differ only in indentation) with random edits: every draft plays back
// cleanly, and the only files it does not reproduce are those with a region
// left out.
void TestDraft::randomEditsPlayBack()
{
    const QStringList pool = {u""_s,        u"}"_s,        u"{"_s,       u"#"_s,
                              u"run();"_s,  u"\trun();"_s, u"stop();"_s, u"  stop();  "_s,
                              u"if ($a)"_s, u"return;"_s,  u"<?php"_s,   u"?>"_s};
    QRandomGenerator rng(1812);
    int reproduced = 0;
    for (int round = 0; round < 400; ++round) {
        QStringList lines;
        for (int i = rng.bounded(1, 30); i > 0; --i)
            lines.append(pool[rng.bounded(pool.size())]);
        QStringList edited = lines;
        for (int edits = rng.bounded(1, 5); edits > 0; --edits) {
            const int at = rng.bounded(edited.size() + 1);
            switch (rng.bounded(3)) {
            case 0:
                edited.insert(at, round % 2 ? pool[rng.bounded(pool.size())]
                                            : u"added%1();"_s.arg(edits));
                break;
            case 1:
                if (at < edited.size())
                    edited.removeAt(at);
                break;
            default:
                if (at < edited.size())
                    edited[at] = u"changed%1();"_s.arg(edits);
                break;
            }
        }
        const QString eol = round % 3 ? u"\n"_s : u"\r\n"_s;
        const SourceTree stock{{u"f.php"_s, lines.join(eol) + eol}};
        const SourceTree modded{{u"f.php"_s, edited.join(eol) + eol}};
        const ProvedDraft proved = DraftProvedSteps(stock, modded);
        QVERIFY2(proved.proof.findings.isEmpty(),
                 qPrintable(proved.text + proved.proof.findings.join(u'\n')));
        QCOMPARE(proved.proof.differing.isEmpty(), proved.draft.leftOut.isEmpty());
        reproduced += proved.proof.reproduced;
    }
    // Most edits can be drafted; a region with no line that stands once is not.
    QVERIFY2(reproduced > 300, qPrintable(QString::number(reproduced)));
}

void TestDraft::headerFilledFromTheTrees_data()
{
    QTest::addColumn<QString>("readme");
    QTest::addColumn<QString>("common");
    QTest::addColumn<QString>("forum");
    QTest::addColumn<QString>("versions");
    QTest::addColumn<QString>("files");

    const QString flux = u"<?php\n// Copyright (C) 2008-2012 FluxBB\ndefine('FORUM_VERSION', "
                         u"'1.5.11');\n"_s;
    const QString pun = u"<?php\n// PunBB\ndefine('FORUM_VERSION', '1.4.2');\n"_s;
    QTest::newRow("empty document: forum and version from the tree")
        << QString() << flux << u"FluxBB"_s << u"1.5.11"_s << u"index.php"_s;
    QTest::newRow("not FluxBB") << QString() << pun << u"PunBB"_s << u"1.4.2"_s << u"index.php"_s;
    QTest::newRow("a version named already is kept")
        << u"##  Works on FluxBB:  1.5.*\r\n##   Affected files:  header.php\r\n"_s << flux
        << u"FluxBB"_s << u"1.5.*"_s << u"header.php index.php"_s;
    QTest::newRow("another version is added to")
        << u"##  Works on FluxBB:  1.4.9\r\n"_s << flux << u"FluxBB"_s << u"1.4.9, 1.5.11"_s
        << u"index.php"_s;
}

// Affected files gains the edited files, Works on the stock tree's version,
// as the header reads back.
void TestDraft::headerFilledFromTheTrees()
{
    QFETCH(QString, readme);
    QFETCH(QString, common);
    const SourceTree stock{{u"include/common.php"_s, common}, {u"index.php"_s, u"a();\n"_s}};
    SourceTree modded = stock;
    modded[u"index.php"_s] = u"a();\nb();\n"_s;
    const QString text = AppendDraftToReadme(readme, DraftProvedSteps(stock, modded), stock);
    HeaderFields fields;
    ReadHeader(text, fields);
    QTEST(fields.Forum, "forum");
    QTEST(fields.Versions, "versions");
    QTEST(fields.Files, "files");
    QVERIFY(text.contains(u"AFTER, ADD"_s));
}

void TestDraft::draftsPassTheLint_data()
{
    QTest::addColumn<QString>("stockText");
    QTest::addColumn<QString>("moddedText");
    QTest::addColumn<QString>("note"); // a note the draft's steps must carry

    QTest::newRow("lines removed from the middle")
        << u"p\nq\nr\ns\n"_s << u"p\ns\n"_s << u"replace-with-nothing"_s;
    QTest::newRow("a file emptied") << u"p\nq\n"_s << QString() << u"replace-with-nothing"_s;
    QTest::newRow("an empty file filled")
        << QString() << u"<?php\nrun();\n"_s << u"AT THE END OF FILE ADD"_s;
}

// A drafted readme, its header filled in as the author would, gives the lint
// nothing but notes (so `check` passes it) and plays back to the modded tree.
void TestDraft::draftsPassTheLint()
{
    QFETCH(QString, stockText);
    QFETCH(QString, moddedText);
    QFETCH(QString, note);
    const SourceTree stock{{u"f.php"_s, stockText}};
    const SourceTree modded{{u"f.php"_s, moddedText}};
    const ProvedDraft proved = DraftProvedSteps(stock, modded);
    QVERIFY2(proved.proof.reproduced, qPrintable(proved.text));

    HeaderFields fields;
    fields.Title = u"Demo"_s;
    fields.Version = u"1.0"_s;
    fields.Versions = u"1.2.*"_s;
    fields.Author = u"Ann"_s;
    const QString text = AppendDraftToReadme(Generate(fields, QString()), proved, stock);
    QStringList problems, notes;
    for (const Finding &f : CheckReadme(text))
        (f.severity == Severity::Note ? notes : problems) << f.rule + u": "_s + f.message;
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n') + u'\n' + text));
    QVERIFY2(notes.join(u'\n').contains(note), qPrintable(notes.join(u'\n')));
    QVERIFY(ProveDraft(text, stock, modded).reproduced);
}

// Files the same on both sides are left out of the trees (the image too);
// a changed one is read on both sides.
void TestDraft::comparesBySizeAndBytesFirst()
{
    QTemporaryDir stock, modded;
    for (const QTemporaryDir *dir : {&stock, &modded}) {
        QVERIFY(WriteBytes(dir->path(), "same.php", "<?php\n$a = 1;\n"));
        QVERIFY(WriteBytes(dir->path(), "img/logo.png", QByteArray("\x89PNG\0\0", 6)));
    }
    QVERIFY(WriteBytes(stock.path(), "edit.php", "<?php\n$b = 1;\n"));
    QVERIFY(WriteBytes(modded.path(), "edit.php", "<?php\n$b = 2;\n")); // the same size
    QVERIFY(WriteBytes(modded.path(), "new.php", "<?php\n"));
    const DraftedFolders d = DraftFolders(stock.path(), modded.path());
    QCOMPARE(d.stock.tree.keys(), QStringList{u"edit.php"_s});
    QCOMPARE(d.modded.tree.keys(), (QStringList{u"edit.php"_s, u"new.php"_s}));
    QCOMPARE(d.stock.opaque.keys() + d.modded.opaque.keys(), QStringList());
    QCOMPARE(d.proved.draft.added, QStringList{u"new.php"_s});
    QCOMPARE(d.proved.draft.edited, QStringList{u"edit.php"_s});
    QVERIFY2(d.proved.proof.reproduced, qPrintable(d.proved.proof.findings.join(u'\n')));
}

// Only the file whose name is not UTF-8 changed: it is uploaded, under the
// name as a Windows-1252 readme writes it, and the draft proves.
void TestDraft::keepsNamesThatAreNotUtf8()
{
    QTemporaryDir stock, modded;
    QVERIFY(WriteBytes(stock.path(), "img/caf\xE9.png", QByteArray("\x89PNG\0\1", 6)));
    QVERIFY(WriteBytes(modded.path(), "img/caf\xE9.png", QByteArray("\x89PNG\0\2", 6)));
    QVERIFY(WriteBytes(modded.path(), "img/th\xE9.png", QByteArray("\x89PNG\0\3", 6)));
    QVERIFY(WriteBytes(stock.path(), "d\xE9j\xE0.php", "<?php\n$a = 1;\n"));
    QVERIFY(WriteBytes(modded.path(), "d\xE9j\xE0.php", "<?php\n$a = 2;\n"));
    const DraftedFolders d = DraftFolders(stock.path(), modded.path());
    QCOMPARE(d.proved.draft.steps.size(), 5); // UPLOAD, OPEN, FIND, REPLACE WITH, SAVE
    QCOMPARE(d.proved.draft.steps.first().body,
             (QStringList{u"img/caf\u00E9.png"_s, u"img/th\u00E9.png"_s}));
    QCOMPARE(d.proved.draft.steps.at(1).body, QStringList{u"d\u00E9j\u00E0.php"_s});
    QVERIFY2(d.proved.proof.reproduced, qPrintable(d.proved.proof.findings.join(u'\n')));
    for (const QTemporaryDir *dir : {&stock, &modded}) { // QTemporaryDir cannot name them
        ::unlink(QFile::encodeName(dir->path()) + "/img/caf\xE9.png");
        ::unlink(QFile::encodeName(dir->path()) + "/img/th\xE9.png");
        ::unlink(QFile::encodeName(dir->path()) + "/d\xE9j\xE0.php");
    }
}

// "lang" was a file and is a folder: the forum must lose the file before the
// folder can be uploaded, and the proof refuses the other order.
void TestDraft::deletesAFileBeforeUploadingAFolderOfItsName()
{
    QTemporaryDir stock, modded;
    QVERIFY(WriteBytes(stock.path(), "lang", "old\n"));
    QVERIFY(WriteBytes(modded.path(), "lang/English/x.php", "<?php\n"));
    const DraftedFolders d = DraftFolders(stock.path(), modded.path());
    QCOMPARE(d.proved.draft.steps.size(), 2);
    QCOMPARE(d.proved.draft.steps.at(0).action, StepRole::DeleteFile);
    QCOMPARE(d.proved.draft.steps.at(1).action, StepRole::Upload);
    QVERIFY2(d.proved.proof.reproduced, qPrintable(d.proved.proof.findings.join(u'\n')));

    QList<DraftStep> swapped = d.proved.draft.steps;
    swapped.swapItemsAt(0, 1);
    const DraftProof wrong = ProveDraft(AppendDraftSteps(QString(), swapped), d.stock.tree,
                                        d.modded.tree, d.stock.opaque, d.modded.opaque);
    QVERIFY(!wrong.reproduced);
    QVERIFY2(wrong.findings.join(u'\n').contains(u"uploaded before"_s),
             qPrintable(wrong.findings.join(u'\n')));
}

QTEST_APPLESS_MAIN(TestDraft)
#include "tst_draft.moc"
