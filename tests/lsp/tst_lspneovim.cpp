// The language server in a real editor: Neovim, headless, opens a readme,
// attaches quillmark-cli lsp and reports what it shows (nvim_client.lua).
// Its diagnostics must be check --json's, its symbols the steps of steps
// --json, typing must bring the diagnostics of the typed text, and a code
// action's edit must mend the line it was asked for.

#include "support/clirun.h"
#include "support/shareddata.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <tuple>

using namespace quillmark::test;
using namespace Qt::StringLiterals;

namespace {

// A readme whose step 3's marker lacks its full stop, on line 15 (0-based).
const QByteArray kFixture =
    "##\r\n"
    "##        Mod title:  Demo\r\n"
    "##      Mod version:  1.0\r\n"
    "##   Works on FluxBB:  1.4.9\r\n"
    "##           Author:  Ann\r\n"
    "##\r\n"
    "\r\n"
    "#---------[ 1. UPLOAD ]---------------------------------------------\r\n"
    "\r\n"
    "files/demo.php to /\r\n"
    "\r\n"
    "#---------[ 2. OPEN ]-----------------------------------------------\r\n"
    "\r\n"
    "index.php\r\n"
    "\r\n"
    "#---------[ 3 FIND ]-----------------------------------------------\r\n"
    "\r\n"
    "echo 1;\r\n"
    "\r\n"
    "#---------[ 4. AFTER, ADD ]-----------------------------------------\r\n"
    "\r\n"
    "echo 2;\r\n";

struct Editor
{
    bool ok = false;
    QString error;
    QJsonObject shown;
};

// Neovim's output and home are kept out of the readme's folder, which may be
// the mod's package.
Editor RunNeovim(const QString &readme, int actionLine, const QMap<QString, QString> &more = {})
{
    static QTemporaryDir home;
    const QString dir = home.path();
    const QString out = dir + u"/nvim-out.json"_s;
    QFile::remove(out);
    QProcess nvim;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QUILLMARK_CLI"_s, CliProgram());
    env.insert(u"QUILLMARK_README"_s, readme);
    env.insert(u"QUILLMARK_OUT"_s, out);
    env.insert(u"QUILLMARK_ACTION_LINE"_s, QString::number(actionLine));
    env.insert(u"HOME"_s, dir);
    for (auto it = more.begin(); it != more.end(); ++it)
        env.insert(it.key(), it.value());
    nvim.setProcessEnvironment(env);
    nvim.setWorkingDirectory(dir);
    nvim.start(u"nvim"_s, {u"--headless"_s, u"--clean"_s, u"-n"_s, u"-i"_s, u"NONE"_s, u"-c"_s,
                           u"luafile "_s + QStringLiteral(QUILLMARK_NVIM_CLIENT)});
    if (!nvim.waitForFinished(60000)) {
        nvim.kill();
        nvim.waitForFinished();
        return {false, u"Neovim did not finish"_s, {}};
    }
    const QJsonObject shown = QJsonDocument::fromJson(ReadFileBytes(out)).object();
    if (shown.isEmpty())
        return {false, u"no output: "_s + QString::fromUtf8(nvim.readAllStandardError()), {}};
    if (!shown[u"errors"].toArray().isEmpty())
        return {false, QString::fromUtf8(QJsonDocument(shown[u"errors"].toArray()).toJson()), {}};
    return {true, {}, shown};
}

// By line, column, rule and message: the editor keeps its own order.
QJsonArray Sorted(const QJsonArray &findings, const QString &column, const QString &rule)
{
    QList<QJsonValue> sorted(findings.begin(), findings.end());
    std::sort(sorted.begin(), sorted.end(), [&](const QJsonValue &a, const QJsonValue &b) {
        const auto key = [&](const QJsonValue &v) {
            return std::tuple(v[u"line"].toInt(), v[column].toInt(), v[rule].toString(),
                              v[u"message"].toString());
        };
        return key(a) < key(b);
    });
    QJsonArray out;
    for (const QJsonValue &v : sorted)
        out.append(v);
    return out;
}

QString Compare(const QJsonArray &shownAsGiven, const QJsonArray &checkedAsGiven)
{
    const QJsonArray shown = Sorted(shownAsGiven, u"character"_s, u"code"_s);
    const QJsonArray checked = Sorted(checkedAsGiven, u"column"_s, u"rule"_s);
    if (shown.size() != checked.size())
        return u"%1 diagnostics shown, %2 from check"_s.arg(shown.size()).arg(checked.size());
    const QStringList severities{u""_s, u"error"_s, u"warning"_s, u"note"_s};
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QJsonObject d = shown[i].toObject();
        const QJsonObject f = checked[i].toObject();
        const bool same = d[u"line"].toInt() + 1 == f[u"line"].toInt() &&
                          d[u"character"].toInt() + 1 == f[u"column"].toInt() &&
                          d[u"code"].toString() == f[u"rule"].toString() &&
                          d[u"message"].toString() == f[u"message"].toString() &&
                          severities.value(d[u"severity"].toInt()) == f[u"severity"].toString();
        if (!same)
            return u"shown %1, checked %2"_s.arg(
                QString::fromUtf8(QJsonDocument(d).toJson(QJsonDocument::Compact)),
                QString::fromUtf8(QJsonDocument(f).toJson(QJsonDocument::Compact)));
    }
    return {};
}

