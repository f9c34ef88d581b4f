// PHP is the judge of an install: every corpus readme whose install changes a
// file is installed with quillmark-cli install --diff and patch -p1 into a
// scratch copy of its forum tree, and every changed PHP file whose stock
// version parses is linted with php -l. A file whose steps were all reported
// OK must still parse.

#include "files/readmefile.h"
#include "sourcecheck/player.h"

#include "cli/patchtree.h"
#include "sourcecheck/corpustree.h"
#include "support/clirun.h"
#include "support/shareddata.h"

#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillmark;
using namespace quillmark::test;

namespace {

// The two PHP 5 forms of the stock trees that PHP 8 rejects, written the way
// PHP 8 reads them: "$s{0}" as "$s[0]", and "a ? b : (c) ? d : e;" with the
// nested conditional in parentheses. Applied to both copies alike.
QByteArray AsPhp8(QByteArray code)
{
    static const QRegularExpression brace(u"(\\$[A-Za-z_][A-Za-z0-9_]*)\\{([^{}\\n]*)\\}"_s);
    static const QRegularExpression nested(u": (\\([^()\\n]*\\) \\? [^:;\\n]* : [^;\\n]*);"_s);
    QString text = QString::fromLatin1(code);
    text.replace(brace, u"\\1[\\2]"_s);
    text.replace(nested, u": (\\1);"_s);
    return text.toLatin1();
}

// True when php -l accepts the code.
bool Parses(const QByteArray &code)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"file.php"_s);
    if (!WriteFileBytes(path, AsPhp8(code)))
        return false;
    QProcess php;
    php.setProcessChannelMode(QProcess::MergedChannels);
    php.start(u"php"_s, {u"-n"_s, u"-l"_s, path});
    return php.waitForFinished(60000) && php.exitStatus() == QProcess::NormalExit &&
           php.exitCode() == 0;
}

} // namespace

class TestInstallPhp : public QObject
{
    Q_OBJECT

private slots:
    void rewritesOnlyThePhp5Forms();
    void corpusInstallsParse();
};

void TestInstallPhp::rewritesOnlyThePhp5Forms()
{
    if (QStandardPaths::findExecutable(u"php"_s).isEmpty())
        QSKIP("php is not installed");
    QVERIFY(!Parses("<?php\nif ($entry{0} == '.') echo 1;\n"
                    "$e = isset($a) ? intval($a) : ($g) ? '1' : '0';\nx x\n"));
    QVERIFY(Parses("<?php\nif ($entry{0} == '.') echo 1;\n$s = \"{$x}\";\n"
                   "$e = isset($a) ? intval($a) : ($g) ? '1' : '0';\n"));
}

void TestInstallPhp::corpusInstallsParse()
{
    QUILLMARK_REQUIRE_SHARED_DATA("corpus");
    QUILLMARK_REQUIRE_SHARED_DATA("forum-src");
    if (QStandardPaths::findExecutable(u"php"_s).isEmpty() ||
        QStandardPaths::findExecutable(u"patch"_s).isEmpty())
        QSKIP("php or patch is not installed");

    int installs = 0, phpFiles = 0, stockBroken = 0, broken = 0, brokenAllOk = 0;
    QStringList brokenOk, brokenOther, notPatched;
    QMap<QString, SourceTree> trees;
    for (const QString &readme : CorpusReadmes()) {
        const QString name = QFileInfo(readme).fileName();
        const QString tree =
            ForumSourceDir() + u'/' + CorpusTreeFor(OpenReadme(readme).decoded.text).name;
        const CliRun run = RunCli({u"install"_s, readme, u"--source"_s, tree, u"--diff"_s});
        QVERIFY2(run.status == 0 || run.status == 1, qPrintable(name + u": "_s + run.err));
        if (run.out.isEmpty())
            continue;
        ++installs;
        const Patched patched = ApplyWithPatch(tree, run.out);
        if (!patched.ok) {
            notPatched << name;
            continue;
        }
        // Which files had every step reported OK.
        if (!trees.contains(tree))
            trees.insert(tree, ReadSourceTree(tree).tree);
        const PlayResult played = PlayReadme(OpenReadme(readme).decoded.text, trees[tree]);
        QSet<QString> withFinding;
        for (const StepResult &step : played.steps)
            if (!step.file.isEmpty() && (IsFinding(step) || step.outcome != StepOutcome::Ok))
                withFinding.insert(step.file);
        for (const auto &[path, bytes] : patched.files.asKeyValueRange()) {
            if (!path.endsWith(u".php"_s))
                continue;
            ++phpFiles;
            if (!Parses(ReadFileBytes(tree + u'/' + path))) {
                ++stockBroken;
                continue;
            }
            if (Parses(bytes))
                continue;
            ++broken;
            const QString where = name + u": "_s + path;
            if (withFinding.contains(path)) {
                brokenOther << where;
            } else {
                ++brokenAllOk;
                brokenOk << where;
            }
        }
    }
    qInfo("installs that change a file: %d; changed PHP files: %d (stock does not parse: %d); "
          "broken by the install: %d, of them with every step OK: %d",
          installs, phpFiles, stockBroken, broken, brokenAllOk);
    for (const QString &where : std::as_const(brokenOther))
        qInfo("broken, with findings: %s", qPrintable(where));
    QVERIFY2(notPatched.isEmpty(), qPrintable(u"patch refused: "_s + notPatched.join(u", ")));
    QVERIFY2(brokenOk.isEmpty(),
             qPrintable(u"broken with every step OK: "_s + brokenOk.join(u", ")));
}

QTEST_APPLESS_MAIN(TestInstallPhp)
#include "tst_installphp.moc"
