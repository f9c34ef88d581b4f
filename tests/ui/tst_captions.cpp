// Every caption fits the rectangle it is drawn in, measured with its own font
// at the scale the test runs at (registered at 100 %, 150 % and 200 % through
// QT_SCALE_FACTOR), and the frames hold their buttons below their captions.

#include "support/scriptedprompts.h"
#include "support/windowfixture.h"
#include "ui/headerdialog.h"
#include "ui/mainwindow.h"

#include <QComboBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTest>

#include <cmath>

using namespace quillmark;

namespace {

// Why a caption does not fit, or empty when it does.
QString Misfit(const QString &what, QSizeF needed, QSizeF room)
{
    // A quarter pixel of slack for the rounding of fractional advances.
    if (needed.width() <= room.width() + 0.25 && needed.height() <= room.height() + 0.25)
        return {};
    return QStringLiteral("%1 needs %2 x %3, has %4 x %5")
        .arg(what)
        .arg(needed.width())
        .arg(needed.height())
        .arg(room.width())
        .arg(room.height());
}

// Compares the label's text with its contents rectangle, both in device-independent pixels.
// Without word wrap the text is taken as a single line.
QString LabelMisfit(const QLabel &label)
{
    const QFontMetricsF fm(label.font());
    const QRectF room = label.contentsRect();
    if (!label.wordWrap())
        return Misfit(label.objectName(), {fm.horizontalAdvance(label.text()), fm.height()},
                      room.size());
    // Wrapped: every word fits the width, and all lines the height.
    qreal widest = 0;
    // Word wrap does not break inside a word, so a word that is too long would stick out at the
    // side even when the height is right.
    for (const QString &word : label.text().split(QLatin1Char(' ')))
        widest = std::max(widest, fm.horizontalAdvance(word));
    // The width is the label's own, so lines break where the label breaks them; the height of
    // 10000 only leaves room for the text to grow.
    const QRectF lines = fm.boundingRect(QRectF(0, 0, room.width(), 10000),
                                         Qt::TextWordWrap | label.alignment(), label.text());
    return Misfit(label.objectName(), {widest, lines.height()}, room.size());
}

// Asks the style which part of the button is left for the text, since the bevel or the radio
// indicator takes some of the widget. A button that is not a radio button is measured as a push
// button.
QString ButtonMisfit(const QAbstractButton &button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    const bool radio = qobject_cast<const QRadioButton *>(&button);
    const QRect room = button.style()->subElementRect(
        radio ? QStyle::SE_RadioButtonContents : QStyle::SE_PushButtonContents, &option, &button);
    const QFontMetricsF fm(button.font());
    return Misfit(button.objectName(), {fm.horizontalAdvance(button.text()), fm.height()},
                  room.size());
}

} // namespace

// Each test function gets a new main window with its header dialog open. The scale has to be in
// the environment before the application object is made, because Qt reads it then.
class TestCaptions : public QObject, public test::MainWindowFixture<>
{
    Q_OBJECT

private:
    // Usable only between init() and cleanup(), while m_window is set.
    QList<QWidget *> windows() const { return {m_window, m_window->headerDialog()}; }

private slots:
    void init()
    {
        QVERIFY(openWindow(test::WindowState::Shown));
        // The dialog is opened through its button, as a user would, and waited for, so that it has
        // its final layout when it is measured.
        m_window->findChild<QPushButton *>(QStringLiteral("Open_Header"))->click();
        QVERIFY(QTest::qWaitForWindowExposed(m_window->headerDialog()));
    }
    void cleanup() { closeWindow(); }

    void runsAtTheScaleAsked()
    {
        // Without the variable the expected ratio is 1; a value that is not a number becomes 0 and
        // fails the comparison.
        const double scale =
            qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
        QCOMPARE(m_window->devicePixelRatioF(), scale);
    }

