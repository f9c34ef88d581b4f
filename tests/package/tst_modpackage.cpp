/*
 * Checks the package layer on small packages built in temporary folders: where the uploaded files
 * lie, which files are documents, what each UPLOAD line means, and what playing, checking and
 * zipping make of it. A test first writes its files, then reads the folder as a package, and wraps
 * its upload lines in a minimal readme. Upload results are flattened into one string, so a table
 * row can state them whole. Each test makes its own folders; the environment variable set by the
 * zip test is the one thing shared by the process, and it is removed again there. The programs
 * unzip and python3 are needed.
 */
#include "files/atomicwrite.h"
#include "package/packagecheck.h"
#include "package/packagezip.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace quillmark;

namespace {

// Makes the files (paths with "/") under the folder, each holding its own path.
void MakeFiles(const QString &folder, const QStringList &files)
{
    // Each file's content names its path, so a test can tell which package file ended up at a
    // target. A failed QVERIFY returns from this helper alone: the test is marked as failed, but
    // its caller goes on.
    for (const QString &path : files)
        QVERIFY(quillmark::test::WriteFileBytes(folder + u'/' + path,
                                                "<?php // " + path.toUtf8() + "\n"));
}

// Returns the package even when reading failed, with the reason as a warning. A test about the
// failure itself calls ReadModPackage directly.
ModPackage Package(const QTemporaryDir &dir)
{
    const ModPackageReadResult read = ReadModPackage(dir.path());
    if (!read.ok)
        qWarning() << read.error;
    return read.package;
}

// A readme as the document holds it (CR LF line ends) whose first step uploads.
QString Readme(const QString &uploadBody, const QString &more = {})
{
    QString text =
        QStringLiteral(
            "##\n##        Mod title:  Test\n##\n\n#\n#---------[ 1. UPLOAD ]----\n#\n\n") +
        uploadBody + QStringLiteral("\n\n") + more;
    // Done last, over the whole text, so callers write plain "\n" in both arguments. A "\r\n"
    // passed in would come out as "\r\r\n".
    return text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

// Flattens uploads into one line: "file>path" for each target, "!name" for a name that cannot be
// uploaded, and "!name?suggestion" when a near name was found, such as
// "!AP_Award.php?AP_Awards.php".
QString Targets(const QList<ResolvedUpload> &uploads)
{
    QStringList out;
    for (const ResolvedUpload &upload : uploads) {
        // A destination outside the forum is shown like a missing file, so its targets never
        // appear in the string.
        if (!upload.found || upload.leavesTheForum) {
            out.append(QStringLiteral("!") + upload.name.named +
                       (upload.suggestion.isEmpty() ? QString() : u'?' + upload.suggestion));
            continue;
        }
        for (const UploadTarget &target : upload.targets)
            out.append(target.file + QStringLiteral(">") + target.path);
    }
    return out.join(u' ');
}

} // namespace

class TestModPackage : public QObject
{
    Q_OBJECT

private slots:
    void findsTheLayout_data();
    void findsTheLayout();
    void leavesDocumentsOut_data();
    void leavesDocumentsOut();
    void resolvesUploadNames_data();
    void resolvesUploadNames();
    void reportsMissingAndUnnamedFiles();
    void uploadPutsTheFilesIntoThePlayedTree();
    void uploadOfAMissingFileFails();
    void defaultPackageIsTheReadmesFolderWithFiles();
    void refusesANameThatIsNotUtf8();
    void zipIsReadableAndReproducible();
};

// Each row gives the files of a package and the folder its uploads are expected to lie in, without
// a trailing slash.
void TestModPackage::findsTheLayout_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("layoutRoot");
    QTest::newRow("beside the readme")
        << QStringList{"readme.txt", "install_mod.php", "plugins/AP_X.php"} << QString();
    QTest::newRow("files/") << QStringList{"readme.txt", "files/install_mod.php"} << "files";
    // An installer beside upload/ does not move the layout root up to the readme's folder.
    QTest::newRow("upload/, install_mod.php beside")
        << QStringList{"readme.txt", "install_mod.php", "upload/a.php", "upload/lang/x.php"}
        << "upload";
}

