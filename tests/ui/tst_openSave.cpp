// Open and Save through the main window's buttons, on real files.

#include "document/stepmarker.h"
#include "editor/editorcontrol.h"
#include "editor/nowrapmargin.h"
#include "support/scriptedprompts.h"
#include "support/testfiles.h"
#include "support/windowfixture.h"
#include "ui/mainwindow.h"
#include "ui/steplist.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace quillmark;

// Clicks the main window's Open and Save buttons and compares what lands in the editor and on
// disk. A test queues file names in the scripted prompts, clicks, and then looks at the editor's
// text, the step list, the recorded messages or the saved bytes. An answer has to be queued before
// its click, as the dialog asks while the click is still running. The window, its prompts and the
// temporary folder are set up before each test function and data row and torn down after it, so
// nothing carries over between rows.
class TestOpenSave : public QObject, public test::MainWindowFixture<>
{
    Q_OBJECT

private:
    QTemporaryDir *m_dir = nullptr;

    QString path(const char *name) const { return m_dir->filePath(QString::fromLatin1(name)); }
    // QVERIFY returns from the function it stands in, so a failed write leaves only this helper:
    // the calling test is marked as failed but runs on.
    static void write(const QString &path, const QByteArray &bytes)
    {
        QVERIFY(test::WriteFileBytes(path, bytes));
    }
    // The fallback text keeps a file that does not exist apart from an empty one, so a test can
    // expect "<missing>" where nothing should have been written.
    static QByteArray read(const QString &path) { return test::ReadFileBytes(path, "<missing>"); }
    // The name has to be the button's object name in the window, since the found pointer is used
    // straight away.
    void click(const char *name)
    {
        m_window->findChild<QPushButton *>(QString::fromLatin1(name))->click();
    }
    QTreeWidget *tree() { return m_window->findChild<QTreeWidget *>(QStringLiteral("TreeList")); }
    void open(const QString &file)
    {
        m_prompts->openAnswers.enqueue(file);
        click("Openbtn");
    }
    void save(const QString &file)
    {
        m_prompts->saveAnswers.enqueue(file);
        click("Savebtn");
    }

private slots:
    void init()
    {
        QVERIFY(openWindow(test::WindowState::Created));
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
    }
    // The window closes before the folder that holds its open file is removed; deleting the
    // QTemporaryDir deletes the files in it too.
    void cleanup()
    {
        closeWindow();
        delete m_dir;
    }

    void openListsStepsAndFitsMargin()
    {
        const QByteArray marker = FormatStepMarker(1, "OPEN", {}).toLatin1();
        // The file has LF line ends, no final one, and a last byte \xe9 that is not valid UTF-8.
        // The editor is therefore expected to show that byte as the Latin-1 character and each LF
        // as CR LF.
        write(path("r.txt"), "intro\nline two is longer\n" + marker + "\ncaf\xe9");
        open(path("r.txt"));
        QCOMPARE(m_prompts->filters, QStringList{QStringLiteral("Text (*.txt)")});
        QCOMPARE(m_window->readme()->text(),
                 QString::fromLatin1("intro\r\nline two is longer\r\n" + marker + "\r\ncaf\xe9"));
        QCOMPARE(StepList::stepCount(*tree()), 1);
        QCOMPARE(StepList::stepEntry(*tree(), 0)->text(0), QStringLiteral("1 OPEN"));
        // The margin is refitted: no line of the opened text wraps any more.
        EditorControl *readme = m_window->readme();
        QCOMPARE(readme->rightMargin(), float(m_window->marginWidth()));
        // The fitted margin is a whole number of character widths, counted in twips.
        QCOMPARE(m_window->marginWidth() % CharWidthTwips(*readme), 0);
        QCOMPARE(readme->displayLineCount(), readme->lineCount());

        // Saved back as it was: LF line ends, and no line end at the end.
        save(path("out.txt"));
        QCOMPARE(read(path("out.txt")), "intro\nline two is longer\n" + marker + "\ncaf\xe9");
        QVERIFY(m_prompts->messages.isEmpty());
    }

