// The window driven through a real X server (Xvfb) with real X input
// (xdotool): the keys and clicks arrive as a user's do, through the window
// system, its focus and its shortcut handling. Run by ctest under xvfb-run
// at 1x and 2x; skipped where there is no X server or no xdotool.

#include "editor/editorcontrol.h"
#include "support/findcontrol.h"
#include "support/scriptedprompts.h"
#include "support/windowfixture.h"
#include "ui/editorzoom.h"
#include "ui/findbar.h"
#include "ui/mainwindow.h"
#include "ui/recentfiles.h"
#include "ui/windowmenus.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

using namespace quillmark;

namespace {

// Runs xdotool with the arguments; the X server delivers what it sends.
bool Xdo(const QStringList &arguments)
{
    // A true result says that xdotool ran and exited with 0 within ten seconds, not that the
    // window has handled the input. The tests therefore wait for the effect with the QTRY macros.
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    return p.waitForFinished(10000) && p.exitCode() == 0;
}

bool Key(const QString &keys)
{
    // The keys are named in xdotool's own syntax, as "ctrl+h". Clearing the modifiers keeps one
    // still held down from joining the combination.
    return Xdo({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

bool Type(const QString &text)
{
    // At 20 ms a character, a text of some 500 characters would use up the ten seconds Xdo()
    // allows.
    return Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

// A click in the middle of the widget, in the screen's own pixels.
bool Click(QWidget *w)
{
    // mapToGlobal() answers in Qt's logical pixels while xdotool counts device pixels: at 2x, a
    // centre at (150, 40) is clicked at (300, 80).
    const QPoint at = w->mapToGlobal(w->rect().center()) * w->devicePixelRatio();
    return Xdo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                QStringLiteral("click"), QStringLiteral("1")});
}

// Takes a rectangle in the widget's own coordinates, for targets that are no widgets themselves,
// such as a menu's entries.
bool ClickAt(QWidget *w, const QRect &r)
{
    const QPoint at = w->mapToGlobal(r.center()) * w->devicePixelRatio();
    return Xdo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                QStringLiteral("click"), QStringLiteral("1")});
}

} // namespace

// Each test gets a new window and new prompts from init(). The temporary directory is shared by
// them all, so init() removes the settings file that the test before may have left there.
class TestRealInput : public QObject
{
    Q_OBJECT

private:
    // The window is built on a reference to these prompts, so they are made before it and deleted
    // after it.
    ScriptedPrompts *m_prompts = nullptr;
    MainWindow *m_window = nullptr;
    QTemporaryDir m_dir;

    // Searches the current window at each call. A pointer it returned is dead once that window is
    // deleted, as in the restart test.
    template <typename T = QWidget> T *child(const char *name)
    {
        return test::FindControl<T>(m_window, name);
    }
    QString settingsPath() const { return m_dir.filePath(QStringLiteral("settings.ini")); }
    // Also called in the middle of a test to stand for a second run: it leaves the settings file
    // alone, so the new window finds what the last one stored.
    void start()
    {
        m_window = new MainWindow(*m_prompts);
        m_window->useSettings(new QSettings(settingsPath(), QSettings::IniFormat));
        // The X server sends keys to the focused window, so nothing may be typed before this one
        // is active.
        QVERIFY(test::ShowWindow(*m_window, test::WindowState::Active));
        // Several tests send their first key without a click and count on the editor having the
        // focus.
        QTRY_COMPARE(QApplication::focusWidget(), m_window->readme());
    }

private slots:
    void initTestCase()
    {
        // A skip here, in initTestCase(), skips every test of the class.
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("needs an X server (run under xvfb-run with QT_QPA_PLATFORM=xcb)");
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("needs xdotool");
    }
    void init()
    {
        QFile::remove(settingsPath());
        m_prompts = new ScriptedPrompts;
        start();
    }
    void cleanup()
    {
        delete m_window;
        m_window = nullptr;
        delete m_prompts;
    }