void TestModPackage::findsTheLayout()
{
    QFETCH(QStringList, files);
    QFETCH(QString, layoutRoot);
    QTemporaryDir dir;
    MakeFiles(dir.path(), files);
    QCOMPARE(Package(dir).layoutRoot, layoutRoot);
}

// The decision is made from the path alone, so these rows need no files on disk.
void TestModPackage::leavesDocumentsOut_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("document");
    QTest::newRow("readme") << "readme.txt" << true;
    QTest::newRow("README without extension") << "README" << true;
    QTest::newRow("French readme") << "lisezmoi.txt" << true;
    QTest::newRow("licence anywhere") << "files/LICENSE.md" << true;
    QTest::newRow("screenshot") << "screenshots/profile.png" << true;
    QTest::newRow("notes at the root") << "howto.html" << true;
    QTest::newRow("author's zip") << "Move%20Post%201.1.1.zip" << true;
    // Depth matters for text files: howto.html at the root is a document, but the same kind of
    // file inside files/ is part of the upload. A licence stays a document in both places.
    QTest::newRow("uploaded text file") << "files/notes.txt" << false;
    QTest::newRow("install_mod.php") << "install_mod.php" << false;
    QTest::newRow("index.html in a folder") << "img/x/index.html" << false;
}

void TestModPackage::leavesDocumentsOut()
{
    QFETCH(QString, path);
    QFETCH(bool, document);
    QCOMPARE(IsPackageDocument(path), document);
}

