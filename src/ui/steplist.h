#pragma once

#include "document/stepindex.h"

#include <QSignalBlocker>
#include <QTreeWidget>

#include <climits>
#include <optional>

namespace quillmark {

// The step list: one entry per step of the document, beneath a few entries
// that belong to no step (the summary of the readme's problems and the
// problems of its header). A click on a step's entry, a move onto it with the
// keyboard, and Enter on it each ask for that step to be shown; on a problem's
// entry they ask for its line; on the summary they do nothing. The window does
// the showing.
//
// Entries say what they are in their data, never by their row: a step's entry
// holds its position among the steps (kStepRole), a problem's entry its line
// (kLineRole), and the summary neither.
class StepList : public QTreeWidget
{
    Q_OBJECT

public:
    static constexpr int kStepRole = Qt::UserRole + 1;
    static constexpr int kLineRole = Qt::UserRole + 2;

    explicit StepList(QWidget *parent);

    // Makes an entry the list's step at position (0-based, in text order).
    static void markStep(QTreeWidgetItem &entry, int position);
    // Makes an entry one that shows the given line (0-based) and no step.
    static void markLine(QTreeWidgetItem &entry, qint32 line);
    static std::optional<int> stepOf(const QTreeWidgetItem *entry);
    static std::optional<qint32> lineOf(const QTreeWidgetItem *entry);

    // The entry of the step at position, or null; and how many steps there are.
    static QTreeWidgetItem *stepEntry(const QTreeWidget &list, int position);
    static int stepCount(const QTreeWidget &list);
    // The row of the first step's entry: the rows above it belong to no step.
    static int firstStepRow(const QTreeWidget &list);

    // Shows the steps of the index, one entry each, beneath the entries of no
    // step. With keepEntries, the entries there already stay and only those
    // whose step changed are altered (a rebuild after Add touches one), else
    // the list starts empty. Either way the list is as a new one would be:
    // no current entry, scrolled to the top. Returns how many step entries
    // stayed from before (the first ones); the rest are new.
    int showSteps(const StepIndex &index, bool keepEntries);

    // Changes to many entries' data (tooltips, icons) that the view hears of
    // once, as one range, when the batch ends. Each change heard on its own
    // costs the view a look-up and a repaint request, which tens of thousands
    // of steps turn into a pause. Rows are added or removed outside a batch.
    class Batch
    {
    public:
        explicit Batch(QTreeWidget &list);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;
        // Says that the entry in this top-level row changed.
        void touched(int row);

    private:
        QTreeWidget &m_list;
        QSignalBlocker m_blocker;
        int m_first = INT_MAX;
        int m_last = -1;
    };

signals:
    void stepChosen(QTreeWidgetItem *node);
    void lineChosen(qint32 line);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void choose(QTreeWidgetItem *entry);
};

} // namespace quillmark
