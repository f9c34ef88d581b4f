// A bare QPlainTextEdit holding a readme file, for the peak memory the
// toolkit needs for the text alone. Usage: bareplaintextedit FILE; the
// memory is reported once the text is shown and its events have run.

#include "firstshow.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QStringDecoder>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();

    QPlainTextEdit edit;
    edit.resize(465, 433); // the size of the main window's editor
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    new quillmark::bench::FirstShowReporter(edit, [&] {
        QFile file(args.value(1));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(args.value(1)));
        QStringDecoder decoder("windows-1252");
        edit.setPlainText(decoder.decode(file.readAll()));
        QCoreApplication::processEvents();
        quillmark::bench::ReportAndQuit();
    });
    edit.show();
    return QApplication::exec();
}
