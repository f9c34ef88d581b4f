// quillmark-cli with a mod's files: check and install --package, and the
// package command that writes the release zip.

#include "support/clirun.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

using quillmark::test::WriteFileBytes;

// Runs quillmark-cli on small mods and forums written into temporary folders and compares exit
// statuses, printed text and the files left on disk. Each test makes its own QTemporaryDir, so the
// tests share no state and may run in any order. Cli starts the program and returns its result as
// a Run, Readme builds the mod text that several tests vary only in its UPLOAD lines, and Files
// turns a folder into a map that can be compared whole. Where the output is a diff or a zip,
// patch, git or unzip takes it, so the result is judged by other tools too.
struct Run
{
    int status = -1;
    QString out;
    QString err;
};

// The tests pass paths such as mod/readme.txt, which are looked up from this folder. Output is
// decoded as UTF-8, and the diff tests encode it again before handing it to patch, so this suits
// only output that is valid UTF-8; other bytes would not survive the round trip.
Run Cli(const QStringList &arguments, const QString &folder)
{
    const quillmark::test::CliRun run = quillmark::test::RunCli(arguments, {}, folder);
    return {run.status, QString::fromUtf8(run.out), QString::fromUtf8(run.err)};
}

// Steps 2 to 4 edit include/new.php, which the forums here lack, so they apply only if the UPLOAD
// step brought that file in.
QByteArray Readme(const QByteArray &uploads)
{
    return "##\r\n##        Mod title:  Test mod\r\n##      Mod version:  1.0\r\n"
           "##  Works on FluxBB:  1.5.11\r\n##           Author:  Someone (a@b.c)\r\n"
           "##      Description:  Tests.\r\n##   Affected files:  index.php\r\n"
           "##       Affects DB:  No\r\n##\r\n\r\n"
           "#\r\n#---------[ 1. UPLOAD "
           "]-------------------------------------------------------\r\n#\r\n\r\n" +
           uploads +
           "\r\n\r\n#\r\n#---------[ 2. OPEN "
           "]---------------------------------------------------------\r\n#\r\n\r\n"
           "include/new.php\r\n\r\n"
           "#\r\n#---------[ 3. FIND "
           "]---------------------------------------------------------\r\n#\r\n\r\n"
           "<?php\r\n\r\n"
           "#\r\n#---------[ 4. AFTER, ADD "
           "]---------------------------------------------------\r\n#\r\n\r\n"
           "echo 2;\r\n\r\n"
           "#\r\n#---------[ 5. SAVE/UPLOAD "
           "]--------------------------------------------------\r\n#\r\n";
}

// Every file under the folder with its bytes, by path relative to it.
QMap<QString, QByteArray> Files(const QString &folder)
{
    QMap<QString, QByteArray> files;
    const QDir root(folder);
    const QMap<QString, QByteArray> all = quillmark::test::SnapshotFolder(folder);
    // The keys lose the folder's own path, so that trees in different places, such as mod and out,
    // compare equal when their contents do.
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        files.insert(root.relativeFilePath(it.key()), it.value());
    return files;
}

} // namespace

// Qt Test runs each private slot as a test, so a helper declared among them would be run as one
// too.
class TestCliPackage : public QObject
{
    Q_OBJECT

private slots:
    void checkFindsMissingUploads();
    void installShowsNewFiles();
    void installDiffIsTakenByPatchAndGitApply();
    void draftUploadsFromThePackageAndPassesCheck();
    void packageRefusesOnAnError();
    void packageWritesAZipThatGivesThePackageBack();
};

void TestCliPackage::checkFindsMissingUploads()
{
    QTemporaryDir dir;
    QVERIFY(
        WriteFileBytes(dir.filePath("readme.txt"), Readme("files/include/neww.php to /include/")));
    // One letter away from the name in the readme, which gives the error a file to suggest.
    QVERIFY(WriteFileBytes(dir.filePath("files/include/new.php"), "<?php\n"));
    const QString expected = QStringLiteral(
        "readme.txt:15:1: error: \"files/include/neww.php\" is not in the package; did you mean "
        "\"files/include/new.php\"? [package-missing-file]");
    // Given, and by default the readme's folder; --no-package checks the text alone.
    for (const QStringList &arguments : {QStringList{"check", "readme.txt", "--package", "."},
                                         QStringList{"check", "readme.txt"}}) {
        const Run run = Cli(arguments, dir.path());
        QCOMPARE(run.status, 1);
        QVERIFY2(run.out.contains(expected), qPrintable(run.out));
    }
    // Only the absence of package rules is checked here, not the status, since the text may have
    // findings of its own.
    const Run alone = Cli({"check", "readme.txt", "--no-package"}, dir.path());
    QVERIFY2(!alone.out.contains(u"package-"), qPrintable(alone.out));
    // A package folder that does not exist gives 2, apart from the 1 that findings give.
    const Run missing = Cli({"check", "readme.txt", "--package", "nowhere"}, dir.path());
    QCOMPARE(missing.status, 2);
}

