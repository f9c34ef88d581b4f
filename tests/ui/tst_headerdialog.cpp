// The header dialog's lifecycle and its Generate button, through the real
// windows.

#include "document/headerblock.h"
#include "document/stepmarker.h"
#include "editor/editorcontrol.h"
#include "support/findcontrol.h"
#include "support/scriptedprompts.h"
#include "support/windowfixture.h"
#include "ui/headerdialog.h"
#include "ui/mainwindow.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quillmark;

// Drives the header dialog through a real main window that init() opens anew for each test. A
// typical test puts text in the document, clicks the Open_Header button, changes fields, clicks
// Generate and compares the document with what Generate() returns for the expected fields. The
// tests pin three states of the dialog: on screen, hidden with its values kept after a Generate,
// and unloaded after a close, when the next opening reads the document afresh. The window and the
// scripted prompts come from the fixture and are shared by the helpers, so a dialog pointer must
// be fetched again once the dialog has been closed.
class TestForm2 : public QObject, public test::MainWindowFixture<>
{
    Q_OBJECT

private:
    // The click runs its handler before it returns, so the dialog can be asked for on the next
    // line. Whether this loads a new dialog, which reads the document, or shows the hidden one
    // with its old values depends on what the test did before.
    HeaderDialog *openHeaders()
    {
        m_window->findChild<QPushButton *>(QStringLiteral("Open_Header"))->click();
        return m_window->headerDialog();
    }
    // Looks controls up by object name, so renaming a control in the dialog breaks these tests at
    // run time, not when they are compiled.
    template <typename T> static T *child(HeaderDialog *dialog, const char *name)
    {
        return test::FindControl<T>(dialog, name);
    }
    // A successful click hides the dialog and keeps it loaded; a refused one leaves it on screen.
    // Tests that need the dialog again afterwards call openHeaders().
    static void generate(HeaderDialog *dialog) { child<QPushButton>(dialog, "Command1")->click(); }
    QString text() const { return m_window->readme()->text(); }

    // Forum and AffectsDBDetails keep their defaults here. The database choice is Yes, so a test
    // can tell it from an untouched pair of buttons, which is written out as No.
    static HeaderFields sampleFields()
    {
        HeaderFields f;
        f.Title = QStringLiteral("Spoiler: tag");
        f.Version = QStringLiteral("1.2");
        f.Versions = QStringLiteral("1.2.*");
        f.Date = QStringLiteral("2026-12-22");
        f.Author = QStringLiteral("Jane Doe");
        f.Files = QStringLiteral("viewtopic.php include/parser.php");
        f.AffectsDB = AffectsDbChoice::Yes;
        f.Description = QStringLiteral("Hides text");
        f.Notes = QStringLiteral("Test first");
        return f;
    }

private slots:
    // Qt Test runs this before each test function and before each data row, so no row sees the
    // document or dialog of the one before. The window has to be shown because the tests check
    // focus, visibility and position.
    void init() { QVERIFY(openWindow(test::WindowState::Shown)); }
    void cleanup() { closeWindow(); }

    void firstOpeningWithoutHeaderShowsEmptyFields()
    {
        m_window->readme()->setText(QStringLiteral("no header here"));
        HeaderDialog *dialog = openHeaders();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Headers"));
        QCOMPARE(dialog->size(), QSize(533, 428));
        QVERIFY(!dialog->parentWidget()); // no owner: either window may lie in front
        QCOMPARE(dialog->fields(), HeaderFields());
        QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(dialog, "Title"));
        // Neither button is checked at first: not having chosen is a state of its own, apart from
        // Yes and No.
        QVERIFY(!child<QRadioButton>(dialog, "AffectsDB")->isChecked());
        QVERIFY(!child<QRadioButton>(dialog, "EffectsDB2")->isChecked());