void TestModPackage::resolvesUploadNames_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("targets");
    // Two layouts are used by the rows: here the files lie beside the readme, and in the next list
    // they lie under files/ with the installer outside it.
    const QStringList beside{"readme.txt", "install_mod.php", "AP_Awards.php", "games/a.swf",
                             "games/images/a.jpg"};
    const QStringList files{"readme.txt",
                            "install_mod.php",
                            "files/poll_add.php",
                            "files/include/poll/edit.php",
                            "files/include/poll/post.php",
                            "files/lang/English/poll.php"};
    QTest::newRow("bare name beside") << beside << "install_mod.php"
                                      << "install_mod.php>install_mod.php";
    QTest::newRow("bare name, remark, bullet")
        << beside << "- install_mod.php     (with english descriptions)"
        << "install_mod.php>install_mod.php";
    // The first name alone is taken. The second, which the package lacks, is not reported as
    // missing.
    QTest::newRow("a name, then words") << beside << "install_mod.php or install_mod_g.php"
                                        << "install_mod.php>install_mod.php";
    QTest::newRow("file to a folder") << beside << "AP_Awards.php to /plugins/"
                                      << "AP_Awards.php>plugins/AP_Awards.php";
    // Without a slash, "include" could be a new file name. It is a folder here because the test's
    // forum tree holds include/common.php.
    QTest::newRow("file to a tree folder without slash") << beside << "AP_Awards.php to include"
                                                         << "AP_Awards.php>include/AP_Awards.php";
    // No such folder is in the tree, so the destination is the file's new name.
    QTest::newRow("file to a new name") << beside << "AP_Awards.php to plugins/AP_Image.php"
                                        << "AP_Awards.php>plugins/AP_Image.php";
    // A folder stands for all files below it at any depth, and each keeps its path. The leading
    // slash means the root.
    QTest::newRow("folder path") << beside << "/games"
                                 << "games/a.swf>games/a.swf games/images/a.jpg>games/images/a.jpg";
    // If the drawing "|-[games]" were read as a name, games/a.swf would be uploaded too.
    QTest::newRow("prose and drawings passed over")
        << beside << "Copy the following files to your forum root:\n|-[games]\nor\n/games/images"
        << "games/images/a.jpg>games/images/a.jpg";
    // Both sides are adapted: "files/" is dropped because this package has no such folder, and the
    // made-up forum folder counts as the forum root.
    QTest::newRow("files/ named, package beside, placeholder root")
        << beside << "/files/install_mod.php\t\tto\t/your_forum_folder/"
        << "install_mod.php>install_mod.php";
    QTest::newRow("path under the layout root")
        << files << "files/lang/English/poll.php to /lang/English/poll.php"
        << "files/lang/English/poll.php>lang/English/poll.php";
    QTest::newRow("path without the layout root") << files << "poll_add.php"
                                                  << "files/poll_add.php>poll_add.php";
    // The file's place below the layout root becomes its target, so the bare name does not end up
    // in the forum root.
    QTest::newRow("bare name found deeper") << files << "edit.php"
                                            << "files/include/poll/edit.php>include/poll/edit.php";
    // The destination already ends in the folder's own name, so it is not added again:
    // include/poll/edit.php, not include/poll/poll/edit.php.
    QTest::newRow("folder to the same folder")
        << files << "files/include/poll to /include/poll"
        << "files/include/poll/edit.php>include/poll/edit.php "
           "files/include/poll/post.php>include/poll/post.php";
    // With "*" the files move without their folder, so "poll" does not appear in the targets.
    QTest::newRow("folder contents with *")
        << files << "files/include/poll/* to other/*"
        << "files/include/poll/edit.php>other/edit.php files/include/poll/post.php>other/post.php";
    // The layout root's own name is dropped from the targets. The readme and the installer lie
    // outside files/ and are not uploaded.
    QTest::newRow("the layout root to the root")
        << files << "files/ to /"
        << "files/include/poll/edit.php>include/poll/edit.php "
           "files/include/poll/post.php>include/poll/post.php "
           "files/lang/English/poll.php>lang/English/poll.php files/poll_add.php>poll_add.php";
    // Being a document keeps a file out of the findings about unnamed files, but an UPLOAD that
    // names it still works.
    QTest::newRow("a document may be uploaded")
        << (beside + QStringList{"howto.html"}) << "howto.html to /docs/"
        << "howto.html>docs/howto.html";
    // Names with spaces, read whole: as the package has them, quoted, or a
    // path the package lacks (reported whole, with the nearest name).
    const QStringList spaced{"readme.txt", "files/my notes.php", "files/img/My Logo.png",
                             "files/my img/a.gif"};
    QTest::newRow("a name with a space") << spaced << "files/my notes.php to /"
                                         << "files/my notes.php>my notes.php";
    QTest::newRow("a name with a space, bare, with a remark")
        << spaced << "my notes.php   (the notes page)"
        << "files/my notes.php>my notes.php";
    QTest::newRow("a quoted name with a space to a folder with a space")
        << spaced << "\"files/img/My Logo.png\" to /img/my logos/"
        << "files/img/My Logo.png>img/my logos/My Logo.png";
    // Unlike the include/poll row, the destination ends in another name, so the folder itself is
    // placed inside it.
    QTest::newRow("a folder with a space") << spaced << "files/my img/ to /img/"
                                           << "files/my img/a.gif>img/my img/a.gif";
    // No suggestion is expected: the package's nearest name differs in the whole extension.
    QTest::newRow("a path with a space the package lacks")
        << spaced << "files/img/My Logo.gif to /img/"
        << "!files/img/My Logo.gif";
    // One letter off is near enough. The suggestion is the full package path, although the readme
    // gave a bare name.
    QTest::newRow("a name with a space a letter off") << spaced << "my note.php to /"
                                                      << "!my note.php?files/my notes.php";
    QTest::newRow("a missing letter") << beside << "AP_Award.php to /plugins/"
                                      << "!AP_Award.php?AP_Awards.php";
    // A name that differs only in letter case is not a match, but it is near enough to be
    // suggested.
    QTest::newRow("letter case counts") << beside << "Install_Mod.php"
                                        << "!Install_Mod.php?install_mod.php";
    QTest::newRow("a destination outside the forum") << beside << "install_mod.php to ../../etc/"
                                                     << "!install_mod.php";
    // Sharing the folder files/lang/English/ with poll.php is not enough for a suggestion.
    QTest::newRow("far from any name") << files << "files/lang/English/topic.php"
                                       << "!files/lang/English/topic.php";
}

