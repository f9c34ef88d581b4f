#include "draft/draftreadme.h"
#include "files/textencoding.h"
#include "support/clirun.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace quillmark;
using namespace Qt::StringLiterals;

namespace {

const QString kData = QStringLiteral(QUILLMARK_TEST_DATA_DIR);

using Run = quillmark::test::CliRun;
using quillmark::test::WriteFileBytes;

Run Cli(const QStringList &arguments, const QString &workingDirectory = QString())
{
    return quillmark::test::RunCli(arguments, {}, workingDirectory);
}

} // namespace

class TestDraftCli : public QObject
{
    Q_OBJECT

private slots:
    void writesTheSameDraftAsTheCore();
    void reportsWhatItLeavesOut();
    void sameFilesGiveNoReadme();
    void usageErrors();
};

// Run from the fixture's parent folder with relative folders: the paths in the
// steps are those inside the trees, and the text is the one the window's
// command appends to an empty document.
void TestDraftCli::writesTheSameDraftAsTheCore()
{
    const QString folder = kData + u"/not-unique"_s;
    const Run run = Cli({u"draft"_s, u"--stock"_s, u"stock"_s, u"--modded"_s, u"modded"_s}, folder);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err, QByteArray());

    const SourceTree stock = ReadSourceTree(folder + u"/stock"_s).tree;
    const SourceTree modded = ReadSourceTree(folder + u"/modded"_s).tree;
    QString expected = AppendDraftToReadme(QString(), DraftProvedSteps(stock, modded), stock);
    // Written as every readme file is: a final CR LF only where the text has none.
    if (!expected.endsWith(u"\r\n"_s))
        expected += u"\r\n"_s;
    QCOMPARE(QString::fromLatin1(run.out), expected);
    QVERIFY(expected.contains(u"\r\ninclude/functions.php\r\n"_s));
}

void TestDraftCli::reportsWhatItLeavesOut()
{
    QTemporaryDir dir;
    QVERIFY(WriteFileBytes(dir.filePath(u"stock/a.php"_s), "<?php\nfirst();\n"));
    QVERIFY(WriteFileBytes(dir.filePath(u"modded/a.php"_s), "<?php\nfirst();\n#---------[ x ]\n"));
    const QString out = dir.filePath(u"draft.txt"_s);
    const Run run = Cli({u"draft"_s, u"--stock"_s, dir.filePath(u"stock"_s), u"--modded"_s,
                         dir.filePath(u"modded"_s), u"-o"_s, out});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains("a.php:3: left out of the draft"), run.err);
    QVERIFY(QFile::exists(out));
}

// Nothing differs (line ends aside): no readme, neither on standard output
// nor in OUT, and the reason on standard error.
void TestDraftCli::sameFilesGiveNoReadme()
{
    QTemporaryDir dir;
    QVERIFY(WriteFileBytes(dir.filePath(u"stock/a.php"_s), "<?php\nfirst();\n"));
    QVERIFY(WriteFileBytes(dir.filePath(u"modded/a.php"_s), "<?php\r\nfirst();\r\n"));
    const QStringList folders{u"draft"_s, u"--stock"_s, dir.filePath(u"stock"_s), u"--modded"_s,
                              dir.filePath(u"modded"_s)};
    const Run toStdout = Cli(folders);
    QCOMPARE(toStdout.status, 1);
    QCOMPARE(toStdout.out, QByteArray());
    QVERIFY2(toStdout.err.startsWith("no differences: "), toStdout.err);

    const QString out = dir.filePath(u"draft.txt"_s);
    const Run toFile = Cli(folders + QStringList{u"-o"_s, out});
    QCOMPARE(toFile.status, 1);
    QCOMPARE(toFile.err, toStdout.err);
    QVERIFY(!QFile::exists(out));
}

void TestDraftCli::usageErrors()
{
    QCOMPARE(Cli({u"draft"_s, u"--stock"_s, kData}).status, 2);
    QCOMPARE(Cli({u"draft"_s, u"--stock"_s, kData + u"/none"_s, u"--modded"_s, kData}).status, 2);
}

QTEST_GUILESS_MAIN(TestDraftCli)
#include "tst_draftcli.moc"
