// quillmark-cli's commands that play a readme against a forum folder, run as
// a process: what they print, their exit statuses, and that the folder stays
// as it was.

#include "files/readmefile.h"
#include "sourcecheck/player.h"
#include "support/clirun.h"
#include "support/shareddata.h"
#include "support/testfiles.h"

#include "cli/patchtree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using Run = quillmark::test::CliRun;
using quillmark::test::ApplyWithPatch;
using quillmark::test::Patched;
using quillmark::test::RunCli;
using quillmark::test::SnapshotFolder;
using quillmark::test::WriteFileBytes;

const QString kData = QStringLiteral(QUILLMARK_SOURCECHECK_DATA_DIR);

const QString kForums = quillmark::test::ForumSourceDir();

// The files the player makes of the tree, in their own bytes, for the paths given.
QMap<QString, QByteArray> PlayedFiles(const QString &readme, const QString &tree,
                                      const QStringList &paths)
{
    using namespace quillmark;
    const SourceTreeReadResult read = ReadSourceTree(tree);
    const PlayResult result = PlayReadme(OpenReadme(readme).decoded.text, read.tree);
    QMap<QString, QByteArray> files;
    for (const QString &path : paths)
        files.insert(path, EncodeTreeText(result.files.value(path),
                                          read.encodings.value(path, TextEncoding::Utf8)));
    return files;
}

} // namespace

class TestCliSource : public QObject
{
    Q_OBJECT

private slots:
    void installPrintsDiffAndLeavesTheFolder();
    void installStatuses_data();
    void installStatuses();
    void installVersionMismatchIsAWarning();
    void installDiffThatCannotHoldTheStepsFails();
    void checkAddsSourceFindingsToTheLint();
    void installDiffPatchesLineEndsAndEncodings();
    void installOpensAFileWhoseNameIsNotUtf8();
    void installDiffPatchesRealForumFiles_data();
    void installDiffPatchesRealForumFiles();
};

void TestCliSource::installPrintsDiffAndLeavesTheFolder()
{
    const QString tree = kData + u"/tree"_s;
    const auto before = SnapshotFolder(tree);
    const Run diff =
        RunCli({u"install"_s, kData + u"/install.txt"_s, u"--source"_s, tree, u"--diff"_s});
    QCOMPARE(diff.status, 0);
    // index.php is CR LF: each line keeps its CR, as patch(1) expects.
    QCOMPARE(diff.out,
             QByteArray("diff --git a/index.php b/index.php\n--- a/index.php\n+++ b/index.php\n"
                        "@@ -1,2 +1,3 @@\n <?php\r\n"
                        " echo 'x';\r\n+echo 'y';\r\n"));
    const Run steps = RunCli({u"install"_s, kData + u"/install.txt"_s, u"--source"_s, tree});
    QCOMPARE(steps.status, 0);
    // The readme's step numbers and marker lines.
    QVERIFY2(steps.out.contains("\n2\t7\tFIND\tOK\tFound at stock line 2\n"), steps.out);
    QVERIFY2(steps.out.contains("\n4\t15\tSAVE/UPLOAD\tNOT APPLICABLE\t"), steps.out);
    QCOMPARE(SnapshotFolder(tree), before);
}

void TestCliSource::installStatuses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    const QString tree = kData + u"/tree"_s;
    QTest::newRow("steps that do not apply")
        << QStringList{u"install"_s, kData + u"/notfound.txt"_s, u"--source"_s, tree} << 1;
    QTest::newRow("no --source") << QStringList{u"install"_s, kData + u"/install.txt"_s} << 2;
    QTest::newRow("folder missing")
        << QStringList{u"install"_s, kData + u"/install.txt"_s, u"--source"_s, tree + u"/none"_s}
        << 2;
    QTest::newRow("readme missing")
        << QStringList{u"install"_s, kData + u"/none.txt"_s, u"--source"_s, tree} << 2;
    // An empty CI variable gives "--source /": refused at once, never read.
    QTest::newRow("the system's process folder")
        << QStringList{u"install"_s, kData + u"/install.txt"_s, u"--source"_s, u"/proc"_s} << 2;
    QTest::newRow("the whole file system")
        << QStringList{u"check"_s, kData + u"/install.txt"_s, u"--source"_s, u"/"_s} << 2;
}

