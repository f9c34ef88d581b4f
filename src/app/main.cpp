#include "ui/form1.h"
#include "ui/prompts.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmark"));

    quillmark::DialogPrompts prompts;
    quillmark::Form1 window(prompts);
    window.show();
    return QApplication::exec();
}
