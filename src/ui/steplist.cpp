/*
 * Shows a flat list in which any other rows come first and the steps follow, one StepEntry each.
 * m_steps mirrors the step rows in order, and rows are looked up by arithmetic on it, so steps are
 * added and removed through replaceSteps(), which changes both together. Lint, package and source
 * check each have their own annotation on an entry; data() merges them when the view asks.
 * Changing an annotation or position does not notify the view by itself: callers report the rows
 * through a Batch. A click or key ends in stepChosen or lineChosen.
 */
#include "ui/steplist.h"

#include <QKeyEvent>

#include <algorithm>
#include <memory>

namespace quillmark {

namespace {

// Tooltips are rich text when they look like it: file text is escaped.
QString Paragraph(const QStringList &lines)
{
    QStringList escaped;
    for (const QString &line : lines)
        escaped << line.toHtmlEscaped();
    // The lines are escaped before they are joined, or the breaks between them would be escaped
    // too. With "pre", runs of spaces survive and long lines do not wrap.
    return QStringLiteral("<p style='white-space:pre'>") + escaped.join(QStringLiteral("<br>")) +
           QStringLiteral("</p>");
}

// Shrinking the list by many entries one at a time costs more than taking
// them all out and putting the kept ones back.
constexpr int kMostEntriesRemoved = 64;

} // namespace

// A step's entry: its text, key and tooltip are made from its position, its
// title and the annotations when asked for, so that renumbering the entries
// below a new step changes a number in each, not their data.
class StepList::StepEntry : public QTreeWidgetItem
{
public:
    StepEntry(int position, const QString &title, const QString &written)
        : QTreeWidgetItem(QTreeWidgetItem::UserType), m_position(position), m_title(title),
          m_written(written)
    {
    }

    int position() const { return m_position; }
    const QString &title() const { return m_title; }
    void setPosition(int position) { m_position = position; }
    StepAnnotation &annotation(Annotator annotator)
    {
        // Asking for the package's annotation creates it, so readers test hasAnnotation() first,
        // as StepList::annotation() does.
        if (annotator == Annotator::Package) {
            if (!m_package)
                m_package = std::make_unique<StepAnnotation>();
            return *m_package;
        }
        return annotator == Annotator::Lint ? m_lint : m_sourceCheck;
    }
    bool hasAnnotation(Annotator annotator) const
    {
        return annotator != Annotator::Package || m_package;
    }
    void setAnnotation(Annotator annotator, const StepAnnotation &annotation)
    {
        // An icon alone does not keep the annotation: without attention it would not be shown
        // anyway.
        if (annotator == Annotator::Package && annotation.attention == Attention::None &&
            annotation.lines.isEmpty())
            m_package.reset(); // most steps upload nothing: nothing kept for them
        else
            this->annotation(annotator) = annotation;
    }

    QVariant data(int column, int role) const override
    {
        if (column != 0)
            return QTreeWidgetItem::data(column, role);
        switch (role) {
        case Qt::DisplayRole:
            return shownText();
        case Qt::ToolTipRole: {
            QString tip = Paragraph(QStringList{shownText()} + m_lint.lines);
            if (m_package && !m_package->lines.isEmpty())
                tip += Paragraph(m_package->lines);
            if (!m_sourceCheck.lines.isEmpty())
                tip += Paragraph(m_sourceCheck.lines);
            return tip;
        }
        case Qt::DecorationRole: {
            // On a tie the package wins over the lint and the source check over both. With all
            // three at Warning, ">=" puts the package in the lint's place, then the strict ">"
            // fails and the source check's icon is shown.
            const StepAnnotation *most = &m_lint;
            if (m_package && m_package->attention >= most->attention)
                most = m_package.get();
            const StepAnnotation &shown =
                most->attention > m_sourceCheck.attention ? *most : m_sourceCheck;
            if (shown.attention == Attention::None)
                return QVariant();
            return shown.icon;
        }
        case Qt::UserRole: // the key the window's first version found the marker by
            // Follows the position, not the number as written: a step written "29bis" at position
            // 29 has the key "a30".
            return QString(QLatin1Char('a') + QString::number(m_position + 1));
        case kStepRole:
            return m_position;
        default:
            return QTreeWidgetItem::data(column, role);
        }
    }

private:
    QString shownText() const
    {
        // The number as written ("29bis"), else the position.
        return (m_written.isEmpty() ? QString::number(m_position + 1) : m_written) +
               QLatin1Char(' ') + m_title;
    }

    int m_position;
    QString m_title;
    QString m_written;
    StepAnnotation m_lint;
    StepAnnotation m_sourceCheck;
    // The package's findings stand on its UPLOAD steps only: made when said.
    std::unique_ptr<StepAnnotation> m_package;
};

StepList::StepList(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    connect(this, &QTreeWidget::itemClicked, this, &StepList::choose);
}

StepList::~StepList() = default;

void StepList::markLine(QTreeWidgetItem &entry, qint32 line)
{
    entry.setData(0, kLineRole, line);
}

std::optional<int> StepList::stepOf(const QTreeWidgetItem *entry)
{
    // An item answers with an invalid QVariant for a role that was not set, which tells other
    // entries from steps.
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
    // Counts back from the end, which holds because the steps are the last rows. Any other tree is
    // searched, and one without steps gives its row count.
    if (const auto *steps = qobject_cast<const StepList *>(&list))
        return list.topLevelItemCount() - int(steps->m_steps.size());
    const int rows = list.topLevelItemCount();
    int row = 0;
    while (row < rows && !stepOf(list.topLevelItem(row)))
        ++row;
    return row;
}

QTreeWidgetItem *StepList::stepEntry(const QTreeWidget &list, int position)
{
    if (const auto *steps = qobject_cast<const StepList *>(&list))
        return position >= 0 && position < steps->m_steps.size() ? steps->m_steps[position]
                                                                 : nullptr;
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
        // An empty optional equals no number, so an entry that is not a step does not match even
        // position 0.
        if (stepOf(list.topLevelItem(row)) == position)
            return list.topLevelItem(row);
    }
    return nullptr;
}

