/*
 * Takes real mod packages through the whole package layer and checks each result against the disk.
 * One table gives a package folder, one of its readmes and the expected findings; one test reads
 * them, resolves the upload names, plays the readme and applies the resulting diff to a scratch
 * copy of the forum tree. The same played result is then turned into a draft readme, and the
 * package is zipped and unpacked again. The stages build on each other, so a failed check ends the
 * row there. It runs the programs cp, patch and unzip.
 */
#include "document/headerreadback.h"
#include "files/readmefile.h"
#include "package/packagecheck.h"
#include "package/packagedraft.h"
#include "package/packagezip.h"
#include "support/shareddata.h"
#include "support/testfiles.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace quillmark;

namespace {

const QString kMods = quillmark::test::ModsDir();
const QString kForums = quillmark::test::ForumSourceDir();

// A readme that cannot be opened gives a null string, which the caller's isEmpty() check catches
// along with an empty readme.
QString ReadText(const QString &path)
{
    const OpenResult read = OpenReadme(path);
    return read.ok ? read.decoded.text : QString();
}

// Runs a program and blocks for up to 60 seconds. When the exit code is not 0, both output streams
// go into the warning, since patch(1) reports failed hunks on standard output; that part is cut to
// 2000 bytes.
bool Run(const QString &program, const QStringList &arguments, const QString &folder = {})
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    process.waitForFinished(60000);
    if (process.exitCode() != 0)
        qWarning().noquote() << program << arguments.join(u' ') << process.readAllStandardError()
                             << process.readAllStandardOutput().left(2000);
    // Both are needed: an exit code means something only when the program ended normally, not by a
    // crash.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

// Qt Test pairs the two slots by the _data suffix: it fills the table once, then runs the test
// once for each row.
class TestModCorpus : public QObject
{
    Q_OBJECT

private slots:
    void checksAndInstallsEveryPackage_data();
    void checksAndInstallsEveryPackage();
};

void TestModCorpus::checksAndInstallsEveryPackage_data()
{
    // Column names and types must match the QFETCH calls in the test, and each row must stream its
    // values in this order.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("readme");
    // The package's findings, by hand: names the package lacks, and files
    // or folders no UPLOAD names.
    QTest::addColumn<QStringList>("missing");
    QTest::addColumn<QStringList>("notNamed");
    // Counts the entries of PlayResult::uploaded, so a file that a later step of the readme
    // deletes still counts.
    QTest::addColumn<int>("uploaded");
    const QStringList none;
    QTest::newRow("Flux_Toolbar") << "Elementtair+Flux_Toolbar"
                                  << "readme.txt" << none << none << 41;
    QTest::newRow("SoftDelete") << "GeonoTRON2000+SoftDelete"
                                << "README.txt" << none << none << 3;
    // A folder with none of its files named is one entry ending in a slash; a single file is given
    // by its path.
    QTest::newRow("arcade") << "Koos10+fluxbb-arcade"
                            << "readme.txt" << none
                            << QStringList{"arcade_userstats.php", "img/arcade/"} << 42;
    QTest::newRow("Auto-Poll") << "MissGeek+FluxBB-Auto-Poll-MOD"
                               << "readme.txt" << none
                               << QStringList{"files/updates/update_from_1.1.php"} << 13;
    QTest::newRow("sub-forum") << "daris+fluxbb-sub-forum"
                               << "readme.txt" << none << none << 2;
    QTest::newRow("Social-Profile-Links") << "kierownik+Fluxbb-Social-Profile-Links"
                                          << "readme.txt" << none << none << 28;
    QTest::newRow("adsense") << "nealpoole+fluxbb-adsense-after-first-post"
                             << "readme.txt" << none << none << 2;
    // One letter too few in the readme shows up twice: the written name is missing, and the real
    // file is named by nobody.
    QTest::newRow("Image_Awards") << "neofutur+MyBestBB__Image_Awards"
                                  << "readme.txt" << QStringList{"AP_Image_Award.php"}
                                  << QStringList{"AP_Image_Awards.php"} << 4;
    QTest::newRow("Move_Post") << "neofutur+MyBestBB__Move_Post_1.1.1"
                               << "readme.txt" << QStringList{"upload/lang/English/topic.php"}
                               << QStringList{"upload/lang/"} << 4;
    // The same package through its second readme: the missing name follows the readme's language,
    // while the unnamed folder and the count stay the same.
    QTest::newRow("Move_Post, French")
        << "neofutur+MyBestBB__Move_Post_1.1.1"
        << "lisezmoi.txt" << QStringList{"upload/lang/French/topic.php"}
        << QStringList{"upload/lang/"} << 4;
    QTest::newRow("user-agent") << "png2378+fluxbb-user-agent"
                                << "readme.txt" << none << none << 81;
}

// Each real package: its UPLOAD names checked against its files, and its
// install into its forum tree, new files included, applied by patch(1) to a
// copy of the tree: every uploaded text file comes out as the package has it.
void TestModCorpus::checksAndInstallsEveryPackage()
{
    QFETCH(QString, folder);
    QFETCH(QString, readme);
    QFETCH(QStringList, missing);
    QFETCH(QStringList, notNamed);
    QFETCH(int, uploaded);
    QUILLMARK_REQUIRE_SHARED_DATA("mods");
    QUILLMARK_REQUIRE_SHARED_DATA("forum-src");

    const ModPackageReadResult read = ReadModPackage(kMods + u'/' + folder);
    QVERIFY(read.ok);
    // A reference into read, which therefore has to live until the end of the test.
    const ModPackage &package = read.package;
    QVERIFY(PackageReadmes(package).contains(readme));
    const QString text = ReadText(package.folder + u'/' + readme);
    QVERIFY(!text.isEmpty());
    const QString forum = kForums + u'/' + quillmark::test::ForumTreeFor(text);
    const SourceTreeReadResult tree = ReadSourceTree(forum);
    QVERIFY(tree.ok);

    const QList<ResolvedUpload> uploads = ResolvePackageUploads(text, package, tree.tree);
    QStringList notFound;
    for (const ResolvedUpload &upload : uploads)
        if (!upload.found)
            notFound.append(upload.name.named);
    // Lists are compared in order, so the table gives missing names in the order the readme has
    // them.
    QCOMPARE(notFound, missing);
    QCOMPARE(PackageFilesNotNamed(package, uploads), notNamed);

    const PlayResult played = PlayWithPackage(text, tree.tree, package);
    QCOMPARE(played.uploaded.size(), uploaded);

    QTemporaryDir scratch;
    // The trailing "/." copies the contents of the tree. Without it cp would make a subfolder in
    // the existing scratch folder, and the paths in the diff would not match.
    QVERIFY(Run("cp", {"-a", forum + QStringLiteral("/."), scratch.path()}));
    // The diff, and later the zip and its unpacked files, lie inside the scratch copy. That
    // disturbs nothing, because the copy is checked file by file and never listed as a whole.
    const QString diffPath = scratch.filePath(".install.diff");
    const QByteArray diff = PackageInstallDiff(tree.tree, tree.encodings, played).diff;
    QVERIFY(quillmark::test::WriteFileBytes(diffPath, diff));
    // A diff of images alone (the installer uploaded, run and deleted) has
    // nothing for patch to do.
    if (diff.contains("diff --git "))
        QVERIFY(Run("patch", {"-p1", "-s", "-i", diffPath}, scratch.path()));
    // An OPEN of the mod may edit an uploaded file afterwards.
    QSet<QString> openedLater;
    for (const StepResult &step : played.steps)
        if (step.role == StepRole::Open)
            openedLater.insert(step.file);
    QSet<QString> uploadedFrom;
    for (const ResolvedUpload &upload : uploads)
        for (const UploadTarget &target : upload.targets) {
            // Recorded before the checks that skip a file, so deleted and binary files count too.
            // As a set of package names, it counts a file with two targets once.
            uploadedFrom.insert(target.file);
            QFile copy(scratch.filePath(target.path));
            // Uploaded, then deleted by the readme: not in the forum.
            if (played.deletedFiles.contains(target.path)) {
                QVERIFY2(!copy.exists(), qPrintable(target.path));
                continue;
            }
            // Tells a failed read from an empty file, as both may give no bytes.
            bool ok = false;
            const QByteArray bytes = ReadPackageFile(package, target.file, &ok);
            QVERIFY(ok);
            // Has to come before the copy is opened: patch did not create this file, so it may not
            // exist.
            if (bytes.contains('\0'))
                continue; // named in the diff, not carried by it
            // A file edited by a later OPEN must still exist; only the comparison of its bytes is
            // left out.
            QVERIFY2(copy.open(QIODevice::ReadOnly), qPrintable(target.path));
            if (!openedLater.contains(target.path))
                QCOMPARE(copy.readAll(), bytes);
        }
    // Drafted back from the installed tree: the draft uploads from the
    // package, plays back to the same tree and passes the check.
    // The author's forum, as it stands before the DELETE steps: it still
    // has the installer.
    const DraftFolder stock = ReadDraftFolder(forum);
    // Starts from the played result and puts back uploaded text files that the readme deletes at
    // the end. With install_mod.php present again, the draft can upload it, run it and delete it.
    DraftFolder authors = PlayedFolder(stock, played, package);
    for (const UploadedFile &file : played.uploaded)
        if (!file.opaque && played.deletedFiles.contains(file.path))
            authors.tree.insert(file.path, file.text);
    const PackageDraft draft = DraftWithPackage(QString(), stock, authors, package);
    // Set SHOW_DRAFT in the environment to read the drafted text in the test log.
    if (qEnvironmentVariableIsSet("SHOW_DRAFT"))
        qInfo().noquote() << draft.text;
    QVERIFY2(draft.reproduced, qPrintable((draft.findings + draft.differing).join(u'\n')));
    // Affects DB as the package says, with the installer run and deleted.
    const bool installer = package.files.contains(package.placeOf("install_mod.php")) ||
                           package.files.contains(package.layoutRoot + "/install_mod.php");
    HeaderFields fields;
    ReadHeader(draft.text, fields);
    QCOMPARE(fields.AffectsDB, installer ? AffectsDbChoice::Yes : AffectsDbChoice::No);
    // The number is part of the check: RUN has to be the second step, straight after the UPLOAD.
    QCOMPARE(draft.text.contains(u"[ 2. RUN ]"), installer);
    QStringList errors;
    // Only errors fail the row. Finding lines count from 0, hence the + 1 in the message.
    for (const Finding &finding : CheckReadmeWithPackage(draft.text, package, &tree.tree))
        if (finding.severity == Severity::Error)
            errors.append(QStringLiteral("%1: %2").arg(finding.line + 1).arg(finding.message));
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n') + u'\n' + draft.text.left(3000)));

    // The release zip, unpacked by unzip(1), gives back the package.
    const QString zip = scratch.filePath(".release.zip");
    QVERIFY(WritePackageZip(package, zip).ok);
    QVERIFY(Run("unzip", {"-q", zip, "-d", scratch.filePath(".unpacked")}));
    QMap<QString, QByteArray> unpacked;
    const QMap<QString, QByteArray> all =
        quillmark::test::SnapshotFolder(scratch.filePath(".unpacked"));
    // Snapshot keys are made relative to the unpacked folder, so that they can be compared with
    // the entry names.
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        unpacked.insert(QDir(scratch.filePath(".unpacked")).relativeFilePath(it.key()), *it);
    // Comes before the contents, because the loop below visits only what was unpacked and would
    // not notice a lost entry. QMap keys are sorted, so the entries have to be in that order too.
    QCOMPARE(unpacked.keys(), PackageZipEntries(package));
    for (auto it = unpacked.cbegin(); it != unpacked.cend(); ++it)
        QVERIFY2(*it == ReadPackageFile(package, it.key()), qPrintable(it.key()));

    qInfo().noquote() << QStringLiteral("%1/%2: %3 names, %4 not in the package, %5 package "
                                        "files uploaded, %6 not named")
                             .arg(folder, readme)
                             .arg(uploads.size())
                             .arg(notFound.size())
                             .arg(uploadedFrom.size())
                             .arg(package.files.size() - uploadedFrom.size());
}

// No application object is made. QProcess does without one here because Run blocks instead of
// waiting for signals.
QTEST_APPLESS_MAIN(TestModCorpus)
#include "tst_modcorpus.moc"
