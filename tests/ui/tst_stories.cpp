// Stories a user lives through in the main window, told with keys and clicks,
// each judged by the bytes on disk. On the offscreen platform the keys are
// Qt's synthetic events; under an X server (the tst_stories_xvfb test, run in
// Xvfb) they are real key presses and clicks sent through the X server with
// xdotool, as a user's keyboard sends them.

#include "document/stepmarker.h"
#include "editor/editorcontrol.h"
#include "support/scriptedprompts.h"
#include "support/windowfixture.h"
#include "ui/headerdialog.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace quillmark;

using Answer = Prompts::SaveChangesAnswer;

namespace {

// Two readmes as they are found in the wild: LF throughout, and CR LF
// without a line end at the end.
const QByteArray kLfReadme = "## Title: Lf\n#\n#---------[ 1. OPEN ]---\n#\nindex.php\n";
const QByteArray kCrLfReadme = "## Title: CrLf\r\n#\r\nlast line";

QByteArray Read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class TestStories : public QObject, public test::MainWindowFixture<>
{
    Q_OBJECT

private:
    QTemporaryDir *m_dir = nullptr;
    bool m_real = false; // keys and clicks through the X server
    bool m_sentinelSeen = false;

    QString path(const char *name) const { return m_dir->filePath(QString::fromLatin1(name)); }
    template <typename T> T *child(const char *name) const
    {
        return m_window->findChild<T *>(QString::fromLatin1(name));
    }

    // Sends the input, then Pause, which nothing in the window takes: once Pause
    // has arrived, everything sent before it has been handled.
    void xdotool(const QStringList &arguments)
    {
        m_sentinelSeen = false;
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), arguments), 0);
        // A command of its own: "type" takes every word after it as text.
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"),
                                   {QStringLiteral("key"), QStringLiteral("Pause")}),
                 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_sentinelSeen, 10000);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent *>(event)->key() == Qt::Key_Pause) {
            m_sentinelSeen = true;
            return true;
        }
        return false;
    }
    // A key with modifiers, as xdotool names it ("ctrl+z") and as Qt does.
    void key(QWidget *focus, const char *xName, Qt::Key qtKey,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier, int times = 1)
    {
        focus->setFocus(Qt::OtherFocusReason);
        if (m_real) {
            QStringList arguments{QStringLiteral("key"), QStringLiteral("--clearmodifiers")};
            for (int i = 0; i < times; ++i)
                arguments << QString::fromLatin1(xName);
            xdotool(arguments);
        } else {
            for (int i = 0; i < times; ++i)
                QTest::keyClick(focus, qtKey, modifiers);
        }
    }
    void type(QWidget *focus, const QString &text)
    {
        focus->setFocus(Qt::OtherFocusReason);
        if (m_real)
            xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), text});
        else
            QTest::keyClicks(focus, text);
    }
    void click(QWidget *button)
    {
        if (m_real) {
            const QPoint at = button->mapToGlobal(button->rect().center());
            xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                     QStringLiteral("click"), QStringLiteral("1")});
        } else {
            QTest::mouseClick(button, Qt::LeftButton);
        }
    }
    void click(const char *name) { click(child<QWidget>(name)); }
    EditorControl *readme() const { return m_window->readme(); }

    void open(const char *name)
    {
        m_prompts->openAnswers.enqueue(path(name));
        key(readme(), "ctrl+o", Qt::Key_O, Qt::ControlModifier);
    }
    void save() { key(readme(), "ctrl+s", Qt::Key_S, Qt::ControlModifier); }
    void undo(int times) { key(readme(), "ctrl+z", Qt::Key_Z, Qt::ControlModifier, times); }
    void startComposing(const char *type)
    {
        auto *options = child<QComboBox>("Options");
        options->setCurrentIndex(options->findText(QString::fromLatin1(type)));
        click("Command1");
    }
    void typeAtTop(const QString &text)
    {
        key(readme(), "ctrl+Home", Qt::Key_Home, Qt::ControlModifier);
        type(readme(), text);
    }
    void typeAtEnd(const QString &text)
    {
        key(readme(), "ctrl+End", Qt::Key_End, Qt::ControlModifier);
        type(readme(), text);
    }
    // Create Headers, a title typed in the dialog, Generate.
    void generateTitle(const QString &title)
    {
        click("Open_Header");
        HeaderDialog *dialog = m_window->headerDialog();
        QVERIFY(dialog);
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        auto *box = dialog->findChild<QLineEdit *>(QStringLiteral("Title"));
        box->selectAll();
        type(box, title);
        QCOMPARE(box->text(), title);
        click(dialog->findChild<QPushButton *>(QStringLiteral("Command1")));
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }

    void write(const char *name, const QByteArray &bytes)
    {
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }

