// A bare QPlainTextEdit holding a readme file, for the time and the peak
// memory the toolkit needs for the text alone. Usage: bareplaintextedit
// [--work] FILE. The time reported is when the text is shown, the memory
// once its events have run; with --work, after a key typed and the text
// saved to a file as well (what of a session the bare editor can do).

#include "firstshow.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTextBlock>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    const bool session = args.contains(QStringLiteral("--work"));
    const QString path = args.last();

    QPlainTextEdit edit;
    edit.resize(465, 433); // the size of the main window's editor
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    new quillmark::bench::FirstShowReporter(edit, [&] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(path));
        QStringDecoder decoder("windows-1252");
        edit.setPlainText(decoder.decode(file.readAll()));
        quillmark::bench::ProcessUntilPainted(*edit.viewport());
        const double shown = quillmark::bench::MillisecondsSinceLaunch();
        quillmark::bench::ProcessFor(20);
        if (session) {
            QTextCursor middle(edit.document()->findBlockByNumber(edit.blockCount() / 2));
            edit.setTextCursor(middle);
            for (const int key : {Qt::Key_X, Qt::Key_Y}) {
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier,
                                QString(QChar(key).toLower()));
                QApplication::sendEvent(&edit, &press);
            }
            quillmark::bench::ProcessFor(400);
            QTemporaryDir dir;
            QFile saved(dir.filePath(QStringLiteral("saved.txt")));
            QStringEncoder encoder("windows-1252");
            if (!saved.open(QIODevice::WriteOnly) ||
                saved.write(encoder.encode(
                    edit.toPlainText().replace(QChar(u'\n'), QStringLiteral("\r\n")))) < 0)
                qFatal("cannot save");
            saved.close();
            quillmark::bench::ProcessFor(50);
        }
        quillmark::bench::ReportAndQuit(QString(), shown);
    });
    edit.show();
    return QApplication::exec();
}