void TestCliPackage::installShowsNewFiles()
{
    QTemporaryDir dir;
    QVERIFY(WriteFileBytes(dir.filePath("mod/readme.txt"),
                           Readme("files/include/new.php to /include/")));
    QVERIFY(WriteFileBytes(dir.filePath("mod/files/include/new.php"), "<?php\necho 1;\n"));
    QVERIFY(WriteFileBytes(dir.filePath("forum/index.php"), "<?php\n"));
    QVERIFY(WriteFileBytes(dir.filePath("forum/include/common.php"),
                           "<?php\ndefine('FORUM_VERSION', '1.5.11');\n"));
    const Run run = Cli({"install", "mod/readme.txt", "--source", "forum", "--diff"}, dir.path());
    QCOMPARE(run.status, 0);
    // The upload and the edit come out as one new file: two uploaded lines and the one added after
    // <?php make the three of +1,3, with the old side empty.
    QCOMPARE(run.out, QStringLiteral("diff --git a/include/new.php b/include/new.php\n"
                                     "new file mode 100644\n--- /dev/null\n+++ b/include/new.php\n"
                                     "@@ -0,0 +1,3 @@\n+<?php\n+echo 2;\n+echo 1;\n"));
    // Without the package, UPLOAD brings nothing and the OPEN fails.
    QCOMPARE(
        Cli({"install", "mod/readme.txt", "--source", "forum", "--no-package"}, dir.path()).status,
        1);
    // patch(1) creates the file from it.
    QVERIFY(WriteFileBytes(dir.filePath("install.diff"), run.out.toUtf8()));
    QProcess patch;
    patch.setWorkingDirectory(dir.filePath("forum"));
    // -p1 strips the a/ and b/ prefixes. The diff's path is absolute because patch runs inside
    // forum, not beside the diff.
    patch.start("patch", {"-p1", "-s", "-i", dir.filePath("install.diff")});
    QVERIFY(patch.waitForFinished());
    QCOMPARE(patch.exitCode(), 0);
    QCOMPARE(Files(dir.filePath("forum")).value("include/new.php"), "<?php\necho 2;\necho 1;\n");
}