    void everyCaptionFits()
    {
        QStringList misfits;
        // Counts the widgets looked at, so that a search that finds none cannot pass as "no
        // misfits".
        int measured = 0;
        for (QWidget *window : windows()) {
            for (QLabel *label : window->findChildren<QLabel *>()) {
                misfits << LabelMisfit(*label);
                ++measured;
            }
            for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
                misfits << ButtonMisfit(*button);
                ++measured;
            }
            for (QGroupBox *frame : window->findChildren<QGroupBox *>()) {
                // A title 40 wide in a font with an average character width of 6 needs 40 + 4 * 6
                // = 64 of the frame's width.
                const QFontMetricsF fm(frame->font());
                // The caption sits on the border with a gap on either side.
                misfits << Misfit(
                    frame->objectName(),
                    {fm.horizontalAdvance(frame->title()) + 4 * fm.averageCharWidth(), fm.height()},
                    frame->size());
                ++measured;
            }
        }
        // The step types in the drop-down list's field.
        auto *options = m_window->findChild<QComboBox *>(QStringLiteral("Options"));
        QStyleOptionComboBox option;
        option.initFrom(options);
        // The edit field leaves out the arrow and the border, so an item may fit the widget and
        // still be cut off here.
        const QRect field = options->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                             QStyle::SC_ComboBoxEditField, options);
        for (int i = 0; i < options->count(); ++i) {
            const QFontMetricsF fm(options->font());
            misfits << Misfit(options->itemText(i),
                              {fm.horizontalAdvance(options->itemText(i)), fm.height()},
                              field.size());
        }
        // A caption that fits gave an empty string; what remains are the failures, told together
        // in one message.
        misfits.removeAll(QString());
        QVERIFY(measured >= 23); // 9 labels, 11 buttons, 3 frames
        QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QStringLiteral("; "))));
    }

    // Drawn, not assumed: the frame alone is rendered and its left border
    // found; the caption's middle lies on the top line, the buttons below it.
    void framesHoldTheirButtonsBelowTheCaption()
    {
        const QList<QWidget *> overFrame2 = {
            m_window->findChild<QWidget *>(QStringLiteral("Command1")),
            m_window->findChild<QWidget *>(QStringLiteral("Options"))};
        const QList<QGroupBox *> frames = m_window->findChildren<QGroupBox *>();
        QCOMPARE(frames.size(), 3);
        for (QGroupBox *frame : frames) {
            const qreal ratio = frame->devicePixelRatioF();
            // The image is in device pixels: a frame of 100 x 40 at ratio 1.5 needs 150 x 60.
            QImage image(frame->size() * ratio, QImage::Format_RGB32);
            image.setDevicePixelRatio(ratio);
            const QColor background = frame->palette().color(QPalette::Window);
            image.fill(background);
            // DrawChildren is not among the flags, so the buttons are not drawn and cannot be
            // taken for the border.
            frame->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
            // The topmost drawn pixel of the left border, in the frame's pixels.
            int top = -1;
            // Goes down row by row through the leftmost two logical pixels (three device pixels at
            // 1.5) and stops at the first that is not background. Row 15 at 1.5 gives a top of 10.
            for (int y = 0; y < image.height() && top < 0; ++y) {
                for (int x = 0; x < int(2 * ratio) && top < 0; ++x) {
                    if (image.pixelColor(x, y) != background)
                        top = int(y / ratio);
                }
            }
            QVERIFY2(top >= 0, qPrintable(frame->objectName()));
            const qreal captionMiddle = QFontMetricsF(frame->font()).height() / 2;
            QVERIFY2(std::abs(top - captionMiddle) <= 2,
                     qPrintable(QStringLiteral("%1: border at %2, caption middle at %3")
                                    .arg(frame->objectName())
                                    .arg(top)
                                    .arg(captionMiddle)));

            // Only direct children, because geometry() is relative to the parent and deeper
            // widgets would use other coordinates.
            QList<QRect> rects;
            for (QWidget *w : frame->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                rects << w->geometry();
            if (frame->objectName() == QLatin1String("Frame2")) {
                // These widgets are placed over the frame and share its parent's coordinates. With
                // the frame at (10, 20), a widget at (30, 50) becomes (20, 30) inside it.
                for (QWidget *w : overFrame2)
                    rects << w->geometry().translated(-frame->pos());
            }
            QVERIFY(!rects.isEmpty());
            // The area for the buttons starts below the full caption height, rounded up (14.4
            // gives 15), and stays one pixel off the other three sides.
            const QRect inner = frame->rect().adjusted(
                1, int(std::ceil(QFontMetricsF(frame->font()).height())), -1, -1);
            for (const QRect &r : rects)
                QVERIFY2(inner.contains(r), qPrintable(frame->objectName()));
        }
    }
};

// The moc output is included after this because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestCaptions)
#include "tst_captions.moc"