    // The window fits the screen, whatever the scale, and grows as the
    // window system resizes it: the editor takes the room.
    void onScreenAndResizes()
    {
        // Both rectangles are in logical pixels, so at 2x the same X screen offers half the width
        // and height. The frame geometry counts the window's decorations too.
        const QRect free = m_window->screen()->availableGeometry();
        QVERIFY2(free.contains(m_window->frameGeometry()),
                 qPrintable(QStringLiteral("%1 beyond %2")
                                .arg(QDebug::toString(m_window->frameGeometry()),
                                     QDebug::toString(free))));
        for (const char *name : {"Frame1", "Frame2", "Frame3", "Command1", "Options"}) {
            const QRect onScreen(child(name)->mapToGlobal(QPoint(0, 0)), child(name)->size());
            QVERIFY2(free.contains(onScreen), name);
        }
        const QSize editor = m_window->readme()->size();
        const QSize window = m_window->size();
        const qreal ratio = m_window->devicePixelRatio();
        // xdotool takes the X window's id and a size in device pixels, so the growth is added
        // before scaling: at 2x, a width of 800 is asked to become (800 + 100) * 2 = 1800.
        QVERIFY(Xdo({QStringLiteral("windowsize"), QString::number(m_window->winId()),
                     QString::number(int((window.width() + 100) * ratio)),
                     QString::number(int((window.height() + 60) * ratio))}));
        QTRY_COMPARE(m_window->size(), window + QSize(100, 60));
        // The editor gains exactly what the window gained, so no other control took a share in
        // either direction.
        QTRY_COMPARE(m_window->readme()->size(), editor + QSize(100, 60));
        QVERIFY(m_window->clientArea()->rect().contains(child("Frame3")->geometry()));
    }

