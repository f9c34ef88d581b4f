#include "ui/appicon.h"

#include <QGuiApplication>

namespace quillmark {

namespace {

// Names the installed desktop entry the windows belong to. Wayland shows no
// window icon: the compositor finds the icon and the name through this id, so
// it must be the desktop entry's file name. Runs as the application object is
// made, in every program that has the windows (this file is linked with them).
void NameDesktopEntry()
{
    QGuiApplication::setDesktopFileName(QStringLiteral(QUILLMARK_APP_ID));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(NameDesktopEntry)

// The PNGs are rendered from packaging/icons/<app id>.svg at build time and
// compiled in as the resource ":/icons/<n>.png" (packaging/CMakeLists.txt), the
// same files the installed hicolor theme gets. Pre-rendered sizes need no SVG
// plugin at run time, and each size is drawn for its pixels, not scaled.
QIcon AppIcon()
{
    static const int sizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};
    QIcon icon;
    for (int size : sizes)
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace quillmark
