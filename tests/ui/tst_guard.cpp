// The main window as a desktop editor: the unsaved-work guard on every way a
// document is closed or replaced, the file it works on, its title, and drops.

#include "editor/editorcontrol.h"
#include "support/scriptedprompts.h"
#include "support/testfiles.h"
#include "support/windowfixture.h"
#include "ui/mainwindow.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>

#include <cstdio>
#include <functional>

#include <fcntl.h>
#include <unistd.h>

using namespace quillmark;

using Answer = Prompts::SaveChangesAnswer;
Q_DECLARE_METATYPE(Prompts::SaveChangesAnswer)
Q_DECLARE_METATYPE(Prompts::ChangedOnDiskAnswer)
using Edit = std::function<void(EditorControl &)>;
Q_DECLARE_METATYPE(Edit)

namespace {

// The title as the window system shows it: Qt's "[*]" placeholder becomes
// "*" while the window is modified, "[*][*]" a literal "[*]".
QString ShownTitle(const QWidget &w)
{
    QString t = w.windowTitle();
    t.replace(QStringLiteral("[*][*]"), QStringLiteral("\x01"));
    t.replace(QStringLiteral("[*]"), w.isWindowModified() ? QStringLiteral("*") : QString());
    return t.replace(QStringLiteral("\x01"), QStringLiteral("[*]"));
}

} // namespace

class TestGuard : public QObject, public test::MainWindowFixture<>
{
    Q_OBJECT

private:
    QTemporaryDir *m_dir = nullptr;

    QString path(const QString &name) const { return m_dir->filePath(name); }
    static void write(const QString &path, const QByteArray &bytes)
    {
        QVERIFY(test::WriteFileBytes(path, bytes));
    }
    static QByteArray read(const QString &path) { return test::ReadFileBytes(path, "<missing>"); }
    void click(const char *name)
    {
        m_window->findChild<QPushButton *>(QString::fromLatin1(name))->click();
    }
    void typeInReadme(const QString &keys)
    {
        m_window->readme()->moveCursor(QTextCursor::End);
        QTest::keyClicks(m_window->readme(), keys);
    }
    // Sends a drag of the data onto the editor and drops it at the point;
    // returns whether the drag was accepted.
    static bool drop(QWidget *target, QMimeData *data, QPoint at = QPoint(10, 10))
    {
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &move);
        QDropEvent dropped(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
        QCoreApplication::processEvents(); // a dropped file opens once the drop is over
        return dropped.isAccepted();
    }
    void activate()
    {
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }
    // Insert with a step type chosen: the marker goes into the document and
    // the entry panel opens.
    void startComposing(const char *type)
    {
        auto *options = m_window->findChild<QComboBox *>(QStringLiteral("Options"));
        options->setCurrentIndex(options->findText(QString::fromLatin1(type)));
        click("Command1");
        QVERIFY(isShown("CancelButton"));
    }
    bool isShown(const char *name) const
    {
        return m_window->findChild<QWidget *>(QString::fromLatin1(name))->isVisible();
    }
    static QMimeData *fileDrop(const QString &file)
    {
        auto *data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(file)});
        data->setText(QUrl::fromLocalFile(file).toString()); // as file managers add it
        return data;
    }

