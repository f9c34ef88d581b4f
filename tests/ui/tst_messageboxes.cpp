// The real message boxes show outside text (file names, reasons) as plain
// text: a name that looks like markup is neither rendered nor made a link.

#include "editor/editorcontrol.h"
#include "ui/mainwindow.h"
#include "ui/prompts.h"

#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace quillmark;

namespace {

struct SeenBox
{
    QString text;
    QString detail;
    bool plain = false; // every label of the box shows plain text without links
};

// Answers the next message box once it is up, recording what it showed.
void AnswerNextBox(SeenBox &seen, QMessageBox::StandardButton answer)
{
    QTimer::singleShot(0, [&seen, answer] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen.text = box->text();
        seen.detail = box->informativeText();
        seen.plain = true;
        for (QLabel *label : box->findChildren<QLabel *>()) {
            if (!label->text().isEmpty())
                seen.plain = seen.plain && label->textFormat() == Qt::PlainText &&
                             !label->openExternalLinks();
        }
        box->button(answer)->click();
    });
}

} // namespace

class TestMessageBoxes : public QObject
{
    Q_OBJECT

private slots:
    void namesThatLookLikeMarkup_data()
    {
        QTest::addColumn<QString>("name"); // a path below a scratch folder
        QTest::newRow("bold") << "<b>x</b>.txt";
        QTest::newRow("image") << "<img src=x>.txt";
        QTest::newRow("link") << "<a href=file:/x>click</a>.txt";
    }
    void namesThatLookLikeMarkup()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        // A folder by that name: Open refuses it with a message naming it.
        const QString path = dir.filePath(name);
        QVERIFY(QDir().mkpath(path));

        DialogPrompts prompts;
        MainWindow window(prompts);
        window.show();
        SeenBox seen;
        AnswerNextBox(seen, QMessageBox::Ok);
        QVERIFY(!window.openFile(path));
        QVERIFY2(seen.text.contains(name), qPrintable(seen.text));
        QVERIFY(seen.plain);

        // The save-changes question and a failed save's reason likewise.
        window.readme()->setText(QStringLiteral("typed"));
        seen = {};
        AnswerNextBox(seen, QMessageBox::Cancel);
        QVERIFY(!window.close());
        QVERIFY(seen.plain);
        QCOMPARE(seen.text, QStringLiteral("Save changes to Untitled?"));

        seen = {};
        AnswerNextBox(seen, QMessageBox::Ok);
        prompts.showMessage(&window, QStringLiteral("Error"),
                            QStringLiteral("There has been a error!"), name);
        QCOMPARE(seen.detail, name);
        QVERIFY(seen.plain);
        window.readme()->setText(QString());
    }
};

QTEST_MAIN(TestMessageBoxes)
#include "tst_messageboxes.moc"
