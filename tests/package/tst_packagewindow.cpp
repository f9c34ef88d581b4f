#include "editor/editorcontrol.h"
#include "support/scriptedprompts.h"
#include "support/testfiles.h"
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
    QCOMPARE(diff->toPlainText(), QStringLiteral("--- a/include/new.php\n+++ b/include/new.php\n"
                                                 "@@ -0,0 +1,3 @@\n+<?php\n+echo 2;\n+echo 1;\n"));
}

QTEST_MAIN(TestPackageWindow)
#include "tst_packagewindow.moc"
