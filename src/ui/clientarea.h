#pragma once

#include <QHash>
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace quillmark {

// The main window's client area: its controls sit where the designer put them
// at the designed size, and when the window is resized the document editor
// takes the room given or taken, the step list grows downwards, and the
// controls below the editor move with the bottom edge (those that span the
// editor's width stretch with it). A bar attached beneath the editor (the find
// bar) takes its height from the editor while it is shown.
class ClientArea : public QWidget
{
    Q_OBJECT

public:
    ClientArea(QSize designedSize, QWidget *parent);

    // Records every child's geometry as it is now as its designed place; call
    // once the children are built and at the designed size.
    void captureDesign();
    // The designed height of the editor (the layouts switch between two).
    void setDesignedHeight(QWidget *child, int height);
    // A bar shown under the editor, as wide as it.
    void attachBelowEditor(QWidget *editor, QWidget *bar);

    QSize designedSize() const { return m_designed; }
    // The smallest size: the designed width, and the designed height less
    // what the editor can give up of its smallest designed height.
    QSize minimumFor(int smallestDesignedEditorHeight) const;
    QSize sizeHint() const override { return m_designed; }

    // Places every child for the area's current size.
    void relayout();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Anchor { Fixed, Stretch, Move };
    struct Place
    {
        QRect designed;
        Anchor horizontal = Anchor::Fixed;
        Anchor vertical = Anchor::Fixed;
    };

    QSize m_designed;
    QHash<QWidget *, Place> m_places;
    QPointer<QWidget> m_editor;
    QPointer<QWidget> m_bar;
};

} // namespace quillmark
