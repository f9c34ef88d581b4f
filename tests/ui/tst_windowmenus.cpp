// The main window's menu bar and shortcuts, and how its controls follow a
// resize: every command once through its menu entry and once through its
// shortcut, with what it does checked.

#include "editor/editorcontrol.h"
#include "support/findcontrol.h"
#include "support/scriptedprompts.h"
#include "support/windowfixture.h"
#include "ui/editorzoom.h"
#include "ui/findbar.h"
#include "ui/headerdialog.h"
#include "ui/mainwindow.h"
#include "ui/recentfiles.h"
#include "ui/steplist.h"
#include "ui/windowmenus.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

using namespace quillmark;

namespace {

// The markers are numbered 3 and 7 on purpose: no renumbering could leave them as they are, so the
// Re-Number case can tell 1 and 2 from the input. Other tests rely on there being exactly two
// steps.
const QString kTwoSteps = QStringLiteral("#\r\n#---------[ 3. OPEN ]---\r\n#\r\n\r\na.php\r\n\r\n"
                                         "#\r\n#---------[ 7. FIND ]---\r\n#\r\n\r\nx\r\n");

} // namespace

// Drives one main window per test, with m_prompts answering the questions the window would put to
// a user. The bulk of the coverage is a table: cases() maps an action's name to what must be set
// up before it and what must hold after it, command_data() turns each key into a menu row and a
// shortcut row, and command() runs one row. The remaining slots test what needs several steps,
// such as resizing or a second window on the same settings.
class TestWindowMenus : public QObject, public test::MainWindowFixture<>
{
    Q_OBJECT

private:
    // The default type is enough where only geometry, visibility or focus is looked at; callers
    // name the real class when they need its own members.
    template <typename T = QWidget> T *child(const char *name)
    {
        return test::FindControl<T>(m_window, name);
    }
    // Composing is read off the screen, not from a flag: the field for the new step shows only in
    // that state. isVisible() is also false while the window itself is hidden, so the window has
    // to be shown first.
    bool composing() { return child("NewField")->isVisible(); }
    // Leaves the window with an UPLOAD step begun and neither added nor cancelled. The type is
    // chosen by its text, so the order of the entries in the box does not matter.
    void startComposing()
    {
        auto *options = child<QComboBox>("Options");
        options->setCurrentIndex(options->findText(QStringLiteral("UPLOAD")));
        child<QPushButton>("Command1")->click();
    }

    // Opens the entry's menu from the menu bar and clicks the entry.
    void clickMenuEntry(QAction *action)
    {
        // Only entries that sit directly in a top-level menu are found; an entry inside a submenu
        // would leave menu null and fail the check below with the action's name.
        QMenu *menu = nullptr;
        for (QAction *top : m_window->menuBar()->actions()) {
            if (top->menu() && top->menu()->actions().contains(action))
                menu = top->menu();
        }
        QVERIFY2(menu, qPrintable(action->objectName()));
        QMenuBar *bar = m_window->menuBar();
        // actionGeometry() is in the coordinates of the widget that shows the action, so the title
        // is clicked on the bar and the entry on the menu.
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(menu->menuAction()).center());
        QTRY_VERIFY(menu->isVisible());
        // A click on a disabled entry does nothing, which would surface later as a puzzling
        // failure in the case's own check; here it fails at the cause.
        QVERIFY(action->isEnabled());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        QTRY_VERIFY(!menu->isVisible());
    }
    void pressShortcut(const QKeySequence &keys)
    {
        // The keys go to whatever holds the focus, as a user's would, so a shortcut that works
        // only from some other widget fails here. Cases that depend on the focus must set it in
        // their before step.
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTest::keySequence(focus, keys);
    }

    // What each command needs before it runs and shows after.
    struct Case
    {
        // May be empty, written {} in the table, when the freshly opened window is already the
        // right starting point; command() tests for that.
        std::function<void(TestWindowMenus &)> before;
        // Must be set: command() calls it without a test, and calling an empty std::function
        // throws.
        std::function<void(TestWindowMenus &)> after;
    };
    // Static because command_data() needs the keys before any case runs. The table is built anew
    // on each call, and as a QHash it promises no order, so no row may count on another having run
    // before it.
    static QHash<QString, Case> cases();