// An install that creates files (one of them empty, one named with a space),
// edits one, deletes a forum file and uploads, runs and deletes the
// installer: patch -p1 and git apply both turn the forum into what the play
// made, and the installer is nowhere in the diff.
void TestCliPackage::installDiffIsTakenByPatchAndGitApply()
{
    QTemporaryDir dir;
    // Each section begins with its own blank line and ends its body with a line end, so sections
    // can be joined in sequence, even with the empty body of SAVE/UPLOAD.
    const auto step = [](int number, const char *type, const QByteArray &body) {
        return "\r\n#\r\n#---------[ " + QByteArray::number(number) + ". " + type +
               " ]-------------------------------------------------------\r\n#\r\n\r\n" + body +
               "\r\n";
    };
    const QByteArray readme =
        "##\r\n##        Mod title:  Test mod\r\n##  Works on FluxBB:  1.5.11\r\n##\r\n" +
        step(1, "UPLOAD",
             "files/include/new.php to /include/\r\nfiles/img/index.html to /img/\r\n"
             "files/my notes.php to /\r\nfiles/install_mod.php to /") +
        step(2, "RUN", "install_mod.php") + step(3, "DELETE", "install_mod.php\r\nold.php") +
        step(4, "OPEN", "index.php") + step(5, "FIND", "<?php") +
        step(6, "AFTER, ADD", "require 'include/new.php';") + step(7, "SAVE/UPLOAD", "");
    QVERIFY(WriteFileBytes(dir.filePath("mod/readme.txt"), readme));
    QVERIFY(WriteFileBytes(dir.filePath("mod/files/include/new.php"), "<?php\necho 1;\n"));
    // An empty file has no lines to put in a hunk, so only the diff's header can make the tools
    // create it.
    QVERIFY(WriteFileBytes(dir.filePath("mod/files/img/index.html"), ""));
    QVERIFY(WriteFileBytes(dir.filePath("mod/files/my notes.php"), "<?php\n"));
    QVERIFY(WriteFileBytes(dir.filePath("mod/files/install_mod.php"), "<?php\ninstall();\n"));
    const QMap<QString, QByteArray> forum{
        {"index.php", "<?php\nheader();\n"},
        {"old.php", "<?php\n// old\n"},
        {"include/common.php", "<?php\ndefine('FORUM_VERSION', '1.5.11');\n"}};
    // Each tool gets its own copy of the forum, in a folder named after it, because applying the
    // diff changes the files. The parentheses in the path matter: copy + u'/' alone would move the
    // char pointer instead of joining text.
    for (const auto &[path, bytes] : forum.asKeyValueRange())
        for (const char *copy : {"patch", "git"})
            QVERIFY(WriteFileBytes(dir.filePath(copy + (u'/' + path)), bytes));

    // This has to run before the tools do, while the patch copy is still the stock forum. With no
    // --package, the files come from the readme's folder, mod.
    const Run run = Cli({"install", "mod/readme.txt", "--source", "patch", "--diff"}, dir.path());
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QVERIFY2(!run.out.contains(u"install_mod"), qPrintable(run.out));
    QVERIFY(WriteFileBytes(dir.filePath("install.diff"), run.out.toUtf8()));

    QMap<QString, QByteArray> expected = forum;
    expected.remove("old.php");
    expected.insert("index.php", "<?php\nrequire 'include/new.php';\nheader();\n");
    expected.insert("include/new.php", "<?php\necho 1;\n");
    expected.insert("img/index.html", "");
    expected.insert("my notes.php", "<?php\n");
    // --batch keeps patch from waiting for an answer, and --fuzz=0 makes it refuse a hunk whose
    // context does not match exactly. The first item is both the program and the folder it works
    // in.
    const QStringList patch{"patch",    "-p1", "--batch",
                            "--fuzz=0", "-i",  dir.filePath("install.diff")};
    const QStringList git{"git", "apply", dir.filePath("install.diff")};
    for (const QStringList &tool : {patch, git}) {
        QProcess process;
        process.setWorkingDirectory(dir.filePath(tool.first()));
        // Error messages join the normal output, so readAll below shows them when a tool fails.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(tool.first(), tool.mid(1));
        QVERIFY(process.waitForFinished());
        QVERIFY2(process.exitCode() == 0, process.readAll().constData());
        // Whole trees are compared, so a leftover old.php, an installer or a stray .orig or .rej
        // file fails the test.
        QCOMPARE(Files(dir.filePath(tool.first())), expected);
    }
}

