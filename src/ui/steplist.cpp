#include "ui/steplist.h"

#include <QKeyEvent>

namespace quillmark {

StepList::StepList(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    connect(this, &QTreeWidget::itemClicked, this, &StepList::choose);
}

void StepList::markStep(QTreeWidgetItem &entry, int position)
{
    entry.setData(0, kStepRole, position);
}

void StepList::markLine(QTreeWidgetItem &entry, qint32 line)
{
    entry.setData(0, kLineRole, line);
}

std::optional<int> StepList::stepOf(const QTreeWidgetItem *entry)
{
    const QVariant position = entry ? entry->data(0, kStepRole) : QVariant();
    if (!position.isValid())
        return std::nullopt;
    return position.toInt();
}

std::optional<qint32> StepList::lineOf(const QTreeWidgetItem *entry)
{
    const QVariant line = entry ? entry->data(0, kLineRole) : QVariant();
    if (!line.isValid())
        return std::nullopt;
    return line.toInt();
}

int StepList::firstStepRow(const QTreeWidget &list)
{
    const int rows = list.topLevelItemCount();
    int row = 0;
    while (row < rows && !stepOf(list.topLevelItem(row)))
        ++row;
    return row;
}

QTreeWidgetItem *StepList::stepEntry(const QTreeWidget &list, int position)
{
    if (position < 0)
        return nullptr;
    // The steps follow the entries of no step, in order; look further only
    // when that does not hold.
    QTreeWidgetItem *entry = list.topLevelItem(firstStepRow(list) + position);
    if (entry && stepOf(entry) == position)
        return entry;
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
        if (stepOf(list.topLevelItem(row)) == position)
            return list.topLevelItem(row);
    }
    return nullptr;
}

int StepList::stepCount(const QTreeWidget &list)
{
    int count = 0;
    for (int row = 0; row < list.topLevelItemCount(); ++row)
        count += stepOf(list.topLevelItem(row)) ? 1 : 0;
    return count;
}

void StepList::choose(QTreeWidgetItem *entry)
{
    if (stepOf(entry))
        emit stepChosen(entry);
    else if (const std::optional<qint32> line = lineOf(entry))
        emit lineChosen(*line);
}

void StepList::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        choose(currentItem());
        return;
    }
    // Only a move made by a key shows the step: the current entry also
    // changes when the list is rebuilt or first receives the focus.
    QTreeWidgetItem *before = currentItem();
    QTreeWidget::keyPressEvent(event);
    if (currentItem() && currentItem() != before)
        choose(currentItem());
}

} // namespace quillmark