void TestModPackage::resolvesUploadNames()
{
    QFETCH(QStringList, files);
    QFETCH(QString, body);
    QFETCH(QString, targets);
    QTemporaryDir dir;
    MakeFiles(dir.path(), files);
    // A tiny forum tree, there to make "include" and "plugins" known as folders.
    const SourceTree tree{{"include/common.php", "<?php\n"}, {"plugins/index.html", ""}};
    QCOMPARE(Targets(ResolvePackageUploads(Readme(body), Package(dir), tree)), targets);
}

void TestModPackage::reportsMissingAndUnnamedFiles()
{
    QTemporaryDir dir;
    // Covers each case once: a named file, a misspelt one, a single unnamed file, a folder with no
    // named file (img/arcade/), and folders where a file is named.
    MakeFiles(dir.path(),
              {"readme.txt", "install_mod.php", "AP_Image_Awards.php", "extra.php",
               "img/arcade/k1.gif", "img/arcade/k2.gif", "img/other/o.gif", "img/named.gif"});
    const QString readme = Readme("install_mod.php to /\nAP_Image_Award.php to /plugins/\n"
                                  "img/named.gif\nimg/other/o.gif");
    // The forum tree is optional for this check; a null pointer leaves it out.
    const Findings findings = CheckReadmeWithPackage(readme, Package(dir), nullptr);
    QStringList got;
    for (const Finding &f : findings)
        if (f.rule.startsWith(u"package-"))
            got.append(QStringLiteral("%1 %2 %3").arg(f.line).arg(f.rule, f.message));
    // The suggested file is not reported again as not named; a folder none
    // of whose files is named is one warning.
    QCOMPARE(got, (QStringList{
                      "5 package-not-uploaded extra.php is in the package, but no UPLOAD names it",
                      "5 package-not-uploaded the folder img/arcade/ (2 files) is in the package, "
                      "but no UPLOAD names it",
                      "9 package-missing-file \"AP_Image_Award.php\" is not in the package; did "
                      "you mean \"AP_Image_Awards.php\"?"}));
}

void TestModPackage::uploadPutsTheFilesIntoThePlayedTree()
{
    QTemporaryDir dir;
    MakeFiles(dir.path(), {"readme.txt", "files/include/new.php"});
    // The explicit length of 6 keeps the two zero bytes; read as a plain C string, the data would
    // end after "PNG".
    QVERIFY(quillmark::test::WriteFileBytes(dir.filePath("files/img/x.png"),
                                            QByteArray("\x89PNG\0\0", 6)));
    QVERIFY(quillmark::test::WriteFileBytes(dir.filePath("files/img/index.html"), {}));
    // The later steps open the very file that the first step uploads, so they succeed only if the
    // upload is already in the played tree.
    const QString readme = Readme("files/include/new.php to /include/\nfiles/img/ to /img/",
                                  "#\n#---------[ 2. OPEN ]----\n#\n\ninclude/new.php\n\n"
                                  "#\n#---------[ 3. FIND ]----\n#\n\n<?php\n\n"
                                  "#\n#---------[ 4. AFTER, ADD ]----\n#\n\necho 1;\n");
    const SourceTree tree{{"index.php", "<?php\n"}};
    const PlayResult played = PlayWithPackage(readme, tree, Package(dir));
    for (const StepResult &step : played.steps)
        QVERIFY2(!IsFinding(step), qPrintable(step.message));
    // New, then edited by the later steps; the image is uploaded but not text.
    QCOMPARE(played.files.value("include/new.php"), "<?php // files/include/new.php\necho 1;\n");
    // An empty new file is new all the same.
    QCOMPARE(played.editedFiles, (QStringList{"include/new.php", "img/index.html"}));
    // The two text files and the image all count as uploaded. Their order is checked too: the
    // image comes last, and it is recorded as opaque, without an entry among the played texts.
    QCOMPARE(played.uploaded.size(), 3);
    QVERIFY(played.uploaded.at(2).opaque);
    QCOMPARE(played.uploaded.at(2).path, "img/x.png");
    QVERIFY(!played.files.contains("img/x.png"));
    // Without the package, UPLOAD changes nothing.
    QVERIFY(!PlayReadme(readme, tree).files.contains("include/new.php"));
}