// A draft made with the package: the header as given, the UPLOAD in the
// package's layout, the installer run and deleted; `check` finds no error.
void TestCliPackage::draftUploadsFromThePackageAndPassesCheck()
{
    QTemporaryDir dir;
    // No argument names the forum's version, so the draft's "Works on FluxBB:  1.5.11" has to come
    // from this define.
    const QByteArray common = "<?php\n// FluxBB\ndefine('FORUM_VERSION', '1.5.11');\n";
    const QByteArray installer = "<?php\n$db->create_table('x', array());\n";
    for (const char *tree : {"stock", "modded"}) {
        const QString root = dir.filePath(QString::fromLatin1(tree));
        QVERIFY(WriteFileBytes(root + "/include/common.php", common));
        QVERIFY(WriteFileBytes(root + "/index.php", "<?php\nheader();\nfooter();\n"));
    }
    // Replaces the copy written in the loop: the added require line is the only difference between
    // the two index.php files.
    QVERIFY(WriteFileBytes(dir.filePath("modded/index.php"),
                           "<?php\nheader();\nrequire 'include/new.php';\nfooter();\n"));
    QVERIFY(WriteFileBytes(dir.filePath("modded/include/new.php"), "<?php\necho 1;\n"));
    QVERIFY(WriteFileBytes(dir.filePath("modded/install_mod.php"), installer));
    QVERIFY(WriteFileBytes(dir.filePath("mod/files/include/new.php"), "<?php\necho 1;\n"));
    QVERIFY(WriteFileBytes(dir.filePath("mod/files/install_mod.php"), installer));

    // The draft is written into mod, beside files/, so the later check finds the package without
    // being told where it is.
    const Run draft =
        Cli({"draft", "--stock", "stock", "--modded", "modded", "--package", "mod", "--title",
             "New", "--version", "1.0", "--author", "Ann", "-o", "mod/readme.txt"},
            dir.path());
    QVERIFY2(draft.status == 0, qPrintable(draft.err));
    // Without the CRs, the expected text can span lines with a plain \n.
    const QString text =
        QString::fromUtf8(quillmark::test::ReadFileBytes(dir.filePath("mod/readme.txt")))
            .remove(u'\r');
    for (const char *expected :
         {"Mod title:  New", "Mod version:  1.0", "Author:  Ann", "Works on FluxBB:  1.5.11",
          "Affects DB:  Yes", "Affected files:  index.php", "UPLOAD ]",
          "\nfiles/include/new.php to /include/\nfiles/install_mod.php to /\n", "[ 2. RUN ]",
          "[ 3. DELETE ]", "[ 4. OPEN ]"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(expected + ("\n" + text)));
    const Run check = Cli({"check", "mod/readme.txt", "--source", "stock"}, dir.path());
    QVERIFY2(check.status == 0 && !check.out.contains(u"error"), qPrintable(check.out));
}

void TestCliPackage::packageRefusesOnAnError()
{
    QTemporaryDir dir;
    QVERIFY(WriteFileBytes(dir.filePath("mod/readme.txt"),
                           Readme("files/include/other.php to /include/")));
    QVERIFY(WriteFileBytes(dir.filePath("mod/files/include/new.php"), "<?php\n"));
    // The package holds new.php but the readme uploads other.php. The finding goes to standard
    // output, the refusal to standard error, and no zip may be left behind.
    const Run run = Cli({"package", "mod", "-o", "mod.zip"}, dir.path());
    QCOMPARE(run.status, 1);
    QVERIFY2(run.out.contains(u"[package-missing-file]"), qPrintable(run.out));
    QVERIFY2(run.err.contains(u"was not written"), qPrintable(run.err));
    QVERIFY(!QFile::exists(dir.filePath("mod.zip")));
}

void TestCliPackage::packageWritesAZipThatGivesThePackageBack()
{
    QTemporaryDir dir;
    QVERIFY(WriteFileBytes(dir.filePath("mod/readme.txt"),
                           Readme("files/include/new.php to /include/")));
    QVERIFY(WriteFileBytes(dir.filePath("mod/files/include/new.php"), "<?php\n"));
    // The length is given because the data has a zero byte: without it the array would end after
    // the first four of its seven bytes.
    QVERIFY(WriteFileBytes(dir.filePath("mod/files/img/x.png"), QByteArray("\x89PNG\0\1\2", 7)));
    QVERIFY(WriteFileBytes(dir.filePath("mod/LICENSE"), "GPL\n"));
    QVERIFY(WriteFileBytes(dir.filePath("mod/old release.zip"), "PK"));
    // The zip is written into the very folder being packed, so it must not take itself in.
    const Run run = Cli({"package", "mod", "-o", "mod/release.zip"}, dir.path());
    QCOMPARE(run.status, 0);
    // readme.txt, new.php, x.png and LICENSE; neither zip counts.
    QVERIFY2(run.err.contains(u"4 files"), qPrintable(run.err));

    QProcess unzip;
    unzip.start("unzip", {"-q", dir.filePath("mod/release.zip"), "-d", dir.filePath("out")});
    QVERIFY(unzip.waitForFinished());
    QCOMPARE(unzip.exitCode(), 0);
    // Read after the run, so it holds both zips, which are taken out before comparing. Equal maps
    // also mean that the zip's paths start inside mod: readme.txt, not mod/readme.txt.
    QMap<QString, QByteArray> package = Files(dir.filePath("mod"));
    package.remove("old release.zip");
    package.remove("release.zip");
    QCOMPARE(Files(dir.filePath("out")), package);
}

// No application object is made; the QProcess calls here block in waitForFinished and need no
// event loop.
QTEST_APPLESS_MAIN(TestCliPackage)
#include "tst_cli_package.moc"
