// PHP is the judge of an install: every corpus readme and every mod package
// whose install changes a file is installed with quillmark-cli install
// --diff and patch -p1 into a scratch copy of its forum tree (and checked
// with git apply --check), and every changed PHP file whose stock version
// parses is linted with php -l. A file whose steps were all reported OK must
// still parse.

#include "files/readmefile.h"
#include "package/modpackage.h"
#include "package/packagecheck.h"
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

namespace {

// One install to judge: a readme, the forum tree it is played on, and the
// mod's package when it has one.
struct Install
{
    QString set; // "corpus" or "mods"
    QString name;
    QString readme;
    QString tree;
    QString package;
};

QList<Install> Installs()
{
    QList<Install> installs;
    for (const QString &readme : CorpusReadmes()) {
        const CorpusTree tree = CorpusTreeFor(OpenReadme(readme).decoded.text);
        installs.append({tree.named ? u"corpus"_s : u"corpus without a version"_s,
                         QFileInfo(readme).fileName(), readme, ForumSourceDir() + u'/' + tree.name,
                         QString()});
    }
    const QDir mods(ModsDir());
    for (const QString &folder : mods.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const ModPackageReadResult read = ReadModPackage(mods.filePath(folder));
        if (!read.ok)
            continue;
        for (const QString &readme : PackageReadmes(read.package)) {
            const QString path = read.package.folder + u'/' + readme;
            const QString tree = ForumTreeFor(OpenReadme(path).decoded.text);
            if (!tree.isEmpty())
                installs.append({u"mods"_s, folder + u'/' + readme, path,
                                 ForumSourceDir() + u'/' + tree, read.package.folder});
        }
    }
    return installs;
}

struct Figures
{
    int installs = 0, patched = 0, gitApplied = 0, phpFiles = 0, stockBroken = 0, broken = 0,
        brokenAllOk = 0;
};

} // namespace

// Every corpus readme, and every mod of ../shared/mods with its package:
// its install --diff is taken by patch -p1 and by git apply --check, and the
// PHP files it changes still parse.
void TestInstallPhp::corpusInstallsParse()
{
    QUILLMARK_REQUIRE_SHARED_DATA("corpus");
    QUILLMARK_REQUIRE_SHARED_DATA("forum-src");
    QUILLMARK_REQUIRE_SHARED_DATA("mods");
    for (const char *tool : {"php", "patch", "git"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP("php, patch or git is not installed");

    QMap<QString, Figures> figures;
    QStringList brokenOk, brokenOther, notPatched, notGitApplied;
    QMap<QString, SourceTree> trees;
    for (const Install &install : Installs()) {
        QStringList arguments{u"install"_s, install.readme, u"--source"_s, install.tree,
                              u"--diff"_s};
        if (!install.package.isEmpty())
            arguments << u"--package"_s << install.package;
        const CliRun run = RunCli(arguments);
        QVERIFY2(run.status == 0 || run.status == 1, qPrintable(install.name + u": "_s + run.err));
        // A diff of images alone (the installer uploaded, run and deleted)
        // holds nothing for the tools to apply.
        if (!run.out.contains("\n@@ "))
            continue;
        Figures &counts = figures[install.set];
        ++counts.installs;
        QByteArray log;
        if (GitApplyChecks(install.tree, run.out, &log))
            ++counts.gitApplied;
        else
            notGitApplied << install.name + u": "_s + QString::fromUtf8(log).trimmed();
        const Patched patched = ApplyWithPatch(install.tree, run.out);
        if (!patched.ok) {
            notPatched << install.name;
            continue;
        }
        ++counts.patched;
        // Which files had every step reported OK.
        if (!trees.contains(install.tree))
            trees.insert(install.tree, ReadSourceTree(install.tree).tree);
        const QString text = OpenReadme(install.readme).decoded.text;
        const PlayResult played = install.package.isEmpty()
                                      ? PlayReadme(text, trees[install.tree])
                                      : PlayWithPackage(text, trees[install.tree],
                                                        ReadModPackage(install.package).package);
        QSet<QString> withFinding;
        for (const StepResult &step : played.steps)
            if (!step.file.isEmpty() && (IsFinding(step) || step.outcome != StepOutcome::Ok))
                withFinding.insert(step.file);
        // What the play deleted, patch deleted.
        for (const QString &path : played.deletedFiles)
            QVERIFY2(!patched.files.contains(path), qPrintable(install.name + u": "_s + path));
        for (const auto &[path, bytes] : patched.files.asKeyValueRange()) {
            if (!path.endsWith(u".php"_s))
                continue;
            ++counts.phpFiles;
            if (!Parses(ReadFileBytes(install.tree + u'/' + path))) {
                ++counts.stockBroken;
                continue;
            }
            if (Parses(bytes))
                continue;
            ++counts.broken;
            const QString where = install.name + u": "_s + path;
            if (withFinding.contains(path)) {
                brokenOther << where;
            } else {
                ++counts.brokenAllOk;
                brokenOk << where;
            }
        }
    }
    for (const auto &[set, counts] : figures.asKeyValueRange())
        qInfo("%s: installs that change a text file: %d; taken by patch -p1: %d, by git apply "
              "--check: %d; changed PHP files: %d (stock does not parse: %d); broken by the "
              "install: %d, of them with every step OK: %d",
              qPrintable(set), counts.installs, counts.patched, counts.gitApplied, counts.phpFiles,
              counts.stockBroken, counts.broken, counts.brokenAllOk);
    for (const QString &where : std::as_const(brokenOther))
        qInfo("broken, with findings: %s", qPrintable(where));
    QVERIFY2(notPatched.isEmpty(), qPrintable(u"patch refused: "_s + notPatched.join(u", ")));
    QVERIFY2(notGitApplied.isEmpty(),
             qPrintable(u"git apply refused: "_s + notGitApplied.join(u"; ")));
    QVERIFY2(brokenOk.isEmpty(),
             qPrintable(u"broken with every step OK: "_s + brokenOk.join(u", ")));
}

QTEST_APPLESS_MAIN(TestInstallPhp)
#include "tst_installphp.moc"