private slots:
    void initTestCase()
    {
        m_real = QGuiApplication::platformName() == QLatin1String("xcb");
        if (m_real && QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("Real key events need xdotool (scripts/install-deps.sh installs it).");
        qApp->installEventFilter(this);
    }
    void init()
    {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
        write("lf.txt", kLfReadme);
        write("crlf.txt", kCrLfReadme);
        QVERIFY(openWindow());
    }
    void cleanup()
    {
        closeWindow();
        delete m_dir;
    }

    // Undo stops at the text as opened, which is clean again: ten undos and
    // a save give the file back byte for byte.
    void typeThenUndoTenTimes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("LF") << QStringLiteral("lf.txt");
        QTest::newRow("CR LF, no final line end") << QStringLiteral("crlf.txt");
    }
    void typeThenUndoTenTimes()
    {
        QFETCH(QString, file);
        const QByteArray original = Read(m_dir->filePath(file));
        open(qPrintable(file));
        typeAtEnd(QStringLiteral(" more"));
        typeAtTop(QStringLiteral("x"));
        QVERIFY(m_window->isWindowModified());
        undo(10);
        QCOMPARE(readme()->toPlainText().isEmpty(), false);
        QVERIFY(!m_window->isWindowModified());
        save();
        QCOMPARE(Read(m_dir->filePath(file)), original);
    }

    // Undo after Open never brings back the other file's text under this name.
    void openOverAnotherThenUndo()
    {
        open("lf.txt");
        typeAtEnd(QStringLiteral("edit"));
        m_prompts->saveChangesAnswers.enqueue(Answer::Discard);
        open("crlf.txt");
        QCOMPARE(m_prompts->saveChangesNames, QStringList{QStringLiteral("lf.txt")});
        undo(3);
        QVERIFY(!m_window->isWindowModified());
        save();
        QCOMPARE(Read(path("crlf.txt")), kCrLfReadme);
        QCOMPARE(Read(path("lf.txt")), kLfReadme);
    }

    // What is typed into the document while a step is composed stays, with
    // Cancel and with Add; Cancel takes out only the marker Insert appended.
    void typeWhileComposing_data()
    {
        QTest::addColumn<bool>("add");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Add") << true;
    }
    void typeWhileComposing()
    {
        QFETCH(bool, add);
        open("lf.txt");
        startComposing("OPEN");
        type(m_window->newField(), QStringLiteral("body"));
        typeAtTop(QStringLiteral("top "));
        click(add ? "AddButton" : "CancelButton");
        QVERIFY(!child<QWidget>("CancelButton")->isVisible());
        QVERIFY(m_window->isWindowModified());
        save();
        const QByteArray step = "\n#\n" + FormatStepMarker(2, "OPEN", {}).toLatin1() + "\n#\n";
        QCOMPARE(Read(path("lf.txt")), "top " + kLfReadme + (add ? step + "\nbody\n" : ""));
    }

    // Insert waits for Add or Cancel: no second marker, and Cancel leaves the
    // document as it was, clean.
    void insertTwice()
    {
        open("crlf.txt");
        startComposing("RUN");
        const QString composed = readme()->text();
        startComposing("FIND");
        QCOMPARE(readme()->text(), composed);
        key(readme(), "ctrl+i", Qt::Key_I, Qt::ControlModifier); // the menu's Insert
        QCOMPARE(readme()->text(), composed);
        QVERIFY(m_prompts->asked.isEmpty()); // FIND's line prompt never came
        click("CancelButton");
        QCOMPARE(readme()->text(), QString::fromLatin1(kCrLfReadme));
        QVERIFY(!m_window->isWindowModified());
        save();
        QCOMPARE(Read(path("crlf.txt")), kCrLfReadme);
    }

    // Generate or Re-Number while a step is composed works on top of it:
    // Cancel then leaves what the command alone would have made.
    void commandWhileComposing_data()
    {
        QTest::addColumn<bool>("generate"); // else Re-Number
        QTest::newRow("Generate") << true;
        QTest::newRow("Re-Number") << false;
    }
    void commandWhileComposing()
    {
        QFETCH(bool, generate);
        const QByteArray misnumbered = kLfReadme + "#---------[ 5. SAVE/UPLOAD ]---\n";
        const auto command = [&] {
            if (generate)
                generateTitle(QStringLiteral("Alone"));
            else
                click("Command2");
        };
        write("lf.txt", misnumbered);
        open("lf.txt");
        command();
        save();
        const QByteArray alone = Read(path("lf.txt"));
        QVERIFY(alone != misnumbered);

        write("lf.txt", misnumbered);
        open("lf.txt");
        startComposing("OPEN");
        command();
        click("CancelButton");
        save();
        QCOMPARE(Read(path("lf.txt")), alone);
    }

    // New gives an untitled document through the question; its Save asks for
    // a name and leaves the file that was open as it was.
    void newAfterOpen()
    {
        open("lf.txt");
        typeAtEnd(QStringLiteral("unsaved"));
        m_prompts->saveChangesAnswers.enqueue(Answer::Cancel);
        key(readme(), "ctrl+n", Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(m_window->filePath(), path("lf.txt")); // cancelled: nothing changed
        QVERIFY(readme()->text().endsWith(QStringLiteral("unsaved")));

        m_prompts->saveChangesAnswers.enqueue(Answer::Discard);
        key(readme(), "ctrl+n", Qt::Key_N, Qt::ControlModifier);
        QVERIFY(m_window->filePath().isEmpty());
        QVERIFY(readme()->text().isEmpty());
        QVERIFY(!m_window->isWindowModified());
        undo(2);
        QVERIFY(readme()->text().isEmpty());
        type(readme(), QStringLiteral("fresh"));
        m_prompts->saveAnswers.enqueue(path("new.txt"));
        save();
        QCOMPARE(m_prompts->saveStarts, QStringList{QString()});
        QCOMPARE(Read(path("new.txt")), QByteArray("fresh\r\n"));
        QCOMPARE(Read(path("lf.txt")), kLfReadme);
    }
};

QTEST_MAIN(TestStories)
#include "tst_stories.moc"