// check --json's findings: the lint's, the package's when the readme's folder
// is its package, and with the config the source check's.
QJsonArray Checked(const QString &readme, bool config = false)
{
    QStringList arguments{u"check"_s, u"--json"_s, readme};
    if (!config)
        arguments << u"--no-config"_s;
    return QJsonDocument::fromJson(RunCli(arguments).out).array();
}

// The symbols' steps in document order: number, title, line, as steps --json lists them.
QJsonArray StepsOf(const QJsonArray &symbols)
{
    QJsonArray steps;
    for (const QJsonValue &symbol : symbols) {
        QList<QJsonValue> here{symbol};
        for (const QJsonValue &child : symbol[u"children"].toArray())
            here.append(child);
        for (const QJsonValue &s : here) {
            // An OPEN is named by its file; its step is in the detail.
            const QString step =
                s[u"detail"].toString().isEmpty() ? s[u"name"].toString() : s[u"detail"].toString();
            const qsizetype dot = step.indexOf(u". ");
            steps.append(
                QJsonObject{{u"number"_s, step.first(dot).toInt()},
                            {u"title"_s, step.sliced(dot + 2)},
                            {u"line"_s, s[u"selectionRange"][u"start"][u"line"].toInt() + 1}});
        }
    }
    return steps;
}

} // namespace

class TestLspNeovim : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void typingAndMending();
    void forumFromTheConfig();
    void packageBesideTheReadme();
    void corpusAsTheCheckSeesIt_data();
    void corpusAsTheCheckSeesIt();
    void modsAsTheCheckSeesIt_data();
    void modsAsTheCheckSeesIt();

private:
    QTemporaryDir m_dir;
};

void TestLspNeovim::initTestCase()
{
    if (QStandardPaths::findExecutable(u"nvim"_s).isEmpty())
        QSKIP("Neovim (nvim) is not installed: scripts/install-deps.sh installs it");
    QVERIFY(m_dir.isValid());
}

void TestLspNeovim::typingAndMending()
{
    const QString readme = m_dir.filePath(u"readme.txt"_s);
    QVERIFY(WriteFileBytes(readme, kFixture));
    const Editor editor = RunNeovim(readme, 15);
    QVERIFY2(editor.ok, qPrintable(editor.error));
    const QJsonObject &shown = editor.shown;

    QString difference = Compare(shown[u"diagnostics"].toArray(), Checked(readme));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(shown[u"diagnostics"].toArray().size(), 1);
    QCOMPARE(shown[u"diagnostics"][0][u"code"].toString(), u"marker-number-separator"_s);
    QCOMPARE(StepsOf(shown[u"symbols"].toArray()),
             QJsonDocument::fromJson(RunCli({u"steps"_s, u"--json"_s, readme}).out).array());
    QCOMPARE(shown[u"symbols"][1][u"name"].toString(), u"index.php"_s);

    // The diagnostics after a key are those of the typed text.
    const QString typed = m_dir.filePath(u"typed.txt"_s);
    QVERIFY(WriteFileBytes(
        typed, QByteArray(kFixture).replace("#---------[ 3 FIND", "x#---------[ 3 FIND")));
    difference = Compare(shown[u"typed"].toArray(), Checked(typed));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    // The action asked for on the marker mends it, and the fault is gone.
    QVERIFY2(shown[u"action"][u"title"].toString().startsWith(u"Mend the marker"),
             qPrintable(shown[u"action"][u"title"].toString()));
    QCOMPARE(shown[u"line_after"].toString(),
             u"#---------[ 3. FIND ]-----------------------------------------------"_s);
    for (const QJsonValue &d : shown[u"after"].toArray())
        QVERIFY(d[u"code"].toString() != u"marker-number-separator");
}

