/*
 * Fits a fixed design to the window's actual size. captureDesign records the rectangles of the
 * direct children, and relayout computes each place anew from those records, so rounding or
 * clamping in one resize does not carry into the next. Resizing, a changed designed height and the
 * bar's own events all end in relayout, which also cuts the bar's strip out of the editor's
 * height.
 */
#include "ui/clientarea.h"

#include <QEvent>

#include <algorithm>

namespace quillmark {

namespace {

// The editor keeps at least this many pixels when the window is made smaller
// than designed.
constexpr int kSmallestEditorHeight = 80;

// Matched by object name; when both vertical flags are set, stretching wins over following the
// bottom edge.
struct Rule
{
    const char *name;
    bool stretchesWide;
    bool stretchesTall;
    bool followsBottom;
};

// Children not named here keep their designed place.
constexpr Rule kRules[] = {
    {"TreeList", false, true, false},     {"readme", true, true, false},
    {"Line3", true, false, true},         {"NewType", true, false, true},
    {"NewField", true, false, true},      {"AddButton", false, false, true},
    {"CancelButton", false, false, true}, {"Line1", true, false, true},
    {"Line2", true, false, true},         {"Frame1", false, false, true},
    {"Frame2", false, false, true},       {"Frame3", false, false, true},
    {"Command1", false, false, true},     {"Options", false, false, true},
};

} // namespace

ClientArea::ClientArea(QSize designedSize, QWidget *parent)
    : QWidget(parent), m_designed(designedSize)
{
    resize(designedSize);
}

// Call it while the children stand at their designed geometry: what they have now becomes the
// design.
void ClientArea::captureDesign()
{
    m_places.clear();
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        Place place;
        place.designed = child->geometry();
        for (const Rule &rule : kRules) {
            if (child->objectName() != QLatin1String(rule.name))
                continue;
            place.horizontal = rule.stretchesWide ? Anchor::Stretch : Anchor::Fixed;
            place.vertical = rule.stretchesTall   ? Anchor::Stretch
                             : rule.followsBottom ? Anchor::Move
                                                  : Anchor::Fixed;
        }
        m_places.insert(child, place);
    }
    relayout();
}

void ClientArea::setDesignedHeight(QWidget *child, int height)
{
    auto it = m_places.find(child);
    if (it == m_places.end()) {
        child->resize(child->width(), height);
        return;
    }
    // Changed in the record, not on the widget, since the next relayout would undo a direct
    // resize.
    it->designed.setHeight(height);
    relayout();
}

void ClientArea::attachBelowEditor(QWidget *editor, QWidget *bar)
{
    m_editor = editor;
    m_bar = bar;
    bar->installEventFilter(this);
    relayout();
}

QSize ClientArea::minimumFor(int smallestDesignedEditorHeight) const
{
    // An editor designed 200 high lets the window lose 120; one of 80 or less lets it lose
    // nothing.
    const int shrink = std::max(0, smallestDesignedEditorHeight - kSmallestEditorHeight);
    return {m_designed.width(), m_designed.height() - shrink};
}

void ClientArea::relayout()
{
    // Width only grows past the design, but dh may be negative: 50 pixels short, tall children
    // shrink by 50 and bottom ones move up 50.
    const int dw = std::max(0, width() - m_designed.width());
    const int dh = height() - m_designed.height();
    for (auto it = m_places.cbegin(); it != m_places.cend(); ++it) {
        QWidget *child = it.key();
        // The bar is placed along with the editor; its own recorded place would override that.
        if (child == m_bar)
            continue;
        QRect r = it->designed;
        if (it->horizontal == Anchor::Stretch)
            r.setWidth(r.width() + dw);
        if (it->vertical == Anchor::Stretch)
            r.setHeight(std::max(kSmallestEditorHeight / 2, r.height() + dh));
        else if (it->vertical == Anchor::Move)
            r.translate(0, dh);
        // isHidden tells an explicit hide, so a bar in a window not yet shown still gets its room.
        if (child == m_editor && m_bar && !m_bar->isHidden()) {
            const int barHeight = m_bar->sizeHint().height();
            r.setHeight(std::max(kSmallestEditorHeight / 2, r.height() - barHeight));
            // QRect::bottom() is the last row inside, hence the + 1: an editor at 100, cut from
            // 300 to 276 for a bar of 24, ends at 375 and the bar starts at 376.
            m_bar->setGeometry(r.left(), r.bottom() + 1, r.width(), barHeight);
        }
        child->setGeometry(r);
    }
}

void ClientArea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

bool ClientArea::eventFilter(QObject *watched, QEvent *event)
{
    // A layout request can mean a new size hint, so the strip is measured again.
    if (watched == m_bar && (event->type() == QEvent::Show || event->type() == QEvent::Hide ||
                             event->type() == QEvent::LayoutRequest))
        relayout();
    return QWidget::eventFilter(watched, event);
}

} // namespace quillmark
