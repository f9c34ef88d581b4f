// The least a Qt Widgets program does to show a window: one empty QWidget.
// It reports its first shown window like the benchmarked program does.

#include "firstshow.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    new quillmark::bench::FirstShowReporter(window);
    window.show();
    return QApplication::exec();
}