    void findAndReplaceWithARegularExpression()
    {
        m_window->readme()->setText(QStringLiteral("id = 1;\r\nuser_id = 2;\r\nid2 = 3;"));
        m_window->readme()->setFocus();
        QVERIFY(Key(QStringLiteral("ctrl+h")));
        QTRY_VERIFY(m_window->findBar()->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), child("FindText"));
        // The box is ticked before the pattern is typed, and the click after it puts the focus
        // back in the find field.
        QVERIFY(Click(child("RegularExpression")));
        QTRY_VERIFY(child<QCheckBox>("RegularExpression")->isChecked());
        QVERIFY(Click(child("FindText")));
        QVERIFY(Type(QStringLiteral("^(\\w+) =")));
        // The first match is selected by typing alone, with no Enter and no button.
        QTRY_COMPARE(m_window->readme()->textCursor().selectedText(), QStringLiteral("id ="));
        QVERIFY(Click(child("ReplaceText")));
        // The field receives $\1 =, where the dollar is plain text and \1 the captured word:
        // "user_id =" becomes "$user_id =".
        QVERIFY(Type(QStringLiteral("$\\1 =")));
        QVERIFY(Click(child("ReplaceAll")));
        QTRY_COMPARE(m_window->readme()->text(),
                     QStringLiteral("$id = 1;\r\n$user_id = 2;\r\n$id2 = 3;"));
        // Closing the bar must hand the focus back to the editor, or the undo key below would not
        // reach it.
        QVERIFY(Key(QStringLiteral("Escape")));
        QTRY_VERIFY(!m_window->findBar()->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), m_window->readme());
        QVERIFY(Key(QStringLiteral("ctrl+z"))); // one step takes it all back
        QTRY_COMPARE(m_window->readme()->text(),
                     QStringLiteral("id = 1;\r\nuser_id = 2;\r\nid2 = 3;"));
    }

    void goToLine()
    {
        QString text;
        for (int i = 1; i <= 300; ++i)
            text += QStringLiteral("line %1\r\n").arg(i);
        m_window->readme()->setText(text);
        // Queued before the key is sent, because the answer is taken while the shortcut is being
        // handled. Line and column count from 1, so "250:3" is block 249, position 2.
        m_prompts->lineAnswers.enqueue(QStringLiteral("250:3"));
        QVERIFY(Key(QStringLiteral("ctrl+g")));
        QTRY_COMPARE(m_window->readme()->textCursor().blockNumber(), 249);
        QCOMPARE(m_window->readme()->textCursor().positionInBlock(), 2);
        // In view: the line is shown.
        const QRect caret = m_window->readme()->cursorRect();
        QVERIFY(m_window->readme()->viewport()->rect().contains(caret));
    }

    void zoomKeys()
    {
        const int start = m_window->readme()->font().pointSize();
        QVERIFY(Key(QStringLiteral("ctrl+plus")));
        QTRY_COMPARE(m_window->readme()->font().pointSize(), start + 1);
        // The equals key zooms in as plus does, so a size of 10 goes 11, 12, 11 and back to 10
        // through this test.
        QVERIFY(Key(QStringLiteral("ctrl+equal")));
        QTRY_COMPARE(m_window->readme()->font().pointSize(), start + 2);
        QVERIFY(Key(QStringLiteral("ctrl+minus")));
        QTRY_COMPARE(m_window->readme()->font().pointSize(), start + 1);
        QVERIFY(Key(QStringLiteral("ctrl+0")));
        QTRY_COMPARE(m_window->readme()->font().pointSize(), start);
        QVERIFY(m_window->readme()->text().isEmpty()); // no key reached the text
    }

    // Opened in one run, the file is in Open Recent in the next, and opens
    // from there with the keyboard.
    void recentFilesAcrossRestarts()
    {
        const QString path = m_dir.filePath(QStringLiteral("quote.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("## Mod title: Quick Quote\r\n");
        f.close();
        QVERIFY(m_window->openFile(path));
        QVERIFY(m_window->close());
        delete m_window;
        // Should a check fail before start() has made the next window, cleanup() then deletes a
        // null pointer and not the old window again.
        m_window = nullptr;

        start();
        // The new window starts empty, so the text compared at the end can only have come through
        // the menu.
        QVERIFY(m_window->readme()->text().isEmpty());
        // Each menu must be on screen before the next key is sent, as that key is meant for the
        // menu just opened.
        QVERIFY(Key(QStringLiteral("alt+f")));
        QTRY_VERIFY(child<QMenu>("menuFile")->isVisible());
        QVERIFY(Key(QStringLiteral("r")));
        QTRY_VERIFY(child<QMenu>("menuOpenRecent")->isVisible());
        QVERIFY(Key(QStringLiteral("1")));
        QTRY_COMPARE(m_window->filePath(), path);
        QCOMPARE(m_window->readme()->text(), QStringLiteral("## Mod title: Quick Quote\r\n"));
    }

    // Every entry of every menu, clicked with the mouse as a user clicks it.
    void everyMenuItem()
    {
        QMenuBar *bar = m_window->menuBar();
        QStringList clicked;
        for (QAction *top : bar->actions()) {
            QMenu *menu = top->menu();
            for (QAction *action : menu->actions()) {
                // Quit would close the window the loop still needs, so it waits until the end.
                // Whether an entry is enabled is asked at its turn, after the earlier clicks have
                // had their effect.
                if (action->isSeparator() || action->menu() || !action->isEnabled() ||
                    action->objectName() == u"actionQuit")
                    continue;
                QSignalSpy triggered(action, &QAction::triggered);
                QVERIFY(ClickAt(bar, bar->actionGeometry(top)));
                QTRY_VERIFY(menu->isVisible());
                QVERIFY(ClickAt(menu, menu->actionGeometry(action)));
                QTRY_COMPARE(triggered.size(), 1);
                QTRY_VERIFY(!menu->isVisible());
                clicked << action->objectName();
                // Back to a plain window: no bar, no dialog, the document focused.
                m_window->findBar()->close();
                // Entries may open windows of their own, which would cover the menus or keep the
                // focus from the next click.
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (w != m_window && w->isVisible() && !qobject_cast<QMenu *>(w))
                        w->close();
                m_window->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(m_window));
            }
        }
        // Guards against a loop that passes because it found little to click; on failure the
        // message lists the entries reached.
        QVERIFY2(clicked.size() >= 30, qPrintable(clicked.join(u' ')));
        // Quit last: the window closes (the entries above changed the document).
        m_prompts->saveChangesAnswers.enqueue(Prompts::SaveChangesAnswer::Discard);
        QAction *quit = m_window->menus()->action(u"actionQuit");
        QVERIFY(ClickAt(bar, bar->actionGeometry(child<QMenu>("menuFile")->menuAction())));
        QTRY_VERIFY(child<QMenu>("menuFile")->isVisible());
        QVERIFY(ClickAt(child<QMenu>("menuFile"), child<QMenu>("menuFile")->actionGeometry(quit)));
        QTRY_VERIFY(!m_window->isVisible());
    }
};

QTEST_MAIN(TestRealInput)
#include "tst_realinput.moc"