void TestCliSource::installStatuses()
{
    QFETCH(QStringList, arguments);
    const Run run = RunCli(arguments);
    QTEST(run.status, "status");
    if (run.status == 2)
        QVERIFY(!run.err.isEmpty());
}

// A forum of another version than "Works on" names: a warning on a row of
// the same five columns, and exit status 0 when every step applies.
void TestCliSource::installVersionMismatchIsAWarning()
{
    const Run run =
        RunCli({u"install"_s, kData + u"/otherversion.txt"_s, u"--source"_s, kData + u"/tree"_s});
    QCOMPARE(run.status, 0);
    const QList<QByteArray> rows = run.out.split('\n');
    QVERIFY2(rows.first().startsWith("-\t1\tWorks on\tWARNING\tThe tree is version 1.4.9"),
             run.out);
    for (const QByteArray &row : rows)
        QVERIFY2(row.isEmpty() || row.count('\t') == 4, row);
}

// A Windows-1252 forum file cannot hold a character the steps add: the diff
// has "?" in its place, which is not the install the readme describes.
void TestCliSource::installDiffThatCannotHoldTheStepsFails()
{
    QTemporaryDir dir;
    QVERIFY(WriteFileBytes(dir.filePath(u"tree/x.php"_s), "<?php\n$a = 'caf\xE9';\n"));
    const QString readme = dir.filePath(u"readme.txt"_s);
    QVERIFY(WriteFileBytes(readme, "#---------[ 1. OPEN ]------\n\nx.php\n\n"
                                   "#---------[ 2. FIND ]------\n\n$a = 'caf\xC3\xA9';\n\n"
                                   "#---------[ 3. AFTER, ADD ]------\n\n$b = '\xCE\xA9';\n"));
    const Run run =
        RunCli({u"install"_s, readme, u"--source"_s, dir.filePath(u"tree"_s), u"--diff"_s});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.out.contains("+$b = '?';"), run.out);
    QVERIFY2(run.err.contains("x.php is Windows-1252, which cannot hold"), run.err);
}

void TestCliSource::checkAddsSourceFindingsToTheLint()
{
    const QString readme = kData + u"/notfound.txt"_s;
    const Run lint = RunCli({u"check"_s, readme});
    QVERIFY2(!lint.out.contains("[source-"), lint.out);

    const Run run = RunCli({u"check"_s, readme, u"--source"_s, kData + u"/tree"_s});
    QCOMPARE(run.status, 1);
    const QByteArray file = readme.toUtf8();
    QVERIFY2(run.out.contains(file + ":5:1: error: not found in index.php; nearest place: stock "
                                     "line 2, which shares its first 6 characters; from there the "
                                     "FIND has \"echo 'z';\", the file \"echo 'x';\" "
                                     "[source-not-found]\n"),
             run.out);
    QVERIFY2(run.out.contains(file + ":9:1: note: index.php: not applied"), run.out);
    QVERIFY2(run.out.startsWith(lint.out.left(lint.out.indexOf('\n') + 1)), run.out);

    QCOMPARE(RunCli({u"check"_s, readme, u"--source"_s, kData + u"/none"_s}).status, 2);
}