        // Repeated clicks show the one instance.
        QCOMPARE(openHeaders(), dialog);
    }

    void generateWithOnlyFilesFilledIn()
    {
        HeaderDialog *dialog = openHeaders();
        child<QLineEdit>(dialog, "Files")->setText(QStringLiteral("a.php b.php"));
        generate(dialog);
        // The expected text starts from default fields with just Files set, so a value the dialog
        // made up for another field would show as a difference.
        HeaderFields expectedFields;
        expectedFields.Files = QStringLiteral("a.php b.php");
        QCOMPARE(text(), Generate(expectedFields, QString()));
        // The literal line pins what the comparison above cannot, since that uses Generate() on
        // both sides: with no button chosen the block says No, and the line ends in a space and
        // CRLF.
        QVERIFY(text().contains(QStringLiteral("##       Affects DB:  No \r\n")));
        QVERIFY(dialog->isHidden());
        QCOMPARE(m_window->headerDialog(), dialog); // hidden, still loaded
    }

    // Writing and reading must be inverse for the dialog. The step marker after the header also
    // checks that the body does not leak into the last fields.
    void readBackOfAGeneratedHeader()
    {
        const QString body = FormatStepMarker(1, "OPEN", {}) + QStringLiteral("\r\nviewtopic.php");
        m_window->readme()->setText(Generate(sampleFields(), body));
        HeaderDialog *dialog = openHeaders();
        QCOMPARE(dialog->fields(), sampleFields());
        QVERIFY(child<QRadioButton>(dialog, "AffectsDB")->isChecked());
    }

    void anotherForumIsShownAndKept()
    {
        // The database entry has text where Yes or No would stand and goes on in the next line.
        // Reading strips the ## and the padding and joins the two with CRLF, giving "New tables:",
        // then "'polls'".
        const QString header =
            QStringLiteral("##  Works on FluxBB:  1.5.4 \r\n##       Affects DB:  New tables:\r\n"
                           "##                    'polls'\r\n##\r\n");
        m_window->readme()->setText(header + FormatStepMarker(1, "OPEN", {}));
        HeaderDialog *dialog = openHeaders();
        QCOMPARE(child<QLabel>(dialog, "Label4")->text(),
                 QStringLiteral("Works with FluxBB versions:"));
        const HeaderFields read = dialog->fields();
        QCOMPARE(read.Forum, QStringLiteral("FluxBB"));
        QCOMPARE(child<QComboBox>(dialog, "Forum")->currentIndex(), 1); // chosen in the list
        QCOMPARE(read.AffectsDBDetails, QStringLiteral("New tables:\r\n'polls'"));
        generate(dialog);
        QVERIFY(text().contains(QStringLiteral("\r\n##  Works on FluxBB:  1.5.4 \r\n")));
        // Written back, the answer becomes a plain Yes and the details move below it, one padded
        // line for each line of the field.
        QVERIFY(text().contains(
            QStringLiteral("##       Affects DB:  Yes \r\n##                    New tables:\r\n"
                           "##                    'polls'\r\n")));
        // Another document's header names its own forum.
        m_window->readme()->setText(QString());
        // Generate only hid the dialog, which would still hold FluxBB. Closing unloads it, and the
        // wait is needed because it does not have to be gone when close() returns.
        dialog->close();
        QTRY_VERIFY(!m_window->headerDialog());
        QCOMPARE(child<QLabel>(openHeaders(), "Label4")->text(),
                 QStringLiteral("Works with PunBB versions:"));
    }

    void valuesKeptAfterGenerateEvenWhenTextChanged()
    {
        HeaderDialog *dialog = openHeaders();
        dialog->setFields(sampleFields());
        generate(dialog);
        // This version must not reach the dialog: text set straight into the editor does not
        // refresh a dialog that is still loaded. Opening a file does, as a later test shows.
        m_window->readme()->setText(QStringLiteral("##      Mod version:  9.9 "));
        QCOMPARE(openHeaders(), dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->fields(), sampleFields());
    }

    void closeBoxDiscardsValues()
    {
        m_window->readme()->setText(QStringLiteral("##        Mod title:  From text "));
        HeaderDialog *dialog = openHeaders();
        QCOMPARE(dialog->fields().Title, QStringLiteral("From text"));
        child<QLineEdit>(dialog, "Title")->setText(QStringLiteral("typed"));
        dialog->close();
        QTRY_VERIFY(!m_window->headerDialog());
        QCOMPARE(text(), QStringLiteral("##        Mod title:  From text ")); // nothing applied
        // This is a new dialog, so its title comes from the document again and the typed one is
        // gone.
        QCOMPARE(openHeaders()->fields().Title, QStringLiteral("From text"));
    }

    void yesNoGroupKeepsOneChosen()
    {
        HeaderDialog *dialog = openHeaders();
        auto *yes = child<QRadioButton>(dialog, "AffectsDB");
        auto *no = child<QRadioButton>(dialog, "EffectsDB2");
        // Click on the indicator: the rest of the button's area does not toggle it.
        const QPoint indicator(6, yes->height() / 2);
        QTest::mouseClick(yes, Qt::LeftButton, {}, indicator);
        QCOMPARE(dialog->fields().AffectsDB, AffectsDbChoice::Yes);
        QTest::mouseClick(no, Qt::LeftButton, {}, indicator);
        // Choosing No has to clear Yes, as the two buttons act as one group.
        QVERIFY(!yes->isChecked());
        // A second click on the chosen button must not clear it, so once a choice is made there is
        // no way back to neither by clicking.
        QTest::mouseClick(no, Qt::LeftButton, {}, indicator);
        QCOMPARE(dialog->fields().AffectsDB, AffectsDbChoice::No);
    }

    void generateKeepsHashLinesInStepBodiesAndIsOneUndoStep()
    {
        // The header ends where the step marker starts. The two ## lines above it are header and
        // get replaced; the banner comment and the #### below it belong to the step and must come
        // through unchanged.
        const QString before = QStringLiteral("##        Mod title:  Old \r\n## old line\r\n") +
                               FormatStepMarker(1, "AFTER, ADD", {}) +
                               QStringLiteral("\r\n## banner comment in code\r\n####");
        m_window->readme()->setText(before);
        HeaderDialog *dialog = openHeaders();
        generate(dialog);
        HeaderFields expectedFields;
        expectedFields.Title = QStringLiteral("Old old line"); // the line below continues it
        QCOMPARE(text(), Generate(expectedFields,
                                  FormatStepMarker(1, "AFTER, ADD", {}) +
                                      QStringLiteral("\r\n## banner comment in code\r\n####")));
        // A single undo has to bring back the whole old text, so the replacement must reach the
        // editor as one edit, not as a removal followed by an insertion.
        m_window->readme()->undo();
        QCOMPARE(text(), before);
    }

    void hiddenDialogWritesItsValuesOverAnotherDocument()
    {
        HeaderDialog *dialog = openHeaders();
        dialog->setFields(sampleFields());
        generate(dialog);
        // The old header goes and only "rest" is kept as the body. The title Other is never read,
        // because the dialog is still loaded with the sample values.
        m_window->readme()->setText(QStringLiteral("##        Mod title:  Other \r\nrest"));
        generate(openHeaders());
        QCOMPARE(text(), Generate(sampleFields(), QStringLiteral("rest")));
    }

    void openReadsTheNewFileIntoTheDialog_data()
    {
        QTest::addColumn<bool>("visible");
        QTest::newRow("hidden dialog") << false;
        QTest::newRow("visible dialog") << true;
    }
    // Opening a file must not leave the previous mod's values in the dialog. A visible dialog
    // stays and is read again in place; a hidden one is unloaded, so the next opening reads the
    // new file.
    void openReadsTheNewFileIntoTheDialog()
    {
        QFETCH(bool, visible);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("new.txt"));
        HeaderFields newFields;
        newFields.Title = QStringLiteral("New mod");
        // The sample fields say Yes, so a Yes button still checked after the file is opened would
        // be a leftover.
        newFields.AffectsDB = AffectsDbChoice::NotChosen;
        {
            // The inner block destroys the QFile, which flushes and closes it, before the window
            // opens the same path.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(Generate(newFields, QStringLiteral("rest")).toUtf8());
        }
        HeaderDialog *dialog = openHeaders();
        dialog->setFields(sampleFields());
        if (!visible)
            generate(dialog); // hides it, keeping the values
        // The answer has to be queued before openFile() runs: in the hidden row Generate has
        // already changed the document, so there are changes to ask about.
        m_prompts->saveChangesAnswers.enqueue(Prompts::SaveChangesAnswer::Discard);
        QVERIFY(m_window->openFile(file));
        if (visible) {
            QCOMPARE(m_window->headerDialog(), dialog);
            QCOMPARE(dialog->fields().Title, QStringLiteral("New mod"));
            QVERIFY(!child<QRadioButton>(dialog, "AffectsDB")->isChecked());
        } else {
            QTRY_VERIFY(!m_window->headerDialog());
            QCOMPARE(openHeaders()->fields().Title, QStringLiteral("New mod"));
        }
        // Generate now writes the new file's values, not the old mod's.
        generate(m_window->headerDialog());
        QVERIFY(text().contains(QStringLiteral("New mod")));
        QVERIFY(!text().contains(sampleFields().Author));
    }

    void escapeClosesWithoutApplying()
    {
        m_window->readme()->setText(QStringLiteral("##        Mod title:  From text "));
        HeaderDialog *dialog = openHeaders();
        // The key press goes to the title box, and the dialog must be the active window for the
        // keyboard to be tested as a user would meet it.
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        child<QLineEdit>(dialog, "Title")->setText(QStringLiteral("typed"));
        QTest::keyClick(child<QLineEdit>(dialog, "Title"), Qt::Key_Escape);
        // Escape unloads the dialog like the close box, instead of hiding it with its values as
        // Generate does.
        QTRY_VERIFY(!m_window->headerDialog());
        QCOMPARE(text(), QStringLiteral("##        Mod title:  From text "));
    }

    void opensCentredOverTheMainWindow()
    {
        // Moving the window near the corner tells centring over the window apart from centring on
        // the screen.
        m_window->move(40, 30);
        HeaderDialog *dialog = openHeaders();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        const QPoint offset = dialog->frameGeometry().center() - m_window->frameGeometry().center();
        // The sum of both distances may reach 16 pixels: an offset of 10 and 5 passes with 15, one
        // of 10 and 7 fails with 17.
        QVERIFY2(offset.manhattanLength() <= 16,
                 qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
        QVERIFY(dialog->screen()->availableGeometry().contains(dialog->geometry()));
    }

    void forumChoiceFeedsTheForumField_data()
    {
        QTest::addColumn<QString>("choice"); // typed in when not offered
        QTest::addColumn<QString>("versionsLine");
        // The label is padded on the left so that 17 characters stand between ## and the colon.
        // "Works on FluxBB" has 15 and gets two spaces; "Works on MyBestBB" has 17 and gets none.
        QTest::newRow("FluxBB from the list")
            << QStringLiteral("FluxBB") << QStringLiteral("##  Works on FluxBB:  1.5 ");
        QTest::newRow("a name typed in")
            << QStringLiteral("MyBestBB") << QStringLiteral("##Works on MyBestBB:  1.5 ");
    }
    void forumChoiceFeedsTheForumField()
    {
        QFETCH(QString, choice);
        QFETCH(QString, versionsLine);
        HeaderDialog *dialog = openHeaders();
        auto *forum = child<QComboBox>(dialog, "Forum");
        QCOMPARE(forum->currentText(), QStringLiteral("PunBB"));
        QCOMPARE(forum->findText(QStringLiteral("FluxBB")), 1);
        if (const int offered = forum->findText(choice); offered >= 0) {
            forum->setCurrentIndex(offered);
        } else {
            // The box starts with PunBB in it, so that text is selected first and the typed name
            // replaces it instead of being added to it.
            forum->lineEdit()->selectAll();
            QTest::keyClicks(forum->lineEdit(), choice);
        }
        QCOMPARE(child<QLabel>(dialog, "Label4")->text(),
                 QStringLiteral("Works with %1 versions:").arg(choice));
        child<QLineEdit>(dialog, "Versions")->setText(QStringLiteral("1.5"));
        generate(dialog);
        // The line breaks on both sides make this match a whole line, so wrong padding before the
        // label fails too.
        QVERIFY2(text().contains(QStringLiteral("\r\n") + versionsLine + QStringLiteral("\r\n")),
                 qPrintable(text()));
        QCOMPARE(dialog->fields().Forum, choice);
    }

    // Values the block cannot hold are refused with the reason, the dialog
    // stays open and the document is left as it was.
    void valuesThatWouldBreakTheBlockAreRefused_data()
    {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("forum");
        QTest::addColumn<QString>("reason");
        QTest::newRow("marker sign in the notes")
            << QStringLiteral("see #---------[ 1. OPEN ]") << QStringLiteral("PunBB")
            << QStringLiteral("#---------");
        QTest::newRow("forum of only spaces")
            << QString() << QStringLiteral("   ") << QStringLiteral("only spaces");
        // Fourteen letters, one more than fits.
        QTest::newRow("forum too long")
            << QString() << QStringLiteral("ABCDEFGHIJKLMN") << QStringLiteral("room for 13");
    }
    void valuesThatWouldBreakTheBlockAreRefused()
    {
        QFETCH(QString, notes);
        QFETCH(QString, forum);
        QFETCH(QString, reason);
        m_window->readme()->setText(QStringLiteral("rest"));
        HeaderDialog *dialog = openHeaders();
        child<QPlainTextEdit>(dialog, "Notes")->setPlainText(notes);
        child<QComboBox>(dialog, "Forum")->setCurrentText(forum);
        generate(dialog);
        QCOMPARE(m_prompts->messages.size(), 1);
        // The message must carry the dialog's caption and name the actual reason, so that a
        // refusal for some other cause does not pass.
        QVERIFY2(m_prompts->messages.first().startsWith(QStringLiteral("Headers|")) &&
                     m_prompts->messages.first().contains(reason),
                 qPrintable(m_prompts->messages.first()));
        QCOMPARE(text(), QStringLiteral("rest"));
        QVERIFY(dialog->isVisible());
    }

    void frenchHeaderComesBackFrench()
    {
        // The answer is a lower-case "oui" and the values have no trailing space. Writing brings
        // both to the usual form, "Oui" and a space, while the labels stay French.
        m_window->readme()->setText(
            QStringLiteral("##          Titre mod :  SubForum\r\n##             Auteur :  Nico\r\n"
                           "##      Affecte la BD :  oui\r\n##\r\n") +
            FormatStepMarker(1, "OPEN", {}));
        HeaderDialog *dialog = openHeaders();
        QCOMPARE(child<QLineEdit>(dialog, "Title")->text(), QStringLiteral("SubForum"));
        QVERIFY(child<QRadioButton>(dialog, "AffectsDB")->isChecked());
        generate(dialog);
        QVERIFY(text().contains(QStringLiteral("\r\n##          Titre mod :  SubForum \r\n")));
        QVERIFY(text().contains(QStringLiteral("\r\n##      Affecte la BD :  Oui \r\n")));
        QVERIFY(!text().contains(QStringLiteral("Mod title")));
    }

    // The dialog works without a main window: it is told the text and says
    // what it wants done.
    void generateIsAskedForNotDone()
    {
        HeaderDialog dialog(*m_prompts);
        // Takes the place of the main window's part in opening: the dialog fills its fields from
        // text handed to it.
        dialog.readBack(Generate(sampleFields(), QStringLiteral("rest")));
        QSignalSpy asked(&dialog, &HeaderDialog::generateRequested);
        generate(&dialog);
        QCOMPARE(asked.size(), 1);
        // The signal carries the complete fields, so whoever receives it can write the block
        // without asking the dialog again.
        QCOMPARE(asked.first().first().value<HeaderFields>(), sampleFields());
    }

    void closingMainWindowUnloadsDialog()
    {
        // QPointer turns null when the object is deleted. The dialog has no parent widget that
        // would delete it, and the check follows close() without a wait, so closing the main
        // window must unload even a hidden dialog at once.
        QPointer<HeaderDialog> dialog = openHeaders();
        dialog->hide();
        m_window->close();
        QVERIFY(dialog.isNull());
    }
};

// Creates the application object and runs the private slots as tests, apart from init, cleanup and
// the _data functions, which serve the others.
QTEST_MAIN(TestForm2)
#include "tst_headerdialog.moc"
