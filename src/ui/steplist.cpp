#include "ui/steplist.h"

#include <QKeyEvent>

namespace quillmark {

StepList::StepList(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    connect(this, &QTreeWidget::itemClicked, this, &StepList::stepChosen);
}

void StepList::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (currentItem())
            emit stepChosen(currentItem());
        return;
    }
    // Only a move made by a key shows the step: the current entry also
    // changes when the list is rebuilt or first receives the focus.
    QTreeWidgetItem *before = currentItem();
    QTreeWidget::keyPressEvent(event);
    if (currentItem() && currentItem() != before)
        emit stepChosen(currentItem());
}

} // namespace quillmark
