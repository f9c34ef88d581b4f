// A bare QTextEdit holding a readme file, for the peak memory the toolkit
// needs for the text alone. Usage: baretextedit FILE [--layout]; with
// --layout the whole document is laid out, as the editor's margin rule needs.

#include "firstshow.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QStringDecoder>
#include <QTextEdit>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    const bool layout = args.contains(QStringLiteral("--layout"));

    QTextEdit edit;
    edit.resize(465, 433); // the size of the main window's editor
    new quillmark::bench::FirstShowReporter(edit, [&] {
        QFile file(args.value(1));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(args.value(1)));
        QStringDecoder decoder("windows-1252");
        edit.setPlainText(decoder.decode(file.readAll()));
        if (layout)
            edit.document()->documentLayout()->documentSize();
        QCoreApplication::processEvents();
        quillmark::bench::ReportAndQuit();
    });
    edit.show();
    return QApplication::exec();
}