private slots:
    void init()
    {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
        QVERIFY(openWindow(test::WindowState::Exposed));
        write(path("a.txt"), "first");
        write(path("b.txt"), "second");
    }
    void cleanup()
    {
        closeWindow();
        delete m_dir;
    }

    // Every way of setting the document aside, with each answer, on a
    // document opened from a.txt and then edited or not.
    void guard_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("proceeds");
        QTest::addColumn<QByteArray>("fileAfter"); // a.txt afterwards
        for (const char *trigger : {"close", "open", "drop", "command line"}) {
            const QString t = QString::fromLatin1(trigger);
            QTest::addRow("%s, not modified", trigger)
                << t << false << Answer::Cancel << true << QByteArray("first");
            QTest::addRow("%s, save", trigger)
                << t << true << Answer::Save << true << QByteArray("first!");
            QTest::addRow("%s, discard", trigger)
                << t << true << Answer::Discard << true << QByteArray("first");
            QTest::addRow("%s, cancel", trigger)
                << t << true << Answer::Cancel << false << QByteArray("first");
        }
    }
    void guard()
    {
        QFETCH(QString, trigger);
        QFETCH(bool, modified);
        QFETCH(Answer, answer);
        QFETCH(bool, proceeds);
        QFETCH(QByteArray, fileAfter);
        QVERIFY(m_window->openFile(path("a.txt")));
        if (modified)
            typeInReadme(QStringLiteral("!"));
        QCOMPARE(m_window->isDocumentModified(), modified);
        m_prompts->saveChangesAnswers.enqueue(answer);

        if (trigger == QLatin1String("close")) {
            QCOMPARE(m_window->close(), proceeds);
            QCOMPARE(m_window->isVisible(), !proceeds);
        } else {
            if (trigger == QLatin1String("open")) {
                m_prompts->openAnswers.enqueue(path("b.txt"));
                click("Openbtn");
            } else if (trigger == QLatin1String("drop")) {
                QScopedPointer<QMimeData> data(fileDrop(path("b.txt")));
                QVERIFY(drop(m_window->readme()->viewport(), data.get()));
            } else {
                m_window->openFile(path("b.txt"));
            }
            QCOMPARE(m_window->readme()->text(),
                     proceeds ? QStringLiteral("second") : QStringLiteral("first!"));
            QCOMPARE(m_window->filePath(), path(proceeds ? "b.txt" : "a.txt"));
        }
        QCOMPARE(m_prompts->saveChangesNames,
                 modified ? QStringList{QStringLiteral("a.txt")} : QStringList());
        QCOMPARE(read(path("a.txt")), fileAfter);
        QVERIFY(m_prompts->saveStarts.isEmpty()); // the file is known: no Save dialog
        QVERIFY(m_prompts->messages.isEmpty());
    }

    // Opening a file while a step is composed closes the panel as Cancel
    // would; the composed text belonged to the document set aside, so neither
    // Cancel nor Add can bring it into the opened file.
    void openWhileComposing_data()
    {
        QTest::addColumn<QString>("trigger");
        for (const char *trigger : {"Ctrl+O", "drop on the entry box", "command line"})
            QTest::newRow(trigger) << QString::fromLatin1(trigger);
    }
    void openWhileComposing()
    {
        QFETCH(QString, trigger);
        activate();
        QVERIFY(m_window->openFile(path("a.txt")));
        startComposing("OPEN");
        QTest::keyClicks(m_window->newField(), QStringLiteral("body"));
        m_prompts->saveChangesAnswers.enqueue(Answer::Discard);
        if (trigger == QLatin1String("Ctrl+O")) {
            m_prompts->openAnswers.enqueue(path("b.txt"));
            QTest::keyClick(m_window->newField(), Qt::Key_O, Qt::ControlModifier);
        } else if (trigger.startsWith(QLatin1String("drop"))) {
            QScopedPointer<QMimeData> data(fileDrop(path("b.txt")));
            QVERIFY(drop(m_window->findChild<QLineEdit *>(QStringLiteral("NewType")), data.get()));
        } else {
            QVERIFY(m_window->openFile(path("b.txt")));
        }
        QCOMPARE(m_prompts->saveChangesNames, QStringList{QStringLiteral("a.txt")});
        QCOMPARE(m_window->readme()->text(), QStringLiteral("second"));
        QCOMPARE(ShownTitle(*m_window), QString::fromUtf8("b.txt \u2014 Quillmark"));
        for (const char *name : {"CancelButton", "AddButton", "NewType", "NewField"})
            QVERIFY2(!isShown(name), name);

        // A new Insert starts from the opened file, and its Cancel gives it
        // back; the body typed before stays in its box, as after Cancel.
        auto *entryBox = m_window->findChild<QLineEdit *>(QStringLiteral("NewType"));
        startComposing("RUN");
        QVERIFY(entryBox->text().contains(QStringLiteral("RUN")));
        QCOMPARE(m_window->newField()->text(), QStringLiteral("body"));
        click("CancelButton");
        QCOMPARE(m_window->readme()->text(), QStringLiteral("second"));
        QTest::keyClick(m_window->readme(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(read(path("b.txt")), QByteArray("second"));
        QCOMPARE(read(path("a.txt")), QByteArray("first"));
    }

    // With Cancel the composing goes on where it was.
    void cancelledOpenWhileComposingKeepsThePanel()
    {
        QVERIFY(m_window->openFile(path("a.txt")));
        startComposing("OPEN");
        const QString composed = m_window->readme()->text();
        m_prompts->saveChangesAnswers.enqueue(Answer::Cancel);
        QVERIFY(!m_window->openFile(path("b.txt")));
        QCOMPARE(m_window->readme()->text(), composed);
        QVERIFY(isShown("AddButton"));
        click("CancelButton");
        QCOMPARE(m_window->readme()->text(), QStringLiteral("first"));
        QVERIFY(!m_window->isDocumentModified());
    }

    // The file being opened is read after the question is answered: saving
    // may have written it, or another program may have changed it meanwhile.
    void openReadsTheFileAsItIsAfterTheAnswer_data()
    {
        QTest::addColumn<bool>("untitled"); // the edit has no file: Save asks for a name
        QTest::newRow("reopening the file being edited") << false;
        QTest::newRow("saving the edit over the file being opened") << true;
    }
    void openReadsTheFileAsItIsAfterTheAnswer()
    {
        QFETCH(bool, untitled);
        activate();
        if (!untitled)
            QVERIFY(m_window->openFile(path("a.txt")));
        typeInReadme(QStringLiteral("edit"));
        // A new document gets a final line end; the opened file keeps its ending.
        const QByteArray edited = untitled ? "edit\r\n" : "firstedit";
        m_prompts->saveChangesAnswers.enqueue(Answer::Save);
        if (untitled)
            m_prompts->saveAnswers.enqueue(path("a.txt"));
        m_prompts->openAnswers.enqueue(path("a.txt"));
        QTest::keyClick(m_window->readme(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(read(path("a.txt")), edited);
        QCOMPARE(m_window->readme()->text(), QString::fromLatin1(edited));
        QVERIFY(!m_window->isWindowModified());
        // The next save keeps the edit.
        QTest::keyClick(m_window->readme(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(read(path("a.txt")), edited);
        QVERIFY(m_prompts->messages.isEmpty());
    }

    void fileChangedWhileAskingIsTheOneOpened()
    {
        typeInReadme(QStringLiteral("mine"));
        m_prompts->saveChangesAnswers.enqueue(Answer::Discard);
        m_prompts->whileSaveChangesIsAsked = [this] {
            write(path("b.txt"), "changed");
        };
        QVERIFY(m_window->openFile(path("b.txt")));
        QCOMPARE(m_window->readme()->text(), QStringLiteral("changed"));
        QVERIFY(!m_window->isDocumentModified());
    }

    // Gone by the time the question is answered: Open's message, and the
    // document stays as it is.
    void fileRemovedWhileAskingKeepsTheDocument()
    {
        typeInReadme(QStringLiteral("mine"));
        m_prompts->saveChangesAnswers.enqueue(Answer::Discard);
        m_prompts->whileSaveChangesIsAsked = [this] {
            QVERIFY(QFile::remove(path("b.txt")));
        };
        QVERIFY(!m_window->openFile(path("b.txt")));
        QCOMPARE(m_prompts->messages.size(), 1);
        QVERIFY(m_prompts->messages[0].startsWith(QStringLiteral("Error|")));
        QVERIFY(m_prompts->messages[0].contains(QStringLiteral("b.txt")));
        QCOMPARE(m_window->readme()->text(), QStringLiteral("mine"));
        QVERIFY(m_window->filePath().isEmpty());
    }

    void saveThatDoesNotHappenKeepsTheDocument_data()
    {
        QTest::addColumn<QString>("target"); // empty: the Save dialog is cancelled
        QTest::newRow("dialog cancelled") << QString();
        QTest::newRow("save fails") << QStringLiteral("no/such/folder/r.txt");
    }
    void saveThatDoesNotHappenKeepsTheDocument()
    {
        QFETCH(QString, target);
        typeInReadme(QStringLiteral("typed"));
        m_prompts->saveChangesAnswers.enqueue(Answer::Save);
        if (!target.isEmpty())
            m_prompts->saveAnswers.enqueue(path(target));
        QVERIFY(!m_window->openFile(path("b.txt")));
        QCOMPARE(m_prompts->saveChangesNames, QStringList{QStringLiteral("Untitled")});
        QCOMPARE(m_prompts->saveStarts, QStringList{QString()});
        QCOMPARE(m_window->readme()->text(), QStringLiteral("typed"));
        QCOMPARE(m_prompts->messages.size(), target.isEmpty() ? 0 : 1);
        QVERIFY(m_window->isDocumentModified());
        // The same holds for the close box.
        m_prompts->saveChangesAnswers.enqueue(Answer::Save);
        QVERIFY(!m_window->close());
        QVERIFY(m_window->isVisible());
    }

    // Modified means a text other than the one opened or saved, however it
    // came about: edits that keep its size count, and edits that come back
    // to it (not by undo) do not.
    void modifiedIsAnotherText_data()
    {
        QTest::addColumn<bool>("saveFirst");
        QTest::addColumn<QString>(
            "edit"); // typed at the end; \b is Backspace, @ the last character
        QTest::addColumn<bool>("modified");
        for (const bool saveFirst : {false, true}) {
            const char *when = saveFirst ? "after Save" : "after Open";
            QTest::addRow("%s: one character for another", when)
                << saveFirst << QStringLiteral("\b!") << true;
            QTest::addRow("%s: typed and taken out again", when)
                << saveFirst << QStringLiteral("ab\b\b") << false;
            QTest::addRow("%s: the last character typed again", when)
                << saveFirst << QStringLiteral("\b@") << false;
        }
    }
    void modifiedIsAnotherText()
    {
        QFETCH(bool, saveFirst);
        QFETCH(QString, edit);
        QFETCH(bool, modified);
        QVERIFY(m_window->openFile(path("a.txt")));
        if (saveFirst) {
            typeInReadme(QStringLiteral("s"));
            QTest::keyClick(m_window->readme(), Qt::Key_S, Qt::ControlModifier);
            QVERIFY(!m_window->isDocumentModified());
        }
        const QString clean = m_window->readme()->text();
        edit.replace(u'@', clean.back());
        m_window->readme()->moveCursor(QTextCursor::End);
        for (const QChar c : std::as_const(edit)) {
            if (c == u'\b')
                QTest::keyClick(m_window->readme(), Qt::Key_Backspace);
            else
                QTest::keyClicks(m_window->readme(), QString(c));
        }
        QCOMPARE(m_window->readme()->text().size(), clean.size());
        QCOMPARE(m_window->isDocumentModified(), modified);
        QCOMPARE(m_window->isWindowModified(), modified);
    }

    // Open starts a new undo history: undo never brings back the document
    // set aside, and undoing back to the text as opened leaves it clean.
    void undoNeverCrossesOpen()
    {
        typeInReadme(QStringLiteral("mine"));
        m_prompts->saveChangesAnswers.enqueue(Answer::Discard);
        QVERIFY(m_window->openFile(path("a.txt")));
        QVERIFY(!m_window->readme()->document()->isUndoAvailable());
        m_window->readme()->undo();
        QCOMPARE(m_window->readme()->text(), QStringLiteral("first"));
        typeInReadme(QStringLiteral("!"));
        QVERIFY(m_window->isWindowModified());
        m_window->readme()->undo();
        QCOMPARE(m_window->readme()->text(), QStringLiteral("first"));
        QVERIFY(!m_window->isWindowModified());
    }

    // Whether the document is modified follows its text, however it gets
    // back to the text of the file: a key typed and taken back, a character
    // typed over with itself, a line broken and joined again leave it clean.
    void modifiedFollowsTheText_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Edit>("edit");
        const QByteArray lines("one\r\ntwo\r\nsix");
        // Selects characters from a place and types over them (none: Delete).
        const auto typeAt = [](int line, int column, int selected, const QString &keys) {
            return [=](EditorControl &e) {
                QTextCursor cursor(e.document()->findBlockByNumber(line));
                cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, column);
                cursor.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, selected);
                e.setTextCursor(cursor);
                if (keys.isEmpty())
                    QTest::keyClick(&e, Qt::Key_Delete);
                else
                    QTest::keyClicks(&e, keys);
            };
        };
        const auto key = [](Qt::Key k) {
            return [k](EditorControl &e) {
                QTest::keyClick(&e, k);
            };
        };
        const auto then = [](Edit a, Edit b) {
            return [a, b](EditorControl &e) {
                a(e);
                b(e);
            };
        };
        QTest::newRow("a key taken back")
            << lines << Edit(then(typeAt(1, 3, 0, QStringLiteral("x")), key(Qt::Key_Backspace)));
        QTest::newRow("a character typed over with itself")
            << lines << Edit(typeAt(1, 1, 1, QStringLiteral("w")));
        QTest::newRow("a character typed over with another")
            << lines << Edit(typeAt(1, 1, 1, QStringLiteral("x")));
        QTest::newRow("a line broken and joined again")
            << lines << Edit(then(typeAt(1, 1, 0, QStringLiteral("\r")), key(Qt::Key_Backspace)));
        QTest::newRow("a key in one line, another line shortened")
            << lines << Edit(then(typeAt(0, 3, 0, QStringLiteral("x")), typeAt(2, 2, 1, {})));
        QTest::newRow("the last character typed again")
            << lines << Edit(typeAt(2, 2, 1, QStringLiteral("x")));
        QTest::newRow("the first character typed again")
            << lines << Edit(typeAt(0, 0, 1, QStringLiteral("o")));
        QTest::newRow("two lines swapped") << lines
                                           << Edit(then(typeAt(0, 0, 3, QStringLiteral("six")),
                                                        typeAt(2, 0, 3, QStringLiteral("one"))));
        QTest::newRow("a line typed back after its line break")
            << lines << Edit(then(typeAt(1, 3, 1, {}), typeAt(1, 3, 0, QStringLiteral("\r"))));
    }
    void modifiedFollowsTheText()
    {
        QFETCH(QByteArray, file);
        QFETCH(Edit, edit);
        write(path("lines.txt"), file);
        QVERIFY(m_window->openFile(path("lines.txt")));
        EditorControl *readme = m_window->readme();
        const QString opened = readme->text();
        QVERIFY(!m_window->isDocumentModified());
        readme->setFocus();
        edit(*readme);
        QCOMPARE(m_window->isDocumentModified(), readme->text() != opened);
        QCOMPARE(m_window->isWindowModified(), readme->text() != opened);
    }

    // A large file's lines are hashed a slice at a time after Open; a key
    // taken back far down is then told from them as well.
    void modifiedFollowsTheTextOfALargeFile()
    {
        QByteArray file;
        for (int i = 0; i < 50'000; ++i)
            file += "line " + QByteArray::number(i) + "\r\n";
        write(path("large.txt"), file);
        QVERIFY(m_window->openFile(path("large.txt")));
        QTest::qWait(1000); // the slices run
        EditorControl *readme = m_window->readme();
        readme->setFocus();
        readme->setTextCursor(QTextCursor(readme->document()->findBlockByNumber(45'000)));
        QTest::keyClick(readme, Qt::Key_X);
        QVERIFY(m_window->isDocumentModified());
        QTest::keyClick(readme, Qt::Key_Backspace);
        QVERIFY(!m_window->isDocumentModified());
        QTest::keyClick(readme, Qt::Key_Delete); // the "l" of "line"
        QTest::keyClick(readme, Qt::Key_X);
        QVERIFY(m_window->isDocumentModified());
    }

    // Save notices what another program wrote to the file since it was
    // opened, and asks before replacing it.
    void saveAsksAboutChangesOnDisk_data()
    {
        QTest::addColumn<Prompts::ChangedOnDiskAnswer>("answer");
        QTest::addColumn<QByteArray>("fileAfter");
        QTest::addColumn<QString>("textAfter");
        QTest::addColumn<bool>("modifiedAfter");
        QTest::newRow("Overwrite") << Prompts::ChangedOnDiskAnswer::Overwrite
                                   << QByteArray("first!") << QStringLiteral("first!") << false;
        QTest::newRow("Reload") << Prompts::ChangedOnDiskAnswer::Reload << QByteArray("theirs")
                                << QStringLiteral("theirs") << false;
        QTest::newRow("Cancel") << Prompts::ChangedOnDiskAnswer::Cancel << QByteArray("theirs")
                                << QStringLiteral("first!") << true;
    }
    void saveAsksAboutChangesOnDisk()
    {
        QFETCH(Prompts::ChangedOnDiskAnswer, answer);
        QFETCH(QByteArray, fileAfter);
        QFETCH(QString, textAfter);
        QFETCH(bool, modifiedAfter);
        activate();
        QVERIFY(m_window->openFile(path("a.txt")));
        typeInReadme(QStringLiteral("!"));
        write(path("a.txt"), "theirs");
        m_prompts->changedOnDiskAnswers.enqueue(answer);
        QTest::keyClick(m_window->readme(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(m_prompts->changedOnDiskNames, QStringList{QStringLiteral("a.txt")});
        QCOMPARE(read(path("a.txt")), fileAfter);
        QCOMPARE(m_window->readme()->text(), textAfter);
        QCOMPARE(m_window->isWindowModified(), modifiedAfter);
        QVERIFY(m_prompts->messages.isEmpty());
    }

    // The watch tells as soon as another program changes the open file, once
    // per change; the window's own saves tell nothing.
    void changeOnDiskIsToldAtOnce_data()
    {
        QTest::addColumn<bool>("reload");
        QTest::newRow("Reload") << true;
        QTest::newRow("Keep") << false;
    }
    void changeOnDiskIsToldAtOnce()
    {
        QFETCH(bool, reload);
        activate();
        QVERIFY(m_window->openFile(path("a.txt")));
        typeInReadme(QStringLiteral("!"));
        QTest::keyClick(m_window->readme(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(read(path("a.txt")), QByteArray("first!"));
        QTest::qWait(300);
        QVERIFY(m_prompts->reloadNames.isEmpty());

        m_prompts->reloadAnswers.enqueue(reload);
        write(path("a.txt"), "theirs");
        QTRY_COMPARE(m_prompts->reloadNames, QStringList{QStringLiteral("a.txt")});
        QCOMPARE(m_window->readme()->text(),
                 reload ? QStringLiteral("theirs") : QStringLiteral("first!"));
        QTest::qWait(300);
        QCOMPARE(m_prompts->reloadNames.size(), 1);
        // Replaced as editors replace files, written again, removed, made
        // anew: each is told.
        write(path("new.txt"), "replaced");
        QVERIFY(::rename(QFile::encodeName(path("new.txt")), QFile::encodeName(path("a.txt"))) ==
                0);
        QTRY_COMPARE(m_prompts->reloadNames.size(), 2);
        write(path("a.txt"), "again");
        QTRY_COMPARE(m_prompts->reloadNames.size(), 3);
        QVERIFY(QFile::remove(path("a.txt")));
        QTRY_COMPARE(m_prompts->messages.size(), 1);
        QCOMPARE(m_prompts->messages[0],
                 QStringLiteral("Quillmark|Another program has removed a.txt.|The document stays "
                                "here; saving it writes the file again."));
        write(path("a.txt"), "anew");
        QTRY_COMPARE(m_prompts->reloadNames.size(), 4);
        QCOMPARE(m_window->readme()->text(),
                 reload ? QStringLiteral("theirs") : QStringLiteral("first!"));
        QCOMPARE(m_prompts->messages.size(), 1);
    }

    void titleNamesTheFileAndItsState()
    {
        QCOMPARE(ShownTitle(*m_window), QStringLiteral("Quillmark"));
        typeInReadme(QStringLiteral("x"));
        QCOMPARE(ShownTitle(*m_window), QStringLiteral("Quillmark*"));
        // Typed and taken back: the text is what it was, so it is not modified.
        QTest::keyClick(m_window->readme(), Qt::Key_Backspace);
        QCOMPARE(ShownTitle(*m_window), QStringLiteral("Quillmark"));

        write(path("[*]odd.txt"), "x");
        QVERIFY(m_window->openFile(path("[*]odd.txt")));
        QCOMPARE(ShownTitle(*m_window), QString::fromUtf8("[*]odd.txt \u2014 Quillmark"));
        QVERIFY(m_window->openFile(path("a.txt")));
        QCOMPARE(ShownTitle(*m_window), QString::fromUtf8("a.txt \u2014 Quillmark"));
        typeInReadme(QStringLiteral("!"));
        QCOMPARE(ShownTitle(*m_window), QString::fromUtf8("a.txt* \u2014 Quillmark"));
        m_prompts->saveAnswers.enqueue(path("c.txt"));
        click("Savebtn");
        QCOMPARE(ShownTitle(*m_window), QString::fromUtf8("c.txt \u2014 Quillmark"));
        QCOMPARE(read(path("c.txt")), QByteArray("first!"));
    }

    void saveKeys()
    {
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        m_window->readme()->setFocus();
        m_window->readme()->setText(QStringLiteral("one"));

        // Without a file, Ctrl+S is the Save button.
        m_prompts->saveAnswers.enqueue(path("k.txt"));
        QTest::keyClick(m_window->readme(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(m_prompts->saveStarts, QStringList{QString()});
        QCOMPARE(read(path("k.txt")), QByteArray("one\r\n"));

        // With one, it saves straight to it, asking the same encoding question.
        m_window->readme()->setText(QString::fromUtf8("two \xd0\xaf"));
        m_prompts->unencodableAnswers.enqueue(Prompts::UnencodableAnswer::SaveAsUtf8);
        QTest::keyClick(m_window->readme(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(m_prompts->saveStarts.size(), 1);
        QCOMPARE(m_prompts->unencodableCounts, QList<qsizetype>{1});
        QCOMPARE(read(path("k.txt")), QByteArray("two \xd0\xaf\r\n"));
        QVERIFY(!m_window->isDocumentModified());

        // Ctrl+Shift+S always asks, starting at the file.
        m_window->readme()->setText(QStringLiteral("three"));
        m_prompts->saveAnswers.enqueue(path("l.txt"));
        QTest::keyClick(m_window->readme(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(m_prompts->saveStarts.size(), 2);
        QCOMPARE(m_prompts->saveStarts[1], path("k.txt"));
        QCOMPARE(read(path("l.txt")), QByteArray("three\r\n"));
        QCOMPARE(m_window->filePath(), path("l.txt"));

        // A failed Ctrl+S keeps the message and adds why.
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("gone")));
        m_prompts->saveAnswers.enqueue(path("gone/m.txt"));
        click("Savebtn");
        QVERIFY(QDir(path("gone")).removeRecursively());
        m_window->readme()->setText(QStringLiteral("four"));
        QTest::keyClick(m_window->readme(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(m_prompts->messages.size(), 1);
        QVERIFY(
            m_prompts->messages[0].startsWith(QStringLiteral("Error|There has been a error!|")));
        QVERIFY(m_window->isDocumentModified());
    }

    void drops()
    {
        EditorControl *readme = m_window->readme();
        readme->setText(QStringLiteral("ab"));
        // Rich text from another program goes in as plain text.
        QMimeData html;
        html.setHtml(QStringLiteral("<b>bold</b>"));
        QVERIFY(drop(readme->viewport(), &html, readme->cursorRect(readme->textCursor()).center()));
        QVERIFY2(readme->text().contains(QStringLiteral("bold")), qPrintable(readme->text()));
        QVERIFY(!readme->text().contains(QLatin1Char('<')));

        // Anything else is refused.
        QMimeData image;
        image.setData(QStringLiteral("image/png"), QByteArray("\x89PNG"));
        QVERIFY(!drop(readme->viewport(), &image));
        QMimeData remote;
        remote.setUrls({QUrl(QStringLiteral("https://example.org/readme.txt"))});
        QVERIFY(!drop(readme->viewport(), &remote));

        // Of several files, the first local one opens; its address is never typed.
        m_prompts->saveChangesAnswers.enqueue(Answer::Discard);
        QMimeData files;
        files.setUrls({QUrl(QStringLiteral("https://example.org/x")),
                       QUrl::fromLocalFile(path("b.txt")), QUrl::fromLocalFile(path("a.txt"))});
        QVERIFY(drop(m_window->newField()->isVisible() ? m_window->newField()->viewport()
                                                       : readme->viewport(),
                     &files));
        QCOMPARE(readme->text(), QStringLiteral("second"));
        // Onto the rest of the window too.
        QScopedPointer<QMimeData> data(fileDrop(path("a.txt")));
        QVERIFY(drop(m_window, data.get(), QPoint(20, 500)));
        QCOMPARE(readme->text(), QStringLiteral("first"));
    }

    // Every child that takes drops opens a dropped file through the guard,
    // and still takes dropped text as text.
    void dropsOnEveryChildThatTakesThem()
    {
        startComposing("OPEN"); // shows the entry box and the body editor
        QList<QWidget *> targets;
        for (QWidget *child : m_window->findChildren<QWidget *>()) {
            if (child->acceptDrops() && child->isVisible())
                targets.append(child);
        }
        auto *entryBox = m_window->findChild<QLineEdit *>(QStringLiteral("NewType"));
        QVERIFY(targets.contains(entryBox));
        QVERIFY(targets.contains(m_window->readme()->viewport()));
        for (QWidget *target : targets) {
            const QString name = target->objectName().isEmpty() ? target->parent()->objectName()
                                                                : target->objectName();
            typeInReadme(QStringLiteral("!"));
            m_prompts->saveChangesAnswers.enqueue(Answer::Cancel);
            QScopedPointer<QMimeData> data(fileDrop(path("a.txt")));
            QVERIFY2(drop(target, data.get()), qPrintable(name));
            QCOMPARE(m_prompts->saveChangesNames.size(), 1);
            m_prompts->saveChangesNames.clear();
            QVERIFY2(!m_window->readme()->text().contains(QStringLiteral("file:")),
                     qPrintable(name));
            QVERIFY2(!entryBox->text().contains(QStringLiteral("file:")), qPrintable(name));
            QVERIFY(m_window->filePath().isEmpty());
        }

        entryBox->clear();
        QMimeData text;
        text.setText(QStringLiteral("typed elsewhere"));
        QVERIFY(drop(entryBox, &text));
        QCOMPARE(entryBox->text(), QStringLiteral("typed elsewhere"));
        QVERIFY(m_prompts->saveChangesNames.isEmpty());
    }

    // A name in Latin-1, as old zip tools leave them: the dropped address
    // holds its bytes percent-encoded.
    void droppedFileWithALatin1Name()
    {
        const QByteArray name = QFile::encodeName(m_dir->path()) + "/caf\xe9.txt";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "old", 3), 3);
        ::close(fd);
        QMimeData data;
        data.setUrls({QUrl::fromEncoded("file://" + name.toPercentEncoding("/"))});
        QVERIFY(drop(m_window->readme()->viewport(), &data));
        QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->messages.join(' ')));
        QCOMPARE(m_window->readme()->text(), QStringLiteral("old"));
        QCOMPARE(ShownTitle(*m_window), QString::fromUtf8("caf\u00e9.txt \u2014 Quillmark"));
    }

    void unreadableDropOrCommandLineFileKeepsTheWindow()
    {
        typeInReadme(QStringLiteral("kept"));
        QVERIFY(!m_window->openFile(path("missing.txt")));
        QCOMPARE(m_prompts->messages.size(), 1);
        QVERIFY(m_prompts->messages[0].contains(QStringLiteral("missing.txt")));
        QVERIFY(m_prompts->saveChangesNames.isEmpty());
        QCOMPARE(m_window->readme()->text(), QStringLiteral("kept"));
        QVERIFY(m_window->filePath().isEmpty());
    }
};

QTEST_MAIN(TestGuard)
#include "tst_guard.moc"