void TestModPackage::uploadOfAMissingFileFails()
{
    QTemporaryDir dir;
    MakeFiles(dir.path(), {"readme.txt", "install_mod.php", "AP_Awards.php"});
    // One UPLOAD step with a good name and a misspelt one.
    const QString readme = Readme("install_mod.php\nAP_Award.php to /plugins/");
    const PlayResult played = PlayWithPackage(readme, {}, Package(dir));
    // A single missing name fails the whole step, but the file that was found is uploaded all the
    // same. The message has to carry the suggested name.
    QCOMPARE(played.steps.first().outcome, StepOutcome::Failed);
    QVERIFY(played.steps.first().message.contains(u"AP_Awards.php"));
    QVERIFY(played.files.contains("install_mod.php"));
}

void TestModPackage::defaultPackageIsTheReadmesFolderWithFiles()
{
    // A folder that holds nothing but documents is not taken as a package, so the result is empty.
    QTemporaryDir docsOnly;
    MakeFiles(docsOnly.path(), {"readme.txt", "lisezmoi.txt", "LICENSE"});
    QCOMPARE(DefaultPackageFolder(docsOnly.filePath("readme.txt")), QString());
    QTemporaryDir withFiles;
    MakeFiles(withFiles.path(), {"readme.txt", "files/a.php"});
    QCOMPARE(DefaultPackageFolder(withFiles.filePath("readme.txt")), withFiles.path());
    // A readme given as "-" has no folder that could serve as its package.
    QCOMPARE(DefaultPackageFolder("-"), QString());
}

// Qt lists no file whose name is not UTF-8 (a Latin-1 "caf\xe9.png" from an old
// zip tool): the zip and the install would leave it out without a word.
void TestModPackage::refusesANameThatIsNotUtf8()
{
    QTemporaryDir dir;
    MakeFiles(dir.path(), {"readme.txt", "files/a.php", "files/img/caf\u00e9.png"});
    // The same name in UTF-8 is accepted first, so the later refusal can come only from the
    // Latin-1 file.
    QVERIFY(ReadModPackage(dir.path()).ok);
    // Joined as bytes, because a QString path would be encoded again and the lone byte 0xE9 would
    // be lost.
    const QByteArray latin1 = QFile::encodeName(dir.filePath("files/img")) + "/caf\xe9.png";
    QVERIFY(WriteFileAtomically(latin1, "PNG").ok);
    const ModPackageReadResult read = ReadModPackage(dir.path());
    // The name's byte 0xE9 is carried as U+DCE9, as the file layer carries such bytes.
    const QString name =
        QStringLiteral("\"files/img/caf") + QChar(0xDCE9) + QStringLiteral(".png\"");
    QVERIFY2(!read.ok && read.error.contains(name + QStringLiteral(", whose name is not UTF-8")),
             qPrintable(read.error));
    QCOMPARE(::unlink(latin1.constData()), 0); // which QTemporaryDir could not reach
}