// With a forum named by .quillmark.toml, the editor shows the source check's
// findings as check does, and on a FIND where its code stands and its file.
void TestLspNeovim::forumFromTheConfig()
{
    QTemporaryDir dir;
    QVERIFY(WriteFileBytes(dir.filePath(u".quillmark.toml"_s), "source = \"forum\"\n"));
    QVERIFY(WriteFileBytes(dir.filePath(u"forum/index.php"_s), "<?php\n\necho 1;\n"));
    const QString readme = dir.filePath(u"readme.txt"_s);
    // The second FIND's code is not in the forum's file.
    QVERIFY(WriteFileBytes(readme, QByteArray(kFixture).replace("3 FIND", "3. FIND") +
                                       "\r\n#---------[ 5. FIND ]---\r\n\r\necho 9;\r\n"));
    const Editor editor = RunNeovim(
        readme, -1, {{u"QUILLMARK_PUBLICATIONS"_s, u"2"_s}, {u"QUILLMARK_FIND_LINE"_s, u"17"_s}});
    QVERIFY2(editor.ok, qPrintable(editor.error));
    const QJsonArray checked = Checked(readme, true);
    QVERIFY(QJsonDocument(checked).toJson().contains("source-not-found"));
    const QString difference = Compare(editor.shown[u"diagnostics"].toArray(), checked);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    const QString hover = editor.shown[u"hover"][u"contents"][u"value"].toString();
    QVERIFY2(hover.contains(u"`index.php`, line 3, found exactly"), qPrintable(hover));
    const QJsonArray definition = editor.shown[u"definition"].toArray();
    QCOMPARE(definition.size(), 1);
    QVERIFY(definition[0][u"uri"].toString().endsWith(u"/forum/index.php"));
    QCOMPARE(definition[0][u"range"][u"start"][u"line"].toInt(), 2);
}

// The readme's folder is its package: the editor shows the package's
// findings on the UPLOAD's lines, as check prints them.
void TestLspNeovim::packageBesideTheReadme()
{
    QTemporaryDir dir;
    QVERIFY(WriteFileBytes(dir.filePath(u"files/demo.php"_s), "<?php\n"));
    QVERIFY(WriteFileBytes(dir.filePath(u"files/img/a.png"_s), "PNG"));
    const QString readme = dir.filePath(u"readme.txt"_s);
    QVERIFY(WriteFileBytes(
        readme, QByteArray(kFixture).replace("files/demo.php to /", "files/dmo.php to /")));
    const Editor editor = RunNeovim(readme, -1);
    QVERIFY2(editor.ok, qPrintable(editor.error));
    const QJsonArray checked = Checked(readme);
    const QString difference = Compare(editor.shown[u"diagnostics"].toArray(), checked);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QStringList rules;
    for (const QJsonValue &finding : checked)
        rules << u"%1:%2"_s.arg(finding[u"rule"].toString()).arg(finding[u"line"].toInt());
    rules.sort();
    QCOMPARE(rules, (QStringList{u"marker-number-separator:16"_s, u"package-missing-file:10"_s,
                                 u"package-not-uploaded:8"_s}));
}

void TestLspNeovim::corpusAsTheCheckSeesIt_data()
{
    QTest::addColumn<QString>("path");
    QUILLMARK_REQUIRE_SHARED_DATA(u"corpus"_s);
    for (const QString &path : CorpusReadmes())
        QTest::newRow(qPrintable(QFileInfo(path).fileName())) << path;
}

// Every real readme: what the editor shows is what check prints, and its
// outline is the steps'.
void TestLspNeovim::corpusAsTheCheckSeesIt()
{
    QFETCH(QString, path);
    const QString readme = m_dir.filePath(u"corpus.txt"_s);
    QFile::remove(readme);
    QVERIFY(WriteFileBytes(readme, ReadFileBytes(path)));
    const Editor editor = RunNeovim(readme, -1);
    QVERIFY2(editor.ok, qPrintable(editor.error));
    const QString difference = Compare(editor.shown[u"diagnostics"].toArray(), Checked(readme));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(StepsOf(editor.shown[u"symbols"].toArray()),
             QJsonDocument::fromJson(RunCli({u"steps"_s, u"--json"_s, readme}).out).array());
}

void TestLspNeovim::modsAsTheCheckSeesIt_data()
{
    QTest::addColumn<QString>("path");
    QUILLMARK_REQUIRE_SHARED_DATA(u"mods"_s);
    const QDir mods(ModsDir());
    for (const QString &mod : mods.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        for (const QString &name : QDir(mods.filePath(mod)).entryList(QDir::Files, QDir::Name))
            if (name.compare(u"readme.txt", Qt::CaseInsensitive) == 0 ||
                name.compare(u"lisezmoi.txt", Qt::CaseInsensitive) == 0)
                QTest::newRow(qPrintable(mod + u'/' + name)) << mods.filePath(mod + u'/' + name);
}

// Every real package, its readme opened where it lies: what the editor shows
// is what check prints, the package's findings among them.
void TestLspNeovim::modsAsTheCheckSeesIt()
{
    QFETCH(QString, path);
    const Editor editor = RunNeovim(path, -1);
    QVERIFY2(editor.ok, qPrintable(editor.error));
    const QString difference = Compare(editor.shown[u"diagnostics"].toArray(), Checked(path));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

QTEST_GUILESS_MAIN(TestLspNeovim)
#include "tst_lspneovim.moc"
