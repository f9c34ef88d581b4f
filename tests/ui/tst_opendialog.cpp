// The real Open dialog through the window's Open button: Qt lists no file
// whose name is not valid UTF-8, so such a file is opened by typing its name.

#include "editor/editorcontrol.h"
#include "ui/mainwindow.h"
#include "ui/prompts.h"

#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

using namespace quillmark;

namespace {

void WriteNative(const QByteArray &name, const QByteArray &bytes)
{
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, bytes.constData(), bytes.size()), bytes.size());
    ::close(fd);
}

// Types the name into the dialog once it is up and presses Return; whatever
// is still open a moment later (a refusal and the dialog) is closed, and
// its class names are put in leftOver.
void TypeIntoNextFileDialog(const QString &name, QStringList &leftOver)
{
    QTimer::singleShot(0, [name] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        edit->setText(name);
        QTest::keyClick(edit, Qt::Key_Return);
    });
    QTimer::singleShot(500, [&leftOver] {
        for (int i = 0; i < 5 && QApplication::activeModalWidget(); ++i) {
            leftOver.append(
                QString::fromLatin1(QApplication::activeModalWidget()->metaObject()->className()));
            QApplication::activeModalWidget()->close();
        }
    });
}

} // namespace

class TestOpenDialog : public QObject
{
    Q_OBJECT

private slots:
    void typedNames_data()
    {
        QTest::addColumn<QByteArrayList>("files"); // name bytes, then contents, pairwise
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("opened"); // the editor's text afterwards
        QTest::addColumn<QStringList>("leftOver");
        QTest::newRow("Latin-1 name typed")
            << QByteArrayList{"caf\xe9.txt", "latin"} << QString::fromUtf8("caf\u00e9.txt")
            << QStringLiteral("latin") << QStringList();
        QTest::newRow("the UTF-8 name comes first")
            << QByteArrayList{"caf\xe9.txt", "latin", "caf\xc3\xa9.txt", "utf8"}
            << QString::fromUtf8("caf\u00e9.txt") << QStringLiteral("utf8") << QStringList();
        QTest::newRow("ordinary name")
            << QByteArrayList{"plain.txt", "plain"} << QStringLiteral("plain.txt")
            << QStringLiteral("plain") << QStringList();
        // Still refused by the dialog, which stays open until it is closed.
        QTest::newRow("name of no file")
            << QByteArrayList{"caf\xe9.txt", "latin"} << QStringLiteral("cafe.txt") << QString()
            << QStringList{QStringLiteral("QMessageBox"), QStringLiteral("QFileDialog")};
    }
    void typedNames()
    {
        QFETCH(QByteArrayList, files);
        QFETCH(QString, typed);
        QFETCH(QString, opened);
        QFETCH(QStringList, leftOver);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray folder = QFile::encodeName(dir.path()) + '/';
        for (qsizetype i = 0; i + 1 < files.size(); i += 2)
            WriteNative(folder + files[i], files[i + 1]);

        DialogPrompts prompts;
        MainWindow window(prompts);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList left;
        TypeIntoNextFileDialog(dir.filePath(typed), left);
        window.findChild<QPushButton *>(QStringLiteral("Openbtn"))->click();
        QCOMPARE(window.readme()->text(), opened);
        QCOMPARE(left, leftOver);

        for (qsizetype i = 0; i + 1 < files.size(); i += 2)
            ::unlink((folder + files[i]).constData()); // QTemporaryDir cannot remove them
    }
};

QTEST_MAIN(TestOpenDialog)
#include "tst_opendialog.moc"