private slots:
    // Qt Test calls init() and cleanup() around each data row too, so text, zoom or an open find
    // bar from one row never reaches the next.
    void init() { QVERIFY(openWindow()); }
    void cleanup() { closeWindow(); }

    void focusIsInTheDocumentAtStart()
    {
        // No click or setFocus() comes first: opening the window alone must put the caret in the
        // document. The typed text then proves that keys really arrive there.
        QCOMPARE(QApplication::focusWidget(), m_window->readme());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("typed"));
        QCOMPARE(m_window->readme()->text(), QStringLiteral("typed"));
    }

    // Every entry has a shortcut, shown in its menu, and no two share one.
    void everyEntryHasItsOwnShortcut()
    {
        // One set serves all actions and also takes their alternative shortcuts, so a second key
        // of one entry cannot collide with the first key of another.
        QSet<QString> seen;
        for (QAction *action : m_window->menus()->actions()) {
            QVERIFY2(!action->shortcut().isEmpty(), qPrintable(action->objectName()));
            for (const QKeySequence &keys : action->shortcuts()) {
                const QString k = keys.toString();
                QVERIFY2(!seen.contains(k), qPrintable(k));
                seen.insert(k);
            }
        }
        // Titles are compared with their mnemonic ampersands. The check is for presence only: a
        // further menu or another order passes.
        const QStringList menus = {"&File", "&Edit", "&Steps", "&Check", "&View", "&Help"};
        QStringList shown;
        for (QAction *top : m_window->menuBar()->actions())
            shown << top->text();
        for (const QString &title : menus)
            QVERIFY2(shown.contains(title), qPrintable(title));
    }

    void command_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("throughMenu");
        const QStringList names = cases().keys();
        // A key such as actionNew gives the rows "actionNew, menu" and "actionNew, shortcut". A
        // command added to cases() is therefore tested both ways without a change here.
        for (const QString &name : names) {
            QTest::addRow("%s, menu", qPrintable(name)) << name << true;
            QTest::addRow("%s, shortcut", qPrintable(name)) << name << false;
        }
    }
    void command()
    {
        QFETCH(QString, name);
        QFETCH(bool, throughMenu);
        QAction *action = m_window->menus()->action(name);
        QVERIFY(action);
        const Case c = cases().value(name);
        // The helper lambdas reach the private members through the test object, which is passed in
        // because cases() is static.
        if (c.before)
            c.before(*this);
        // A failed QVERIFY or QCOMPARE returns only from the function it stands in, here a lambda
        // or helper. Without this test the row would run on from a broken setup and report errors
        // that only follow from the first.
        if (QTest::currentTestFailed())
            return;
        if (throughMenu)
            clickMenuEntry(action);
        else
            pressShortcut(action->shortcut());
        if (QTest::currentTestFailed())
            return;
        c.after(*this);
    }

    void addAndCancelOnlyWhileComposing()
    {
        // The text is there to be damaged: Escape must leave "top" alone when nothing is composed,
        // and later must take out just what composing put in.
        m_window->readme()->setText(QStringLiteral("top"));
        QVERIFY(!m_window->menus()->action(u"actionCancel")->isEnabled());
        QTest::keyClick(m_window->readme(), Qt::Key_Escape);
        QCOMPARE(m_window->readme()->text(), QStringLiteral("top"));
        startComposing();
        QVERIFY(m_window->menus()->action(u"actionCancel")->isEnabled());
        // Sent to the new step's field rather than the document, since the shortcut has to work
        // from where the user is typing the step.
        QTest::keyClick(m_window->newField(), Qt::Key_Escape);
        QVERIFY(!composing());
        QCOMPARE(m_window->readme()->text(), QStringLiteral("top"));
    }

    void keysOpenTheStepListMenu_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
        QTest::newRow("Menu") << int(Qt::Key_Menu) << int(Qt::NoModifier);
    }
    void keysOpenTheStepListMenu()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        m_window->readme()->setText(kTwoSteps);
        // The step list is filled from the text before the key is pressed, so that the menu is
        // asked for on a list that has steps.
        child<QPushButton>("Command3")->click();
        auto *list = child<QTreeWidget>("TreeList");
        list->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), list);
        // The menu lives only while it is open: read it then.
        QStringList entries;
        // Queued before the key is sent: should the menu run its own event loop, keyClick()
        // returns only once the menu is closed, so the code that reads and closes it has to run
        // from inside that loop. If no popup is open when the timer fires, entries stays empty and
        // the wait below fails.
        QTimer::singleShot(0, [&entries] {
            if (auto *shown = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                // Object names are collected, not texts, so a reworded entry does not break the
                // test.
                for (QAction *a : shown->actions())
                    entries << a->objectName();
                shown->close();
            }
        });
        QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(!entries.isEmpty());
        QVERIFY(entries.contains(QStringLiteral("CheckAgainstSource")));
    }

    // Larger than designed: the editor takes the room, the step list grows
    // down, the controls below the editor follow the bottom edge; back at the
    // designed size every control is where it was.
    void resizeGivesTheRoomToTheEditor_data()
    {
        QTest::addColumn<bool>("composing");
        QTest::newRow("idle") << false;
        QTest::newRow("composing") << true;
    }
    void resizeGivesTheRoomToTheEditor()
    {
        QFETCH(bool, composing);
        if (composing)
            startComposing();
        // Taken after startComposing(), so the composing row is measured against its own layout.
        // The names serve as keys to find each control again at the end.
        QHash<QString, QRect> designed;
        // Direct children only: their geometry is in the client area's coordinates, while a nested
        // widget's is relative to its own parent and would not show the move.
        for (QWidget *w :
             m_window->clientArea()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            designed.insert(w->objectName(), w->geometry());
        const QSize start = m_window->size();
        m_window->resize(start + QSize(300, 200));
        // The designed client area is 645 by 536, so 300 more across and 200 more down give 945 by
        // 736. Waiting for it matters because a window system may apply a resize later.
        QTRY_COMPARE(m_window->clientArea()->size(), QSize(945, 736));

        const auto now = [this](const char *name) {
            return child(name)->geometry();
        };
        // adjusted(0, 0, 300, 200) moves only the right and bottom edges: the top left corner
        // stays and the editor takes all the new room. The step list below gets the height but
        // keeps its width.
        QCOMPARE(now("readme"), designed["readme"].adjusted(0, 0, 300, 200));
        QCOMPARE(now("TreeList"), designed["TreeList"].adjusted(0, 0, 0, 200));
        // translated() keeps the size, so these controls must move down by 200 and neither widen
        // nor shift sideways.
        for (const char *name :
             {"Frame1", "Frame2", "Frame3", "Command1", "Options", "AddButton", "CancelButton"})
            QCOMPARE(now(name), designed[name].translated(0, 200));
        // These move down with the others and also stretch: a field 200 wide would become 500
        // wide, 200 lower.
        for (const char *name : {"NewField", "NewType", "Line1", "Line2", "Line3"})
            QCOMPARE(now(name), designed[name].translated(0, 200).adjusted(0, 0, 300, 0));
        // Nothing reaches beyond the client area.
        for (QWidget *w :
             m_window->clientArea()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            QVERIFY2(m_window->clientArea()->rect().contains(w->geometry()),
                     qPrintable(w->objectName()));

        m_window->resize(start);
        QTRY_COMPARE(m_window->clientArea()->size(), QSize(645, 536));
        // Compared exactly, so a layout that worked from the last size instead of the designed one
        // and drifted by a pixel would be caught.
        for (auto it = designed.cbegin(); it != designed.cend(); ++it)
            QCOMPARE(m_window->clientArea()->findChild<QWidget *>(it.key())->geometry(),
                     it.value());
    }

    // The smallest window keeps every control inside and the editor usable.
    void smallestWindowKeepsEverythingInside()
    {
        // Composing shows additional controls below the editor, so the smallest window is tested
        // with them in place.
        startComposing();
        // Far less than the window can accept; the result should be the limit itself, which is the
        // larger of the size hint and the set minimum, taken for width and height separately.
        m_window->resize(100, 100);
        QTRY_COMPARE(m_window->size(),
                     m_window->minimumSizeHint().expandedTo(m_window->minimumSize()));
        // 536 is the designed height: the window must be able to shrink below it, or the checks
        // that follow would only be testing the normal layout.
        QVERIFY(m_window->clientArea()->height() < 536);
        for (QWidget *w : m_window->clientArea()->findChildren<QWidget *>(
                 QString(), Qt::FindDirectChildrenOnly)) {
            // Hidden controls are left out, as where they lie has no effect on the user.
            if (w->isVisible())
                QVERIFY2(m_window->clientArea()->rect().contains(w->geometry()),
                         qPrintable(w->objectName()));
        }
        QVERIFY(m_window->readme()->height() >= 60);
        // QRect::bottom() is the last row inside the rectangle, so a field that starts on the very
        // next row passes and an overlap of one row fails.
        QVERIFY(child("NewField")->geometry().top() > m_window->readme()->geometry().bottom());
    }

    // The recent files and the window's size outlive the window; a recent
    // file opens from the menu, and one that is gone leaves the list.
    void settingsOutliveTheWindow()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("settings.ini"));
        // The ampersand in the name is deliberate: in a menu text a single one marks a mnemonic
        // and would vanish from the path shown.
        const QString a = dir.filePath(QStringLiteral("a&b.txt"));
        const QString b = dir.filePath(QStringLiteral("b.txt"));
        for (const QString &path : {a, b}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Each file's content names the file, so the text in the editor later tells which one
            // was opened.
            f.write("text of " + QFileInfo(path).fileName().toUtf8());
        }
        m_window->useSettings(new QSettings(ini, QSettings::IniFormat));
        QVERIFY(m_window->openFile(a));
        QVERIFY(m_window->openFile(b));
        m_window->resize(m_window->size() + QSize(120, 80));
        // Read back rather than computed, so the comparison after the restart is with the size the
        // window really took.
        const QSize size = m_window->size();
        QVERIFY(m_window->close());
        delete m_window;

        // The first window is gone, and the ini file is what links it to this one. The fixture's
        // own pointer is reused, so that cleanup() deals with the second window and not a deleted
        // one.
        m_window = new MainWindow(*m_prompts);
        m_window->useSettings(new QSettings(ini, QSettings::IniFormat));
        m_window->show();
        QCOMPARE(m_window->size(), size);
        auto *menu = child<QMenu>("menuOpenRecent");
        QStringList shown;
        for (QAction *action : menu->actions())
            shown << action->text();
        // The file opened last comes first, so b is entry 1 and a is entry 2, with its ampersand
        // doubled. Only the first two entries are compared because the menu may hold others after
        // the files.
        QCOMPARE(shown.mid(0, 2), (QStringList{"&1 " + b, "&2 " + QString(a).replace("&", "&&")}));
        // Opening a moves it to the top and b to second place, which is why the same action name
        // stands for b further down.
        child<QAction>("recentFile2")->trigger();
        QCOMPARE(m_window->readme()->text(), QStringLiteral("text of a&b.txt"));

        QVERIFY(QFile::remove(b));
        child<QAction>("recentFile2")->trigger(); // b is now second
        // The deleted file gives one message and loses its place, which leaves a as the only file
        // in the list.
        QCOMPARE(m_prompts->messages.size(), 1);
        QCOMPARE(m_window->recentFiles()->files().size(), 1);
    }

    // The folder a document was checked against is where the folder dialog
    // starts for it the next time, also after a restart; not for another file.
    void foldersAreRememberedPerDocument()
    {
        // Notes the folder each dialog would start in, then lets askFolder() supply the answer.
        struct StartsRecorded : ScriptedPrompts
        {
            QStringList starts;
            QString askFolderFrom(QWidget *parent, const QString &caption,
                                  const QString &start) override
            {
                starts.append(start);
                return askFolder(parent, caption);
            }
        };
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("settings.ini"));
        const QString forum = dir.filePath(QStringLiteral("forum"));
        QVERIFY(QDir().mkpath(forum));
        QFile php(forum + QStringLiteral("/index.php"));
        QVERIFY(php.open(QIODevice::WriteOnly));
        php.write("<?php\n");
        php.close();
        const QString a = dir.filePath(QStringLiteral("a.txt"));
        const QString b = dir.filePath(QStringLiteral("b.txt"));
        for (const QString &path : {a, b}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(kTwoSteps.toUtf8());
        }
        // Plays one session: a new window on the same ini file opens the document, checks it and
        // is destroyed on return, so only the settings can carry the folder to the next call. The
        // prompts are declared first and so outlive the window built on them.
        const auto run = [&](const QString &document) {
            StartsRecorded prompts;
            prompts.folderAnswers.enqueue(forum);
            MainWindow window(prompts);
            window.useSettings(new QSettings(ini, QSettings::IniFormat));
            window.openFile(document);
            window.menus()->action(u"CheckAgainstSource")->trigger();
            // The fallback text keeps "no dialog came" apart from "the dialog came with no
            // starting folder", which is an empty string and the expected result for a first
            // check.
            return prompts.starts.value(0, QStringLiteral("<not asked>"));
        };
        // The order matters: the first run has nothing to remember and stores the folder, the
        // second gets it back, and the third shows that b does not inherit what was stored for a.
        QCOMPARE(run(a), QString());
        QCOMPARE(run(a), forum);
        QCOMPARE(run(b), QString());
    }

    // The step list shows each number as its marker writes it, also after
    // the number is edited in the text; a marker without one shows its place.
    void stepListShowsNumbersAsWritten()
    {
        // Three kinds of marker: a number with a suffix, a plain one, and none at all. The last is
        // third in the text, so its label reads 3 although the marker before it says 30.
        m_window->readme()->setText(
            QStringLiteral("#\r\n#---------[ 29bis. FIND ]---\r\n#\r\nx\r\n"
                           "#\r\n#---------[ 30. AFTER, ADD ]---\r\n#\r\ny\r\n"
                           "#\r\n#---------[ OPEN ]---\r\n#\r\nz\r\n"));
        child<QPushButton>("Command3")->click();
        auto *list = child<QTreeWidget>("TreeList");
        const auto labels = [list] {
            QStringList shown;
            for (int i = 0; i < StepList::stepCount(*list); ++i)
                shown << StepList::stepEntry(*list, i)->text(0);
            return shown;
        };
        QCOMPARE(labels(), (QStringList{"29bis FIND", "30 AFTER, ADD", "3 OPEN"}));
        // "30" becomes "31" as typed.
        EditorControl *readme = m_window->readme();
        // The match starts at the "3" of "30.". One step right puts the caret before the "0", and
        // one more with KeepAnchor selects just that digit, so typing "1" replaces it and the
        // marker reads "31.".
        QTextCursor zero = readme->document()->find(QStringLiteral("30."));
        zero.setPosition(zero.selectionStart() + 1);
        zero.setPosition(zero.position() + 1, QTextCursor::KeepAnchor);
        readme->setTextCursor(zero);
        readme->setFocus();
        QTest::keyClicks(readme, QStringLiteral("1"));
        // The list is polled, as it may follow the text with a delay. No button is clicked this
        // time: the edit alone must update the label.
        QTRY_COMPARE(labels(), (QStringList{"29bis FIND", "31 AFTER, ADD", "3 OPEN"}));
    }

    void openStartsAtTheTop()
    {
        QTemporaryDir dir;
        QString longText;
        // Long enough to scroll, so that position 0 after opening means something.
        for (int i = 0; i < 400; ++i)
            longText += QStringLiteral(
                            "line %1 with some words to make it long enough to scroll sideways\r\n")
                            .arg(i);
        const QString path = dir.filePath(QStringLiteral("long.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(longText.toUtf8());
        f.close();
        // The document shares lines with the file, so that it is edited in place.
        m_window->readme()->setText(longText + QStringLiteral("tail"));
        // Caret and scroll bar are both sent to the end first; starting from the top, the checks
        // below would pass even if opening moved nothing.
        m_window->readme()->setSelStart(m_window->readme()->text().size());
        m_window->readme()->verticalScrollBar()->setValue(
            m_window->readme()->verticalScrollBar()->maximum());
        // The text set above counts as unsaved, so openFile() asks first; Discard lets it go on.
        m_prompts->saveChangesAnswers.enqueue(Prompts::SaveChangesAnswer::Discard);
        QVERIFY(m_window->openFile(path));
        QCOMPARE(m_window->readme()->verticalScrollBar()->value(), 0);
        QCOMPARE(m_window->readme()->selStart(), 0);
    }
};

// The stored functions run after this one has returned, so lambdas that use a shared helper such
// as typeInDocument capture it by copy; a reference would dangle. A check that fails inside them
// leaves only the lambda, which is why command() looks at currentTestFailed().
QHash<QString, TestWindowMenus::Case> TestWindowMenus::cases()
{
    using T = TestWindowMenus;
    // Entered as key presses, which go on the undo stack as a user's typing does; Undo and Redo
    // need that.
    const auto typeInDocument = [](T &t) {
        t.m_window->readme()->setFocus();
        QTest::keyClicks(t.m_window->readme(), QStringLiteral("abc"));
    };
    QHash<QString, Case> c;
    c["actionNew"] = {[](T &t) {
                          t.m_window->readme()->setText(QStringLiteral("old"));
                          t.m_prompts->saveChangesAnswers.enqueue(
                              Prompts::SaveChangesAnswer::Discard);
                      },
                      [](T &t) {
                          QCOMPARE(t.m_prompts->saveChangesNames, QStringList{"Untitled"});
                          QVERIFY(t.m_window->readme()->text().isEmpty());
                          QVERIFY(!t.m_window->isWindowModified());
                      }};
    // Opening is judged by the dialog alone: one recorded filter means it was asked for once.
    c["actionOpen"] = {{}, [](T &t) {
                           QCOMPARE(t.m_prompts->filters.size(), 1);
                       }};
    // The document is untitled, so Save has to ask for a name just as Save As does.
    c["actionSave"] = {{}, [](T &t) {
                           QCOMPARE(t.m_prompts->saveStarts.size(), 1);
                       }};
    c["actionSaveAs"] = {{}, [](T &t) {
                             QCOMPARE(t.m_prompts->saveStarts.size(), 1);
                         }};
    c["actionQuit"] = {{}, [](T &t) {
                           QTRY_VERIFY(!t.m_window->isVisible());
                       }};
    // Letters typed in a row form one undo step, so a single Undo must empty the document rather
    // than leave "ab".
    c["actionUndo"] = {typeInDocument, [](T &t) {
                           QCOMPARE(t.m_window->readme()->text(), QString());
                       }};
    c["actionRedo"] = {[typeInDocument](T &t) {
                           typeInDocument(t);
                           t.m_window->readme()->undo();
                       },
                       [](T &t) {
                           QCOMPARE(t.m_window->readme()->text(), QStringLiteral("abc"));
                       }};
    c["actionCut"] = {[typeInDocument](T &t) {
                          typeInDocument(t);
                          t.m_window->readme()->selectAll();
                      },
                      [](T &t) {
                          QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("abc"));
                          QCOMPARE(t.m_window->readme()->text(), QString());
                      }};
    c["actionCopy"] = {[typeInDocument](T &t) {
                           typeInDocument(t);
                           t.m_window->readme()->selectAll();
                           // The clipboard is shared by all rows, and the Cut case leaves the same
                           // "abc" in it; cleared first, it can hold that text only if Copy put it
                           // there.
                           QApplication::clipboard()->clear();
                       },
                       [](T &t) {
                           QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("abc"));
                           QCOMPARE(t.m_window->readme()->text(), QStringLiteral("abc"));
                       }};
    c["actionPaste"] = {[](T &t) {
                            QApplication::clipboard()->setText(QStringLiteral("pasted"));
                            t.m_window->readme()->setFocus();
                        },
                        [](T &t) {
                            QCOMPARE(t.m_window->readme()->text(), QStringLiteral("pasted"));
                        }};
    // The document is empty, so the inserted marker has to carry number 1.
    c["actionInsert"] = {[](T &t) {
                             auto *options = t.child<QComboBox>("Options");
                             options->setCurrentIndex(options->findText(QStringLiteral("OPEN")));
                         },
                         [](T &t) {
                             QVERIFY(t.composing());
                             QVERIFY(t.m_window->readme()->text().contains(u"1. OPEN"));
                         }};
    // The list is never refreshed by hand here: its count of 1 shows that Add brings it up to date
    // itself.
    c["actionAdd"] = {[](T &t) {
                          t.startComposing();
                          t.m_window->newField()->setText(QStringLiteral("file.js"));
                      },
                      [](T &t) {
                          QVERIFY(!t.composing());
                          QVERIFY(t.m_window->readme()->text().contains(u"file.js"));
                          QCOMPARE(StepList::stepCount(*t.child<QTreeWidget>("TreeList")), 1);
                      }};
    c["actionCancel"] = {[](T &t) {
                             t.m_window->readme()->setText(QStringLiteral("kept"));
                             t.startComposing();
                         },
                         [](T &t) {
                             QVERIFY(!t.composing());
                             QCOMPARE(t.m_window->readme()->text(), QStringLiteral("kept"));
                         }};
    c["actionRenumber"] = {[](T &t) { t.m_window->readme()->setText(kTwoSteps); },
                           [](T &t) {
                               const QString text = t.m_window->readme()->text();
                               QVERIFY(text.contains(u"[ 1. OPEN ]"));
                               QVERIFY(text.contains(u"[ 2. FIND ]"));
                           }};
    c["actionRefresh"] = {[](T &t) { t.m_window->readme()->setText(kTwoSteps); },
                          [](T &t) {
                              QCOMPARE(StepList::stepCount(*t.child<QTreeWidget>("TreeList")), 2);
                          }};
    c["actionCreateHeaders"] = {{}, [](T &t) {
                                    QVERIFY(t.m_window->headerDialog());
                                    QTRY_VERIFY(t.m_window->headerDialog()->isVisible());
                                }};
    // These three share a case because each has to ask for a folder before it can work on the
    // steps; the one recorded caption shows that the command got that far.
    for (const char *name : {"CheckAgainstSource", "FillLineNumbers", "ShowInstallDiff"})
        c[name] = {[](T &t) { t.m_window->readme()->setText(kTwoSteps); },
                   [](T &t) {
                       QCOMPARE(t.m_prompts->folderCaptions.size(), 1);
                   }};
    c["NextFailingStep"] = {{}, [](T &t) {
                                // Without a check there is no failing step: nothing moves.
                                QCOMPARE(t.m_window->readme()->selStart(), 0);
                                QVERIFY(t.m_prompts->messages.size() <= 1);
                            }};
    c["DraftStepsFromChanges"] = {{}, [](T &t) {
                                      QCOMPARE(t.m_prompts->folderCaptions.size(), 1);
                                  }};
    c["actionPackage"] = {{}, [](T &t) {
                              QCOMPARE(t.m_prompts->folderCaptions.size(), 1);
                          }};
    // Two equal words with another between them, caret at the start: enough to tell the next match
    // from the previous one.
    const auto threeLines = [](T &t) {
        t.m_window->readme()->setText(QStringLiteral("one\r\ntwo\r\none"));
        t.m_window->readme()->setSelStart(0);
        t.m_window->readme()->setFocus();
    };
    // Find Next and Find Previous take their term from the bar, so it is filled first. The focus
    // then returns to the document, where the shortcut is to be pressed.
    const auto findOne = [threeLines](T &t) {
        threeLines(t);
        t.m_window->findBar()->open(t.m_window->readme(), false);
        t.child<QLineEdit>("FindText")->setText(QStringLiteral("one"));
        t.m_window->readme()->setFocus();
    };
    c["actionFind"] = {threeLines, [](T &t) {
                           QVERIFY(t.m_window->findBar()->isVisible());
                           QVERIFY(!t.child("ReplaceText")->isVisible());
                           QCOMPARE(QApplication::focusWidget(), t.child("FindText"));
                       }};
    c["actionReplace"] = {threeLines, [](T &t) {
                              QVERIFY(t.m_window->findBar()->isVisible());
                              QVERIFY(t.child("ReplaceText")->isVisible());
                          }};
    // A match that begins right at the caret counts, so the first Find Next selects the "one" at 0
    // and does not skip to the last line.
    c["actionFindNext"] = {findOne, [](T &t) {
                               QCOMPARE(t.m_window->readme()->textCursor().selectionStart(), 0);
                               QCOMPARE(t.m_window->readme()->textCursor().selectedText(),
                                        QStringLiteral("one"));
                           }};
    c["actionFindPrevious"] = {findOne, [](T &t) {
                                   // From the start backwards: wraps to the last "one".
                                   QCOMPARE(t.m_window->readme()->textCursor().selectionStart(), 8);
                               }};
    // The user's line numbers start at 1 and block numbers at 0, so the answer "2" must land in
    // block 1.
    c["actionGoToLine"] = {[threeLines](T &t) {
                               threeLines(t);
                               t.m_prompts->lineAnswers.enqueue(QStringLiteral("2"));
                           },
                           [](T &t) {
                               QCOMPARE(t.m_window->readme()->textCursor().blockNumber(), 1);
                           }};
    // The entry is a toggle that starts out on, so running it once turns the numbers off. The
    // viewport then begins almost at the editor's left edge, as no margin is kept for them.
    c["actionLineNumbers"] = {
        {}, [](T &t) {
            QVERIFY(!t.m_window->menus()->action(u"actionLineNumbers")->isChecked());
            QVERIFY(t.m_window->readme()->viewport()->x() < 4);
        }};
    c["actionWrapLongLines"] = {{}, [](T &t) {
                                    QCOMPARE(t.m_window->readme()->lineWrapMode(),
                                             QPlainTextEdit::WidgetWidth);
                                }};
    c["actionZoomIn"] = {{}, [](T &t) {
                             QCOMPARE(t.m_window->zoom()->steps(), 1);
                         }};
    c["actionZoomOut"] = {{}, [](T &t) {
                              QCOMPARE(t.m_window->zoom()->steps(), -1);
                          }};
    // Starts from 3 because a new window is already at 0, where a reset that did nothing would
    // pass.
    c["actionResetZoom"] = {[](T &t) { t.m_window->zoom()->setSteps(3); },
                            [](T &t) {
                                QCOMPARE(t.m_window->zoom()->steps(), 0);
                            }};
    c["actionAbout"] = {{}, [](T &t) {
                            QCOMPARE(t.m_prompts->messages.size(), 1);
                            QVERIFY(t.m_prompts->messages[0].startsWith(u"About Quillmark|"));
                        }};
    return c;
}

QTEST_MAIN(TestWindowMenus)
#include "tst_windowmenus.moc"
