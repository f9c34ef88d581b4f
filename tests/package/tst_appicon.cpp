#include "ui/appicon.h"

#include <QImage>
#include <QPixmap>
#include <QtTest>

using namespace quillmark;

class TestAppIcon : public QObject
{
    Q_OBJECT

private slots:
    void eachSizeIsItsOwnDrawing();
    void sharpOnHighDensityScreens();
    void windowsNameTheirDesktopEntry();
};

// Every size the desktop asks for comes from its own rendering of the SVG,
// compiled in; an empty or missing resource gives a null pixmap.
void TestAppIcon::eachSizeIsItsOwnDrawing()
{
    const QIcon icon = AppIcon();
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const QSize wanted(size, size);
        QVERIFY2(icon.availableSizes().contains(wanted), qPrintable(QString::number(size)));
        const QImage image(QStringLiteral(":/icons/%1.png").arg(size));
        QCOMPARE(image.size(), wanted);
        // Drawn: the page in the middle is opaque, the corner beside it is not.
        QCOMPARE(image.pixelColor(0, size - 1).alpha(), 0);
        QCOMPARE(image.pixelColor(size / 2, size / 2).alpha(), 255);
    }
}

// A 16-pixel icon on a 2x screen is the 32-pixel drawing, not 16 pixels scaled up.
void TestAppIcon::sharpOnHighDensityScreens()
{
    const QPixmap pixmap = AppIcon().pixmap(QSize(16, 16), 2.0);
    QCOMPARE(pixmap.size(), QSize(32, 32));
    QImage native = QImage(QStringLiteral(":/icons/32.png"))
                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    native.setDevicePixelRatio(2.0);
    QCOMPARE(pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), native);
}

// The id Wayland looks the icon up by is the installed desktop entry's name.
void TestAppIcon::windowsNameTheirDesktopEntry()
{
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral(QUILLMARK_APP_ID));
}

QTEST_MAIN(TestAppIcon)
#include "tst_appicon.moc"