// Files patch(1) must see in their own bytes: CR LF lines, a file mixing
// line ends (a lone CR inside a line too), files without a final line end,
// a UTF-8 file with a byte order mark, and a Windows-1252 file with bytes
// from 0x80 up and control characters in its code.
void TestCliSource::installDiffPatchesLineEndsAndEncodings()
{
    const QMap<QString, QByteArray> stock{
        {u"crlf.php"_s, "<?php\r\n$a = 1;\r\n$b = 2;\r\n"},
        {u"mixed.php"_s, "<?php\r\n$a = 1;\n$b = 2;\r\n$c = 'x\ry';\n$d = 4;\n"},
        {u"noend.php"_s, "<?php\n$a = 1;\n$b = 2;"},
        {u"noendcrlf.php"_s, "<?php\r\n$a = 1;"},
        {u"bom.php"_s, "\xEF\xBB\xBF<?php\necho 1;\n"},
        {u"latin.php"_s, "<?php\n$s = 'caf\xE9 \x80 \x9D';\n$e = \"\x1B[0m\x7F\";\n"},
    };
    const QByteArray readme = "##  Works on FluxBB:  1.5.11\n\n"
                              "#---------[ 1. OPEN ]------\n\ncrlf.php\n\n"
                              "#---------[ 2. FIND ]------\n\n$a = 1;\n\n"
                              "#---------[ 3. AFTER, ADD ]------\n\n$x = 'added';\n\n"
                              "#---------[ 4. OPEN ]------\n\nmixed.php\n\n"
                              "#---------[ 5. FIND ]------\n\n$b = 2;\n\n"
                              "#---------[ 6. REPLACE WITH ]------\n\n$b = 3;\n\n"
                              "#---------[ 7. OPEN ]------\n\nnoend.php\n\n"
                              "#---------[ 8. FIND ]------\n\n$a = 1;\n\n"
                              "#---------[ 9. BEFORE, ADD ]------\n\n$x = 0;\n\n"
                              "#---------[ 10. OPEN ]------\n\nnoendcrlf.php\n\n"
                              "#---------[ 11. AT THE END OF FILE ADD ]------\n\n$z = 9;\n\n"
                              "#---------[ 12. OPEN ]------\n\nbom.php\n\n"
                              "#---------[ 13. FIND ]------\n\necho 1;\n\n"
                              "#---------[ 14. AFTER, ADD ]------\n\necho 2;\n\n"
                              "#---------[ 15. OPEN ]------\n\nlatin.php\n\n"
                              "#---------[ 16. FIND ]------\n\n$s = 'caf\xC3\xA9\n\n"
                              "#---------[ 17. AFTER, ADD ]------\n\n$t = 'd\xC3\xA9j\xC3\xA0';\n";
    // What an installer leaves, written out by hand: inserted lines take the
    // file's first line end, the readme's text takes the file's encoding.
    QMap<QString, QByteArray> installed = stock;
    installed[u"crlf.php"_s] = "<?php\r\n$a = 1;\r\n$x = 'added';\r\n$b = 2;\r\n";
    installed[u"mixed.php"_s] = "<?php\r\n$a = 1;\n$b = 3;\r\n$c = 'x\ry';\n$d = 4;\n";
    installed[u"noend.php"_s] = "<?php\n$x = 0;\n$a = 1;\n$b = 2;";
    installed[u"noendcrlf.php"_s] = "<?php\r\n$a = 1;\r\n$z = 9;";
    installed[u"bom.php"_s] = "\xEF\xBB\xBF<?php\necho 1;\necho 2;\n";
    installed[u"latin.php"_s] =
        "<?php\n$s = 'caf\xE9 \x80 \x9D';\n$t = 'd\xE9j\xE0';\n$e = \"\x1B[0m\x7F\";\n";

    QTemporaryDir dir;
    const QString tree = dir.filePath(u"tree"_s);
    for (const auto &[path, bytes] : stock.asKeyValueRange())
        QVERIFY(WriteFileBytes(tree + u'/' + path, bytes));
    QVERIFY(WriteFileBytes(dir.filePath(u"readme.txt"_s), readme));

    const Run run =
        RunCli({u"install"_s, dir.filePath(u"readme.txt"_s), u"--source"_s, tree, u"--diff"_s});
    QCOMPARE(run.status, 0);
    QVERIFY2(run.err.isEmpty(), run.err);
    const Patched patched = ApplyWithPatch(tree, run.out);
    QVERIFY2(patched.ok, patched.log + "\n" + run.out);
    QCOMPARE(patched.files, installed);
    QCOMPARE(PlayedFiles(dir.filePath(u"readme.txt"_s), tree, installed.keys()), installed);
}