    // No answer is queued for either click, which stands for a dialog that was cancelled.
    void cancelledDialogsTouchNothing()
    {
        m_window->readme()->setText(QStringLiteral("kept"));
        click("Openbtn");
        click("Savebtn");
        QCOMPARE(m_window->readme()->text(), QStringLiteral("kept"));
        QVERIFY(m_prompts->messages.isEmpty());
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);
    }

    void unreadableFileIsReportedAndNothingChanges()
    {
        m_window->readme()->setText(FormatStepMarker(1, "RUN", {}));
        // Puts one entry on the step list before the failing Open, so that the count of 1 checked
        // below tells a list that was kept from one that was cleared.
        click("Command3");
        open(path("missing.txt"));
        QCOMPARE(m_prompts->messages.size(), 1);
        QVERIFY(m_prompts->messages[0].startsWith(QStringLiteral("Error|")));
        QVERIFY(m_prompts->messages[0].contains(QStringLiteral("missing.txt")));
        QVERIFY(m_prompts->saveChangesNames.isEmpty()); // nothing to replace the document with
        QCOMPARE(m_window->readme()->text(), FormatStepMarker(1, "RUN", {}));
        QCOMPARE(StepList::stepCount(*tree()), 1);
        // A successful Open fits the margin to the text, so a width still at 0 shows that the
        // failed one never got that far.
        QCOMPARE(m_window->marginWidth(), 0);
    }

    void failedSaveShowsErrorAndNextSaveWorks()
    {
        m_window->readme()->setText(QStringLiteral("text"));
        save(path("no/such/folder/r.txt"));
        // The reason, in plain words without the file name, goes beneath the message.
        QCOMPARE(m_prompts->messages.size(), 1);
        // The prompts record a message as title, text and detail joined by "|", which gives three
        // parts here.
        const QStringList parts = m_prompts->messages[0].split(QLatin1Char('|'));
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts.mid(0, 2), (QStringList{"Error", "There has been a error!"}));
        QCOMPARE(parts[2], QStringLiteral("The folder does not exist (any more)."));
        save(path("r"));
        QCOMPARE(read(path("r")), QByteArray("text\r\n")); // no ".txt" added
    }

    void charactersOutsideWindows1252AreAskedAbout_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArray>("bytes"); // "<missing>": nothing written
        // UTF-8 keeps both characters: d0 af is the Ya and e2 82 ac the euro. The CR LF is the
        // line end that a new document gains on saving.
        QTest::newRow("save as UTF-8") << int(Prompts::UnencodableAnswer::SaveAsUtf8)
                                       << QByteArray("\xd0\xaf \xe2\x82\xac\r\n");
        // Windows-1252 has the euro, as byte 0x80, so only the Ya turns into a question mark.
        QTest::newRow("question marks") << int(Prompts::UnencodableAnswer::ReplaceWithQuestionMarks)
                                        << QByteArray("? \x80\r\n");
        QTest::newRow("cancel") << int(Prompts::UnencodableAnswer::Cancel)
                                << QByteArray("<missing>");
    }
    void charactersOutsideWindows1252AreAskedAbout()
    {
        QFETCH(int, answer);
        QFETCH(QByteArray, bytes);
        m_window->readme()->setText(
            QString::fromUtf8("\xd0\xaf \xe2\x82\xac")); // Cyrillic Ya, euro
        m_prompts->unencodableAnswers.enqueue(Prompts::UnencodableAnswer(answer));
        save(path("u.txt"));
        // One question was asked, and it counted one character: the euro does not count as
        // unencodable.
        QCOMPARE(m_prompts->unencodableCounts, QList<qsizetype>{1});
        QCOMPARE(read(path("u.txt")), bytes);
        QVERIFY(m_prompts->messages.isEmpty());
    }

    // Characters the text widget would take for line breaks, or change, come
    // back from Open then Save as the bytes they were.
    void openThenSaveKeepsEveryCharacter_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The literal is split before the "b" because a hex escape takes in every hex digit that
        // follows: "\xa9b" would be read as one escape that is too large for a char. The rows
        // below are split for the same reason.
        QTest::newRow("paragraph separator U+2029") << QByteArray("a\xe2\x80\xa9"
                                                                  "b\r\n");
        // QTextDocument uses U+FDD0 and U+FDD1 internally to mark where a frame begins and ends,
        // so in a plain text they need special care.
        QTest::newRow("noncharacter U+FDD0") << QByteArray("a\xef\xb7\x90"
                                                           "b\r\n");
        QTest::newRow("noncharacter U+FDD1") << QByteArray("a\xef\xb7\x91"
                                                           "b\r\n");
        QTest::newRow("line separator U+2028") << QByteArray("a\xe2\x80\xa8"
                                                             "b\r\n");
        // QTextDocument's plain text turns a no-break space into an ordinary one, which would save
        // as 20 instead of c2 a0.
        QTest::newRow("no-break space") << QByteArray("a\xc2\xa0"
                                                      "b\r\n");
        // The length has to be given, since the bytes contain zeros and would otherwise end at the
        // first one. It is 2 bytes of byte order mark and 9 code units of 2 bytes, low byte first:
        // 29 20 is U+2029.
        QTest::newRow("all of them in UTF-16 LE")
            << QByteArray("\xff\xfe"
                          "a\0\x29\x20\xd0\xfd\xd1\xfd\x28\x20\xa0\0b\0\r\0\n\0",
                          20);
    }
    void openThenSaveKeepsEveryCharacter()
    {
        QFETCH(QByteArray, bytes);
        write(path("in.txt"), bytes);
        open(path("in.txt"));
        QVERIFY(m_prompts->messages.isEmpty());
        save(path("out.txt"));
        QVERIFY(m_prompts->messages.isEmpty());
        QCOMPARE(read(path("out.txt")), bytes);
        // The two lines are the one with the "b" and the empty one after the final CR LF. A
        // separator taken for a line break would make it three or more.
        QCOMPARE(m_window->readme()->lineCount(), 2);
    }

    // Each file keeps its line ends and its ending; only a new document gets
    // a line end added, and a file that mixes them takes the commonest, once
    // told. Every edit in between is made with CR LF in the editor.
    void lineEndsKept_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // empty: a new document
        QTest::addColumn<QByteArray>("saved"); // after Return and "!" at the end
        QTest::addColumn<int>("notices");
        QTest::newRow("LF") << QByteArray("a\nb\n") << QByteArray("a\nb\n\n!") << 0;
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nb\r\n\r\n!") << 0;
        QTest::newRow("CR") << QByteArray("a\rb\r") << QByteArray("a\rb\r\r!") << 0;
        QTest::newRow("LF, no final line end") << QByteArray("a\nb") << QByteArray("a\nb\n!") << 0;
        // One CR LF against two LF: LF wins, and the first line's CR LF is saved as LF.
        QTest::newRow("mixed, mostly LF")
            << QByteArray("a\r\nb\nc\nd") << QByteArray("a\nb\nc\nd\n!") << 1;
        // One of each: CR LF wins the tie, so the LF after "b" becomes CR LF.
        QTest::newRow("mixed, a tie: CR LF")
            << QByteArray("a\r\nb\nc") << QByteArray("a\r\nb\r\nc\r\n!") << 1;
        // Return and "!" give CR LF and "!", and the save adds the last CR LF. The rows above
        // start from a file and end at the "!".
        QTest::newRow("new document") << QByteArray() << QByteArray("\r\n!\r\n") << 0;
    }
    void lineEndsKept()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, saved);
        QFETCH(int, notices);
        const QString file = path("r.txt");
        if (!bytes.isEmpty()) {
            write(file, bytes);
            open(file);
            QCOMPARE(m_prompts->messages.size(), notices);
            // Only the mixed rows have a message to look at; for the others the list is empty.
            if (notices)
                QVERIFY2(m_prompts->messages[0].startsWith("Quillmark|r.txt mixes line ends."),
                         qPrintable(m_prompts->messages[0]));
            // Finds a CR without an LF after it, or an LF without a CR before it: the editor holds
            // pure CR LF whatever the file had.
            QVERIFY(!m_window->readme()->text().contains(QRegularExpression("\r(?!\n)|(?<!\r)\n")));
        }
        m_window->readme()->moveCursor(QTextCursor::End);
        QTest::keyClick(m_window->readme(), Qt::Key_Return);
        QTest::keyClicks(m_window->readme(), QStringLiteral("!"));
        save(file);
        QCOMPARE(read(file), saved);
        // The second save is the same, and tells nothing more.
        save(file);
        QCOMPARE(read(file), saved);
        QCOMPARE(m_prompts->messages.size(), notices);
    }

    // What a killed save left beside the file goes when the file is opened.
    void openRemovesWhatKilledSavesLeft()
    {
        write(path("r.txt"), "text");
        // A leftover is known by its whole pattern: a leading dot, the file's name, ".quillmark-"
        // and a suffix. The next file shares just the name and the suffix, and has to stay.
        write(path(".r.txt.quillmark-Ab12Cd"), "te");
        write(path("r.txt.Ab12Cd"), "not ours");
        open(path("r.txt"));
        // Without QDir::Hidden the dot file would not be listed, and the test would pass even if
        // it were still there.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"r.txt", "r.txt.Ab12Cd"}));
    }

    // Open then Save gives back every real readme byte for byte, and so does
    // doing it again on the saved copy.
    void corpusOpenThenSave_data()
    {
        QTest::addColumn<QString>("file");
        const QDir corpus(QStringLiteral(QUILLMARK_CORPUS_DIR));
        const QStringList names = corpus.entryList({QStringLiteral("*.txt")}, QDir::Files);
        // QSKIP in a data function skips the test itself, so a checkout without the corpus does
        // not fail.
        if (names.isEmpty())
            QSKIP("The corpus of real readmes is not there (../shared/corpus).");
        for (const QString &name : names)
            QTest::newRow(qPrintable(name)) << corpus.filePath(name);
    }
    void corpusOpenThenSave()
    {
        QFETCH(QString, file);
        const QByteArray original = read(file);
        const QString copy = path("copy.txt");
        open(file);
        // Saving under another name keeps the corpus file itself unwritten.
        save(copy);
        QCOMPARE(read(copy), original);
        open(copy);
        // No file name is queued here: Ctrl+S has to write to the opened copy without asking.
        QTest::keyClick(m_window->readme(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(read(copy), original);
        // Mixed line ends would bring up a notice on Open, so this also requires every corpus file
        // to use one kind throughout.
        QVERIFY(m_prompts->messages.isEmpty());
    }
};

// Supplies main() with the QApplication that widgets need. The moc output is included after it
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestOpenSave)
#include "tst_openSave.moc"