int StepList::stepCount(const QTreeWidget &list)
{
    if (const auto *steps = qobject_cast<const StepList *>(&list))
        return int(steps->m_steps.size());
    int count = 0;
    for (int row = 0; row < list.topLevelItemCount(); ++row)
        count += stepOf(list.topLevelItem(row)) ? 1 : 0;
    return count;
}

// Puts entries for the titles in place of the removed ones and renumbers those below. With five
// steps, replacing two from position 1 by one title leaves four, and the entries once at 3 and 4
// move to 2 and 3. Numbers may be shorter than titles: a missing one is empty, and the entry shows
// its position.
void StepList::replaceSteps(int first, int removed, const QStringList &titles,
                            const QStringList &numbers)
{
    first = std::clamp(first, 0, int(m_steps.size()));
    // Depends on first being clamped already: with five steps, first 4 and removed 3 become 4 and
    // 1.
    removed = std::clamp(removed, 0, int(m_steps.size()) - first);
    // Taken before anything changes, since it is computed from both the rows and m_steps, which
    // disagree for a while below.
    const int top = firstStepRow(*this);
    // The new entries are made while the old ones still exist, as a source check annotation may be
    // copied across. Lint and package annotations start blank.
    QList<StepEntry *> added;
    added.reserve(titles.size());
    for (qsizetype i = 0; i < titles.size(); ++i) {
        added.append(new StepEntry(first + int(i), titles[i], numbers.value(i)));
        // A step put back in its place under its title (its number edited)
        // keeps what the source check said of it until the next check.
        if (i < removed && m_steps[first + int(i)]->title() == titles[i])
            added.last()->annotation(Annotator::SourceCheck) =
                m_steps[first + int(i)]->annotation(Annotator::SourceCheck);
    }

    if (removed > kMostEntriesRemoved) {
        // Hands over ownership of all entries: the removed ones are deleted here, and the others
        // must go back into the tree.
        QList<QTreeWidgetItem *> all = invisibleRootItem()->takeChildren();
        for (int i = first; i < first + removed; ++i)
            delete m_steps[i];
        QList<QTreeWidgetItem *> kept = all.mid(0, top);
        m_steps.remove(first, removed);
        m_steps.insert(first, added.size(), nullptr);
        std::copy(added.begin(), added.end(), m_steps.begin() + first);
        kept.reserve(top + m_steps.size());
        for (StepEntry *entry : std::as_const(m_steps))
            kept.append(entry);
        addTopLevelItems(kept);
    } else {
        // From the last to the first, so that the rows and positions still to be removed do not
        // shift. A taken item belongs to the caller, hence the delete.
        for (int i = first + removed - 1; i >= first; --i) {
            delete takeTopLevelItem(top + i);
            m_steps.remove(i);
        }
        m_steps.insert(first, added.size(), nullptr);
        std::copy(added.begin(), added.end(), m_steps.begin() + first);
        QList<QTreeWidgetItem *> items(added.begin(), added.end());
        insertTopLevelItems(top + first, items);
    }
    // The entries below show their new numbers.
    const int moved = first + int(added.size());
    // When as many entries came as went, those below keep their positions.
    if (removed != added.size() && moved < m_steps.size()) {
        Batch batch(*this);
        for (int i = moved; i < m_steps.size(); ++i)
            m_steps[i]->setPosition(i);
        batch.touched(top + moved);
        batch.touched(top + int(m_steps.size()) - 1);
    }
}

void StepList::resetView()
{
    clearSelection();
    setCurrentItem(nullptr);
    scrollToTop();
}

bool StepList::annotate(QTreeWidgetItem *entry, Annotator annotator,
                        const StepAnnotation &annotation)
{
    // Null for a null entry as well as for one that is not a step; both give false.
    auto *step = dynamic_cast<StepEntry *>(entry);
    if (!step)
        return false;
    step->setAnnotation(annotator, annotation);
    return true;
}

const StepAnnotation *StepList::annotation(const QTreeWidgetItem *entry, Annotator annotator)
{
    // The const_cast is needed because annotation() may create one; the test below keeps that from
    // happening. A step without package findings gives the shared blank. A pointer to a package
    // annotation is valid until that annotation is cleared or the entry deleted.
    auto *step = dynamic_cast<StepEntry *>(const_cast<QTreeWidgetItem *>(entry));
    if (!step)
        return nullptr;
    static const StepAnnotation none;
    return step->hasAnnotation(annotator) ? &step->annotation(annotator) : &none;
}

// While the blocker lives the view hears nothing from the model, so rows must not be added or
// removed under a Batch.
StepList::Batch::Batch(QTreeWidget &list) : m_list(list), m_blocker(list.model()) {}

StepList::Batch::~Batch()
{
    // Must come before the emit, which would otherwise be blocked too. If no row was touched,
    // nothing is sent.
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
    // Tests whether there is a position, not its value, so the step at 0 counts. A null entry has
    // neither position nor line and emits nothing.
    if (stepOf(entry))
        emit stepChosen(entry);
    else if (const std::optional<qint32> line = lineOf(entry))
        emit lineChosen(*line);
}

void StepList::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter shows the current entry again even when it has not changed, and the base class
        // does not see the key.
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