// A file named in Latin-1 (an old zip's name) is in the tree: a Windows-1252
// readme that opens it by that name edits it, and patch finds it by the
// diff's name.
void TestCliSource::installOpensAFileWhoseNameIsNotUtf8()
{
    QTemporaryDir dir;
    const QByteArray tree = QFile::encodeName(dir.path());
    const auto write = [](const QByteArray &path, const QByteArray &bytes) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const bool ok =
            fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
        return ::close(fd) == 0 && ok;
    };
    QVERIFY(write(tree + "/caf\xE9.php", "<?php\n$a = 1;\n"));
    QVERIFY(WriteFileBytes(dir.filePath(u"readme.txt"_s),
                           "#---------[ 1. OPEN ]---\r\n\r\ncaf\xE9.php\r\n\r\n"
                           "#---------[ 2. FIND ]---\r\n\r\n$a = 1;\r\n\r\n"
                           "#---------[ 3. AFTER, ADD ]---\r\n\r\n$b = 2;\r\n"));
    const Run run = RunCli(
        {u"install"_s, dir.filePath(u"readme.txt"_s), u"--source"_s, dir.path(), u"--diff"_s});
    QVERIFY2(run.status == 0, run.err);
    QVERIFY2(run.out.contains("+++ b/caf\xE9.php"), run.out);
    QProcess patch;
    patch.setWorkingDirectory(dir.path());
    patch.start(u"patch"_s, {u"-p1"_s, u"-s"_s});
    QVERIFY(patch.waitForStarted());
    patch.write(run.out);
    patch.closeWriteChannel();
    QVERIFY(patch.waitForFinished());
    QCOMPARE(patch.exitCode(), 0);
    char bytes[64] = {};
    const int fd = ::open(tree + "/caf\xE9.php", O_RDONLY);
    const ssize_t got = ::read(fd, bytes, sizeof bytes);
    ::close(fd);
    QCOMPARE(QByteArray(bytes, int(got)), QByteArray("<?php\n$a = 1;\n$b = 2;\n"));
    ::unlink(tree + "/caf\xE9.php"); // QTemporaryDir cannot name it
}

// Real forum files: fluxbb 1.5.11's misc.php and admin_bans.php are CR LF
// throughout, punbb 1.2.50's search.php is Windows-1252; a corpus readme in
// Windows-1252 puts accented text into punbb 1.2.50.
void TestCliSource::installDiffPatchesRealForumFiles_data()
{
    QTest::addColumn<QString>("tree");
    QTest::addColumn<QString>("readme");
    QTest::addColumn<QByteArray>("steps"); // a readme made here, when readme is empty
    QTest::newRow("fluxbb CR LF files")
        << u"fluxbb-1.5.11"_s << QString()
        << QByteArray("#---------[ 1. OPEN ]------\n\nmisc.php\n\n"
                      "#---------[ 2. FIND ]------\n\n<?php\n\n"
                      "#---------[ 3. AFTER, ADD ]------\n\n// x\n\n"
                      "#---------[ 4. OPEN ]------\n\nadmin_bans.php\n\n"
                      "#---------[ 5. AT THE END OF FILE ADD ]------\n\n// y\n");
    QTest::newRow("punbb Windows-1252 file")
        << u"punbb-1.2.50"_s << QString()
        << QByteArray("#---------[ 1. OPEN ]------\n\nsearch.php\n\n"
                      "#---------[ 2. FIND ]------\n\n"
                      "$keywords_array = explode(' ', $keywords);\n\n"
                      "#---------[ 3. AFTER, ADD ]------\n\n// \xC3\xA9t\xC3\xA9\n");
    QTest::newRow("corpus readme in Windows-1252")
        << u"punbb-1.2.50"_s
        << u"neofutur+MyBestBB__integrated_plugins_Another_Private_Messaging_System-1.2.1_"
           "lisez_moi.txt"_s
        << QByteArray();
}

void TestCliSource::installDiffPatchesRealForumFiles()
{
    QFETCH(QString, tree);
    QFETCH(QString, readme);
    QFETCH(QByteArray, steps);
    tree = kForums + u'/' + tree;
    if (!QFileInfo(tree).isDir())
        QUILLMARK_REQUIRE_SHARED_DATA(QStringLiteral("forum-src"));
    QTemporaryDir dir;
    if (readme.isEmpty()) {
        readme = dir.filePath(u"readme.txt"_s);
        QVERIFY(WriteFileBytes(readme, steps));
    } else {
        readme = QStringLiteral(QUILLMARK_CORPUS_DIR) + u'/' + readme;
    }
    const Run run = RunCli({u"install"_s, readme, u"--source"_s, tree, u"--diff"_s});
    QVERIFY2(run.status == 0 || run.status == 1, run.err);
    QVERIFY(!run.out.isEmpty());
    const Patched patched = ApplyWithPatch(tree, run.out);
    QVERIFY2(patched.ok, patched.log);
    QCOMPARE(patched.files, PlayedFiles(readme, tree, patched.files.keys()));
}

QTEST_APPLESS_MAIN(TestCliSource)
#include "tst_cli_source.moc"
