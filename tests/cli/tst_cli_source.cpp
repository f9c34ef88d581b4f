// quillmark-cli's commands that play a readme against a forum folder, run as
// a process: what they print, their exit statuses, and that the folder stays
// as it was.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Run
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

Run Cli(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(QUILLMARK_CLI), arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

const QString kData = QStringLiteral(QUILLMARK_SOURCECHECK_DATA_DIR);

// Every file of a folder with its bytes.
QMap<QString, QByteArray> Snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            files.insert(file.fileName(), file.readAll());
    }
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
    void checkAddsSourceFindingsToTheLint();
};

void TestCliSource::installPrintsDiffAndLeavesTheFolder()
{
    const QString tree = kData + u"/tree"_s;
    const auto before = Snapshot(tree);
    const Run diff =
        Cli({u"install"_s, kData + u"/install.txt"_s, u"--source"_s, tree, u"--diff"_s});
    QCOMPARE(diff.status, 0);
    QCOMPARE(diff.out, QByteArray("--- a/index.php\n+++ b/index.php\n@@ -1,2 +1,3 @@\n <?php\n"
                                  " echo 'x';\n+echo 'y';\n"));
    const Run steps = Cli({u"install"_s, kData + u"/install.txt"_s, u"--source"_s, tree});
    QCOMPARE(steps.status, 0);
    QVERIFY2(steps.out.contains("2\tFIND\tOK\tFound at line 2\n"), steps.out);
    QVERIFY2(steps.out.contains("4\tSAVE/UPLOAD\tNOT APPLICABLE\t"), steps.out);
    QCOMPARE(Snapshot(tree), before);
}

void TestCliSource::installStatuses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    const QString tree = kData + u"/tree"_s;
    const QString corpus = QStringLiteral(QUILLMARK_CORPUS_DIR);
    QTest::newRow("steps that do not apply")
        << QStringList{u"install"_s, corpus + u"/lebgeeks+fluxbb-mods__reveal-ip_readme.txt"_s,
                       u"--source"_s, tree}
        << 1;
    QTest::newRow("no --source") << QStringList{u"install"_s, kData + u"/install.txt"_s} << 2;
    QTest::newRow("folder missing")
        << QStringList{u"install"_s, kData + u"/install.txt"_s, u"--source"_s, tree + u"/none"_s}
        << 2;
    QTest::newRow("readme missing")
        << QStringList{u"install"_s, kData + u"/none.txt"_s, u"--source"_s, tree} << 2;
}

void TestCliSource::installStatuses()
{
    QFETCH(QStringList, arguments);
    const Run run = Cli(arguments);
    QTEST(run.status, "status");
    if (run.status == 2)
        QVERIFY(!run.err.isEmpty());
}

void TestCliSource::checkAddsSourceFindingsToTheLint()
{
    const QString readme = kData + u"/notfound.txt"_s;
    const Run lint = Cli({u"check"_s, readme});
    QVERIFY2(!lint.out.contains("[source-"), lint.out);

    const Run run = Cli({u"check"_s, readme, u"--source"_s, kData + u"/tree"_s});
    QCOMPARE(run.status, 1);
    const QByteArray file = readme.toUtf8();
    QVERIFY2(run.out.contains(file + ":5: error: not found in index.php [source-not-found]\n"),
             run.out);
    QVERIFY2(run.out.contains(file + ":9: note: index.php: not played"), run.out);
    QVERIFY2(run.out.startsWith(lint.out.left(lint.out.indexOf('\n') + 1)), run.out);

    QCOMPARE(Cli({u"check"_s, readme, u"--source"_s, kData + u"/none"_s}).status, 2);
}

QTEST_APPLESS_MAIN(TestCliSource)
#include "tst_cli_source.moc"
