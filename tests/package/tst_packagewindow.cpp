#include "document/headerreadback.h"
#include "editor/editorcontrol.h"
#include "support/scriptedprompts.h"
#include "support/testfiles.h"
#include "ui/draftcommand.h"
#include "ui/mainwindow.h"

#include <QAction>
#include <QDialog>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace quillmark;

namespace {

// Uploads a new file from the package, then edits it.
const QString kReadme = QStringLiteral("#---------[ 1. UPLOAD ]------\r\n\r\n"
                                       "files/include/new.php to /include/\r\n\r\n"
                                       "#---------[ 2. OPEN ]------\r\n\r\ninclude/new.php\r\n\r\n"
                                       "#---------[ 3. FIND ]------\r\n\r\n<?php\r\n\r\n"
                                       "#---------[ 4. AFTER, ADD ]------\r\n\r\necho 2;\r\n");

} // namespace

class TestPackageWindow : public QObject
{
    Q_OBJECT

private slots:
    void checkAsksForThePackageAndUploadsItsFiles();
    void draftAsksForWhatTheHeaderLacks();
};

// The package is asked for once, beside the forum; its files are uploaded,
// so the later steps apply and the install diff shows the new file.
void TestPackageWindow::checkAsksForThePackageAndUploadsItsFiles()
{
    QTemporaryDir dir;
    QVERIFY(test::WriteFileBytes(dir.filePath("forum/index.php"), "<?php\n"));
    QVERIFY(test::WriteFileBytes(dir.filePath("mod/files/include/new.php"), "<?php\necho 1;\n"));
    ScriptedPrompts prompts;
    MainWindow window(prompts);
    window.show();
    window.readme()->setText(kReadme);
    window.reloadList();
    auto trigger = [&](const QString &name) {
        for (QAction *action : window.findChild<QTreeWidget *>("TreeList")->actions())
            if (action->objectName() == name)
                return action->trigger();
        QFAIL(qPrintable(name));
    };

    prompts.folderAnswers.enqueue(dir.filePath("forum"));
    prompts.folderAnswers.enqueue(dir.filePath("mod"));
    trigger("CheckAgainstSource");
    QCOMPARE(prompts.folderCaptions.size(), 2);
    QVERIFY(prompts.folderCaptions.last().contains(u"package"));
    QVERIFY2(prompts.messages.last().contains(u"Every step applies"),
             qPrintable(prompts.messages.last()));
    trigger("CheckAgainstSource");
    QCOMPARE(prompts.folderCaptions.size(), 2); // once per document

    trigger("ShowInstallDiff");
    const auto *diff = window.findChild<QPlainTextEdit *>("InstallDiffText");
    QVERIFY(diff);
    QCOMPARE(diff->toPlainText(), QStringLiteral("--- /dev/null\n+++ b/include/new.php\n"
                                                 "@@ -0,0 +1,3 @@\n+<?php\n+echo 2;\n+echo 1;\n"));
}

// Title, version and author are asked for when the document lacks them; an
// answer left empty leaves the field for the lint.
void TestPackageWindow::draftAsksForWhatTheHeaderLacks()
{
    QTemporaryDir dir;
    QVERIFY(test::WriteFileBytes(dir.filePath("stock/index.php"), "a();\n"));
    QVERIFY(test::WriteFileBytes(dir.filePath("modded/index.php"), "a();\nb();\n"));
    ScriptedPrompts prompts;
    prompts.folderAnswers.enqueue(dir.filePath("stock"));
    prompts.folderAnswers.enqueue(dir.filePath("modded"));
    prompts.lineAnswers.enqueue("Demo");
    prompts.lineAnswers.enqueue("1.0");
    const std::optional<QString> text = DraftStepsFromChanges(nullptr, prompts, QString());
    QVERIFY(text);
    QCOMPARE(prompts.asked.size(), 3);
    HeaderFields fields;
    ReadHeader(*text, fields);
    QCOMPARE(QStringList({fields.Title, fields.Version, fields.Author}),
             QStringList({"Demo", "1.0", ""}));
    // A header that has them is not asked about.
    ScriptedPrompts again;
    again.folderAnswers.enqueue(dir.filePath("stock"));
    again.folderAnswers.enqueue(dir.filePath("modded"));
    QVERIFY(
        DraftStepsFromChanges(nullptr, again, QString(*text).replace("Author:  ", "Author:  Ann")));
    QCOMPARE(again.asked.size(), 0);
}

QTEST_MAIN(TestPackageWindow)
#include "tst_packagewindow.moc"
