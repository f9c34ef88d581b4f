// The least a Qt Widgets program does to show a window: one empty QWidget.
// It reports its first shown window like the benchmarked program does. With
// --label the window holds one line of text, so that the program also pays
// for the font set-up that any window with text needs.

#include "firstshow.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    if (QApplication::arguments().contains(QStringLiteral("--label")))
        new QLabel(QStringLiteral("Quillmark"), &window);
    new quillmark::bench::FirstShowReporter(window);
    window.show();
    return QApplication::exec();
}