void TestModPackage::zipIsReadableAndReproducible()
{
    QTemporaryDir dir;
    MakeFiles(dir.path(), {"readme.txt", "LICENSE", "files/b.php", "files/a/c.php",
                           "files/lang/Fran\u00e7ais/x.php"});
    // A zip at the package root, which has to stay out of the new zip: it appears in none of the
    // entry lists below.
    QVERIFY(quillmark::test::WriteFileBytes(dir.filePath("old.zip"), "PK"));
    // A known time, so that the zip's stamps can be checked (DOS time: even seconds).
    const QDateTime stamp(QDate(2013, 8, 14), QTime(10, 20, 30));
    for (const char *path : {"readme.txt", "LICENSE", "files/b.php", "files/a/c.php",
                             "files/lang/Fran\u00e7ais/x.php"}) {
        QFile file(dir.filePath(path));
        // Setting a file's time needs an open file. ReadWrite keeps the content, whereas WriteOnly
        // would empty it and change the sizes checked below.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    const ModPackage package = Package(dir);
    // The zips go to a folder of their own, so writing the first adds nothing to the package
    // before the second is written.
    QTemporaryDir out;
    const QString first = out.filePath("one.zip");
    const QString second = out.filePath("two.zip");
    QVERIFY(WritePackageZip(package, first).ok);
    QVERIFY(WritePackageZip(package, second).ok);
    // Two runs must give the same bytes, so nothing that changes from run to run, such as the
    // current time, may get into the zip.
    QCOMPARE(quillmark::test::ReadFileBytes(first, "missing"),
             quillmark::test::ReadFileBytes(second));

    QProcess unzip;
    // With -t unzip reads every entry and checks its checksum without writing files.
    unzip.start("unzip", {"-t", first});
    QVERIFY(unzip.waitForFinished());
    QCOMPARE(unzip.exitCode(), 0);

    // Names, sizes and times as Python reads them; the author's zip left out.
    const QString script = QStringLiteral(
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "assert z.testzip() is None\n"
        "for i in z.infolist():\n"
        "    print(i.filename, i.file_size, '%04d-%02d-%02d %02d:%02d:%02d' % i.date_time)\n");
    QProcess python;
    python.start("python3", {"-c", script, first});
    QVERIFY(python.waitForFinished());
    QCOMPARE(python.exitCode(), 0);
    QStringList expected;
    // The zip has to list its entries in this same order. Its stamps are local times without a
    // zone, so 10:20:30 comes back whatever the machine's time zone is.
    for (const QString &path : PackageZipEntries(package))
        expected.append(QStringLiteral("%1 %2 2013-08-14 10:20:30")
                            .arg(path)
                            .arg(QFileInfo(dir.filePath(path)).size()));
    // The trailing line end is trimmed first, as split would otherwise add an empty last item.
    QCOMPARE(QString::fromUtf8(python.readAllStandardOutput()).trimmed().split(u'\n'), expected);
    // SOURCE_DATE_EPOCH: no entry later than it (a checkout's fresh times).
    const QDateTime epoch(QDate(2011, 1, 2), QTime(3, 4, 6));
    // This moment lies before the files' time in 2013, so each entry has to be set back to it.
    qputenv("SOURCE_DATE_EPOCH", QByteArray::number(epoch.toSecsSinceEpoch()));
    const QString clamped = out.filePath("clamped.zip");
    const bool written = WritePackageZip(package, clamped).ok;
    // Removed before the result is checked: a failing QVERIFY returns at once and would leave the
    // variable set for the rest of the process.
    qunsetenv("SOURCE_DATE_EPOCH");
    QVERIFY(written);
    python.start("python3", {"-c", script, clamped});
    QVERIFY(python.waitForFinished());
    // Empty output does not pass unnoticed: split then gives one empty line, which fails the
    // check.
    for (const QString &line :
         QString::fromUtf8(python.readAllStandardOutput()).trimmed().split(u'\n'))
        QVERIFY2(line.endsWith(u" 2011-01-02 03:04:06"), qPrintable(line));

    // The order goes by character code, so the capital L comes before the small letters. Documents
    // such as the readme and the licence belong in the zip, although no UPLOAD has to name them.
    QCOMPARE(PackageZipEntries(package),
             (QStringList{"LICENSE", "files/a/c.php", "files/b.php",
                          "files/lang/Fran\u00e7ais/x.php", "readme.txt"}));
}

QTEST_APPLESS_MAIN(TestModPackage)
#include "tst_modpackage.moc"
