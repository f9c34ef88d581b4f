// Check → Package… in the window: the package's findings on the step list and
// in the message, the refusals, and the zip, as quillmark-cli package makes
// it, written whole or not at all.

#include "editor/editorcontrol.h"
#include "package/modpackage.h"
#include "package/packagezip.h"
#include "support/clirun.h"
#include "support/scriptedprompts.h"
#include "support/shareddata.h"
#include "support/testfiles.h"
#include "support/windowfixture.h"
#include "ui/mainwindow.h"
#include "ui/prompts.h"
#include "ui/steplist.h"
#include "ui/windowmenus.h"

#include <QAction>
#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <functional>

#include <unistd.h>

using namespace quillmark;
using namespace quillmark::test;
using namespace Qt::StringLiterals;

namespace {

// Step 1 uploads files/demo.php and a misspelt files/helper.php (line 11).
const QByteArray kReadme =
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
    "files/helpr.php to /include/\r\n"
    "\r\n"
    "#---------[ 2. OPEN ]-----------------------------------------------\r\n"
    "\r\n"
    "index.php\r\n"
    "\r\n"
    "#---------[ 3. FIND ]-----------------------------------------------\r\n"
    "\r\n"
    "echo 1;\r\n"
    "\r\n"
    "#---------[ 4. AFTER, ADD ]-----------------------------------------\r\n"
    "\r\n"
    "echo 2;\r\n"
    "\r\n"
    "#---------[ 5. SAVE/UPLOAD ]----------------------------------------\r\n";

const QByteArray kMended = QByteArray(kReadme).replace("helpr.php", "helper.php");

// Prompts that can act while the save dialog is open, as the author or
// another program might.
class SavePrompts : public ScriptedPrompts
{
public:
    std::function<void()> whileSaveIsAsked;
    QStringList folderStarts; // where every folder dialog started
    QString askFolderFrom(QWidget *parent, const QString &caption, const QString &start) override
    {
        folderStarts.append(start);
        return askFolder(parent, caption);
    }
    QString askSaveFileName(QWidget *parent, const QString &filter, const QString &start) override
    {
        if (whileSaveIsAsked)
            whileSaveIsAsked();
        return ScriptedPrompts::askSaveFileName(parent, filter, start);
    }
};

// The files of a folder, hidden ones too, by name.
QStringList FilesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Lines as check prints them, the errors first, then the warnings, then the
// notes, each in check's order: the message's list.
QString ErrorsFirst(const QString &printed)
{
    QStringList byRank[3];
    for (const QString &line : printed.trimmed().split(u'\n', Qt::SkipEmptyParts))
        byRank[line.contains(u": error: "_s) ? 0 : line.contains(u": warning: "_s) ? 1 : 2] << line;
    return (byRank[0] + byRank[1] + byRank[2]).join(u'\n');
}

bool UnzipTests(const QString &zip)
{
    QProcess unzip;
    unzip.start(u"unzip"_s, {u"-tq"_s, zip});
    return unzip.waitForFinished(60000) && unzip.exitStatus() == QProcess::NormalExit &&
           unzip.exitCode() == 0;
}

} // namespace

class TestPackageCommands : public QObject, public test::MainWindowFixture<SavePrompts>
{
    Q_OBJECT

    QTemporaryDir *m_dir = nullptr;

    QString package() const { return m_dir->filePath(u"demo"_s); }
    QTreeWidget *stepList() const { return m_window->findChild<QTreeWidget *>(u"TreeList"_s); }
    QString tipOfStep(int position) const
    {
        return StepList::stepEntry(*stepList(), position)->toolTip(0);
    }
    void choosePackage(const QString &folder, const QString &zip = {})
    {
        m_prompts->folderAnswers.enqueue(folder);
        if (!zip.isEmpty())
            m_prompts->saveAnswers.enqueue(zip);
        m_window->menus()->action(u"actionPackage")->trigger();
    }
    // The package's findings of the document, as the step list's entries carry them.
    QStringList packageLines() const
    {
        QStringList lines;
        for (int i = 0; i < StepList::stepCount(*stepList()); ++i)
            for (const QString &line :
                 StepList::annotation(StepList::stepEntry(*stepList(), i), Annotator::Package)
                     ->lines)
                lines << u"%1 %2"_s.arg(i + 1).arg(line);
        return lines;
    }

private slots:
    void init()
    {
        m_dir = new QTemporaryDir;
        QVERIFY(WriteFileBytes(package() + u"/readme.txt"_s, kReadme));
        QVERIFY(WriteFileBytes(package() + u"/files/demo.php"_s, "<?php\n"));
        QVERIFY(WriteFileBytes(package() + u"/files/helper.php"_s, "<?php\n"));
        QVERIFY(WriteFileBytes(package() + u"/files/img/a.png"_s, "PNG"));
        QVERIFY(openWindow(test::WindowState::Shown));
        QVERIFY(m_window->openFile(package() + u"/readme.txt"_s));
    }
    void cleanup()
    {
        closeWindow();
        delete m_dir;
    }

