#include "ui/steplist.h"

#include <QKeyEvent>

#include <algorithm>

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

namespace {

// Shrinking the list by many entries one at a time costs more than new ones.
constexpr int kMostEntriesRemoved = 64;

QString EntryText(const StepIndexEntry &step)
{
    return QString::number(step.number) + QLatin1Char(' ') + step.title;
}

// What the window finds the step's marker by.
QString EntryKey(const StepIndexEntry &step)
{
    return QLatin1Char('a') + QString::number(step.number);
}

} // namespace

int StepList::showSteps(const StepIndex &index, bool keepEntries)
{
    const int wanted = int(index.size());
    int first = firstStepRow(*this);
    if (keepEntries && topLevelItemCount() - first - wanted > kMostEntriesRemoved)
        keepEntries = false;
    if (!keepEntries) {
        clear();
        first = 0;
    }
    // The list's steps follow the entries of no step, in order.
    const int kept = std::min(topLevelItemCount() - first, wanted);
    {
        Batch batch(*this);
        for (int i = 0; i < kept; ++i) {
            QTreeWidgetItem *entry = topLevelItem(first + i);
            const QString text = EntryText(index[i]);
            if (entry->text(0) != text) {
                entry->setText(0, text);
                entry->setData(0, Qt::UserRole, EntryKey(index[i]));
                batch.touched(first + i);
            }
        }
    }
    for (int row = topLevelItemCount() - 1; row >= first + wanted; --row)
        delete takeTopLevelItem(row);
    QList<QTreeWidgetItem *> added;
    added.reserve(wanted - kept);
    for (int i = kept; i < wanted; ++i) {
        auto *entry = new QTreeWidgetItem(QStringList{EntryText(index[i])});
        entry->setData(0, Qt::UserRole, EntryKey(index[i]));
        markStep(*entry, i);
        added.append(entry);
    }
    addTopLevelItems(added);
    if (keepEntries) {
        clearSelection();
        setCurrentItem(nullptr);
        scrollToTop();
    }
    return kept;
}

StepList::Batch::Batch(QTreeWidget &list) : m_list(list), m_blocker(list.model()) {}

StepList::Batch::~Batch()
{
    m_blocker.unblock();
    if (m_last < 0)
        return;
    QAbstractItemModel *model = m_list.model();
    emit model->dataChanged(model->index(m_first, 0), model->index(m_last, 0));
}

void StepList::Batch::touched(int row)
{
    m_first = std::min(m_first, row);
    m_last = std::max(m_last, row);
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