    // The entry is the menu's, with a key; the folder dialog starts at the
    // readme's own folder, its package, and then at the package last chosen
    // for the document, here or by the source check, whichever came last.
    void startsAtTheReadmesPackage()
    {
        QAction *action = m_window->menus()->action(u"actionPackage");
        QVERIFY(action->isEnabled());
        QCOMPARE(action->shortcut(), QKeySequence(u"Ctrl+Shift+P"_s));
        m_prompts->folderAnswers.enqueue({}); // cancelled: nothing happens
        action->trigger();
        QCOMPARE(m_prompts->folderCaptions.size(), 1);
        QVERIFY(m_prompts->messages.isEmpty());
        QVERIFY(packageLines().isEmpty());
        QCOMPARE(m_prompts->folderStarts, QStringList{package()});

        choosePackage(package()); // its error refuses the zip
        QCOMPARE(m_prompts->folderStarts.last(), package());
        const QString other = m_dir->filePath(u"other"_s);
        QVERIFY(WriteFileBytes(other + u"/files/x.php"_s, "<?php\n"));
        QVERIFY(WriteFileBytes(m_dir->filePath(u"forum/index.php"_s), "<?php\necho 1;\n"));
        m_prompts->folderAnswers << m_dir->filePath(u"forum"_s) << other;
        m_window->menus()->action(u"CheckAgainstSource")->trigger();
        m_prompts->folderAnswers.enqueue({});
        action->trigger();
        QCOMPARE(m_prompts->folderStarts.last(), other);
    }

    // An error refuses the zip; the findings are check --package's, in the
    // message as check prints them and on the UPLOAD step's entry, and they
    // follow the text as it is edited, until another document comes.
    void errorsRefuseTheZipAndShowOnTheSteps()
    {
        choosePackage(package());
        QCOMPARE(m_prompts->messages.size(), 1);
        const QStringList message = m_prompts->messages.first().split(u'|');
        QCOMPARE(message.value(1), u"1 error: the zip was not written."_s);
        const CliRun cli = RunCli({u"check"_s, u"readme.txt"_s}, {}, package());
        QCOMPARE(cli.status, 1);
        QCOMPARE(message.value(2), ErrorsFirst(QString::fromUtf8(cli.out)));
        QVERIFY(m_prompts->saveStarts.isEmpty()); // no zip asked for

        QCOMPARE(packageLines(),
                 (QStringList{u"1 error: \"files/helpr.php\" is not in the package; did you mean "
                              "\"files/helper.php\"? [package-missing-file]"_s,
                              u"1 warning: files/img/a.png is in the package, but no UPLOAD names "
                              "it [package-not-uploaded]"_s}));
        QVERIFY(tipOfStep(0).contains(u"package-missing-file"_s));
        QVERIFY(!StepList::stepEntry(*stepList(), 0)->icon(0).isNull());
        QVERIFY(!tipOfStep(1).contains(u"package-"_s));

        m_window->readme()->setText(QString::fromUtf8(kMended));
        m_window->reloadList();
        QCOMPARE(packageLines(), (QStringList{u"1 warning: files/img/a.png is in the package, but "
                                              "no UPLOAD names it [package-not-uploaded]"_s}));
        m_prompts->saveChangesAnswers.enqueue(quillmark::Prompts::SaveChangesAnswer::Discard);
        m_window->menus()->action(u"actionNew")->trigger();
        m_window->readme()->setText(QString::fromUtf8(kMended));
        m_window->reloadList();
        QVERIFY(packageLines().isEmpty());
    }

    // Many findings, the error among the last that check prints: the message
    // lists it first, and the real box stays within the screen, its whole
    // list in reach.
    void longListsStayOnScreenErrorsFirst()
    {
        for (int i = 0; i < 60; ++i)
            QVERIFY(WriteFileBytes(package() + u"/files/extra%1.php"_s.arg(i), "PNG"));
        choosePackage(package());
        QCOMPARE(m_prompts->messages.size(), 1);
        const QStringList message = m_prompts->messages.first().split(u'|');
        QCOMPARE(message.value(1), u"1 error: the zip was not written."_s);
        const QStringList lines = message.value(2).split(u'\n');
        QVERIFY2(lines.size() > 40, qPrintable(message.value(2)));
        QVERIFY2(lines.first().contains(u": error: "_s), qPrintable(lines.first()));
        const CliRun cli = RunCli({u"check"_s, u"readme.txt"_s}, {}, package());
        QVERIFY(!QString::fromUtf8(cli.out).startsWith(lines.first())); // check's order differs

        DialogPrompts real;
        QRect box;
        QRect screen;
        QString shown;
        QTimer::singleShot(0, this, [&] {
            auto *up = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!up)
                return;
            box = up->frameGeometry();
            screen = up->screen()->availableGeometry();
            shown = up->informativeText() + up->detailedText();
            up->button(QMessageBox::Ok)->click();
        });
        real.showMessage(m_window, message.value(0), message.value(1), message.value(2));
        QVERIFY(!box.isEmpty());
        QVERIFY2(box.height() <= screen.height(),
                 qPrintable(u"%1 px tall on %2 px"_s.arg(box.height()).arg(screen.height())));
        QCOMPARE(shown, message.value(2));
    }

    // No error: the zip is asked for beside the package's folder and written
    // as the CLI writes it, byte for byte; unzip -t reads it; nothing else is
    // left in its folder. Writing over an earlier zip replaces it.
    void writesTheZipTheCliWrites()
    {
        QVERIFY(WriteFileBytes(package() + u"/readme.txt"_s, kMended));
        QVERIFY(m_window->openFile(package() + u"/readme.txt"_s));
        const QString out = m_dir->filePath(u"out"_s);
        QVERIFY(QDir().mkpath(out));
        QVERIFY(WriteFileBytes(out + u"/demo.zip"_s, "an older zip"));
        choosePackage(package(), out + u"/demo.zip"_s);
        QCOMPARE(m_prompts->saveStarts, QStringList{m_dir->filePath(u"demo.zip"_s)});
        QCOMPARE(m_prompts->filters.last(), u"Zip archives (*.zip)"_s);
        QCOMPARE(m_prompts->messages.size(), 1);
        QVERIFY2(m_prompts->messages.first().startsWith(
                     u"Quillmark|Wrote \"%1\": 4 files.|readme.txt:8:1: warning:"_s.arg(
                         out + u"/demo.zip"_s)),
                 qPrintable(m_prompts->messages.first()));

        const CliRun cli = RunCli({u"package"_s, package(), u"-o"_s, out + u"/cli.zip"_s});
        QCOMPARE(cli.status, 0);
        QCOMPARE(ReadFileBytes(out + u"/demo.zip"_s), ReadFileBytes(out + u"/cli.zip"_s));
        QCOMPARE(FilesIn(out), (QStringList{u"cli.zip"_s, u"demo.zip"_s}));
        if (QStandardPaths::findExecutable(u"unzip"_s).isEmpty())
            QSKIP("unzip is not installed: scripts/install-deps.sh installs it");
        QVERIFY(UnzipTests(out + u"/demo.zip"_s));
    }

    // What stops the zip, each said in a message, with nothing written under
    // the chosen name (an earlier file there kept as it was) and nothing
    // left beside it.
    void refusals_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("detail");
        QTest::newRow("no such folder")
            << u"folder"_s << u"The package could not be read."_s << u"does not exist"_s;
        QTest::newRow("a name not UTF-8")
            << u"latin1"_s << u"The package could not be read."_s << u"whose name is not UTF-8"_s;
        QTest::newRow("the readme not saved")
            << u"modified"_s << u"The readme has changes not saved"_s << u"readme.txt:8:1"_s;
        QTest::newRow("a file gone before the write")
            << u"vanished"_s << u"The zip was not written."_s << u"No such file"_s;
        QTest::newRow("no folder for the zip")
            << u"nowhere"_s << u"The zip was not written."_s << u"Cannot write"_s;
    }
    void refusals()
    {
        QFETCH(QString, fault);
        QFETCH(QString, said);
        QFETCH(QString, detail);
        QVERIFY(WriteFileBytes(package() + u"/readme.txt"_s, kMended));
        QVERIFY(m_window->openFile(package() + u"/readme.txt"_s));
        const QString out = m_dir->filePath(u"out"_s);
        QVERIFY(WriteFileBytes(out + u"/demo.zip"_s, "an older zip"));
        QString folder = package();
        QString zip = out + u"/demo.zip"_s;
        QByteArray latin1;
        if (fault == u"folder")
            folder = m_dir->filePath(u"nothing"_s);
        if (fault == u"latin1") {
            latin1 = QFile::encodeName(package()) + "/files/caf\xe9.png";
            std::FILE *file = std::fopen(latin1.constData(), "wb");
            QVERIFY(file);
            std::fclose(file);
        }
        if (fault == u"modified")
            m_window->readme()->setText(m_window->readme()->text() + u"\r\n"_s);
        if (fault == u"vanished")
            m_prompts->whileSaveIsAsked = [this] {
                QFile::remove(package() + u"/files/helper.php"_s);
            };
        if (fault == u"nowhere")
            zip = m_dir->filePath(u"no/such/folder/demo.zip"_s);
        choosePackage(folder, zip);
        if (!latin1.isEmpty())
            QCOMPARE(::unlink(latin1.constData()), 0); // which QTemporaryDir could not reach
        QCOMPARE(m_prompts->messages.size(), 1);
        const QStringList message = m_prompts->messages.first().split(u'|');
        QVERIFY2(message.value(1).startsWith(said), qPrintable(message.value(1)));
        QVERIFY2(message.value(2).contains(detail), qPrintable(message.value(2)));
        QCOMPARE(ReadFileBytes(out + u"/demo.zip"_s), QByteArray("an older zip"));
        QCOMPARE(FilesIn(out), QStringList{u"demo.zip"_s});
        QVERIFY(!QFileInfo::exists(zip) || zip == out + u"/demo.zip"_s);
    }

    // Cancel while the zip is written: the work runs out unseen, and
    // nothing is left under the name or beside it.
    void cancelledWriteLeavesNothing()
    {
        QVERIFY(WriteFileBytes(package() + u"/readme.txt"_s, kMended));
        // Random bytes deflate slowly: enough to cancel while they do.
        QByteArray noise(48 * 1024 * 1024, Qt::Uninitialized);
        for (char &byte : noise)
            byte = char(std::rand());
        QVERIFY(WriteFileBytes(package() + u"/files/img/a.png"_s, noise));
        QVERIFY(m_window->openFile(package() + u"/readme.txt"_s));
        const QString out = m_dir->filePath(u"out"_s);
        QVERIFY(QDir().mkpath(out));
        bool cancelled = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            for (auto *progress : m_window->findChildren<QProgressDialog *>(u"WorkProgress"_s))
                if (progress->isVisible() && progress->labelText().startsWith(u"Writing")) {
                    cancelled = true;
                    progress->findChild<QPushButton *>()->click(); // its Cancel
                    poll.stop();
                }
        });
        poll.start(20);
        choosePackage(package(), out + u"/demo.zip"_s);
        poll.stop();
        QVERIFY(cancelled);
        QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->messages.join(u'\n')));
        // The worker removes its file once it is done.
        QTRY_VERIFY_WITH_TIMEOUT(FilesIn(out).isEmpty(), 60000);
        QTest::qWait(200);
        QVERIFY(FilesIn(out).isEmpty());
    }

    // The ten real packages, each opened from its readme: the window refuses
    // those the CLI refuses and writes the same zip as the CLI otherwise.
    void realPackagesAsTheCli_data()
    {
        QTest::addColumn<QString>("mod");
        QUILLMARK_REQUIRE_SHARED_DATA(u"mods"_s);
        const QDir mods(ModsDir());
        for (const QString &mod : mods.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            QTest::newRow(qPrintable(mod)) << mods.filePath(mod);
    }
    void realPackagesAsTheCli()
    {
        QFETCH(QString, mod);
        const QStringList readmes = PackageReadmes(ReadModPackage(mod).package);
        QVERIFY(!readmes.isEmpty());
        QVERIFY(m_window->openFile(mod + u'/' + readmes.first()));
        choosePackage(mod, m_dir->filePath(u"window.zip"_s));
        const CliRun cli = RunCli({u"package"_s, mod, u"-o"_s, m_dir->filePath(u"cli.zip"_s)});
        QCOMPARE(m_prompts->messages.size(), 1);
        const QStringList message = m_prompts->messages.first().split(u'|');
        QCOMPARE(message.value(2), ErrorsFirst(QString::fromUtf8(cli.out)));
        QCOMPARE(QFileInfo::exists(m_dir->filePath(u"window.zip"_s)), cli.status == 0);
        QCOMPARE(ReadFileBytes(m_dir->filePath(u"window.zip"_s)),
                 ReadFileBytes(m_dir->filePath(u"cli.zip"_s)));
    }
};

QTEST_MAIN(TestPackageCommands)
#include "tst_packagecommands.moc"
