#pragma once

#include <QIcon>
#include <QSignalBlocker>
#include <QStringList>
#include <QTreeWidget>

#include <climits>
#include <optional>

namespace quillmark {

// How much a mark on a step asks for attention; the higher, the more.
enum class Attention { None, Ok, Note, Warning, Error };

// What one annotator (the lint, the source check) says of a step: a mark,
// its icon, and plain-text lines for the entry's tooltip.
struct StepAnnotation
{
    Attention attention = Attention::None;
    QIcon icon;
    QStringList lines;
};

enum class Annotator { Lint, SourceCheck, Package };

// The step list: one entry per step of the document, beneath a few entries
// that belong to no step (the summary of the readme's problems and the
// problems of its header). A click on a step's entry, a move onto it with the
// keyboard, and Enter on it each ask for that step to be shown; on a problem's
// entry they ask for its line; on the summary they do nothing. The window does
// the showing.
//
// Entries say what they are in their data, never by their row: a step's entry
// holds its position among the steps (kStepRole), a problem's entry its line
// (kLineRole), and the summary neither. A step's entry shows "N title", N its
// number as its marker writes it ("29bis"), or its position from 1 for a
// marker without one, and carries what each annotator says of the step: its icon
// is that of the mark asking for the most attention (the source check's on a
// tie, then the package's), its tooltip the full title and then every
// annotator's lines.
class StepList : public QTreeWidget
{
    Q_OBJECT

public:
    static constexpr int kStepRole = Qt::UserRole + 1;
    static constexpr int kLineRole = Qt::UserRole + 2;

    explicit StepList(QWidget *parent);
    ~StepList() override;

    // Makes an entry one that shows the given line (0-based) and no step.
    static void markLine(QTreeWidgetItem &entry, qint32 line);
    static std::optional<int> stepOf(const QTreeWidgetItem *entry);
    static std::optional<qint32> lineOf(const QTreeWidgetItem *entry);

    // The entry of the step at position, or null; and how many steps there are.
    static QTreeWidgetItem *stepEntry(const QTreeWidget &list, int position);
    static int stepCount(const QTreeWidget &list);
    // The row of the first step's entry: the rows above it belong to no step.
    static int firstStepRow(const QTreeWidget &list);

    // Replaces the entries of the steps [first, first + removed) with new
    // ones for steps of these titles, and renumbers the entries below. The
    // other entries stay as they are, with what the annotators said of them.
    // numbers: each new step's number as its marker writes it ("29bis"), shown
    // in place of its position where not empty (missing ones count as empty).
    void replaceSteps(int first, int removed, const QStringList &titles,
                      const QStringList &numbers = {});
    // As a new list is: no current entry, scrolled to the top.
    void resetView();

    // What an annotator says of a step's entry; an empty annotation takes
    // back what it said. False for an entry that is no step's.
    static bool annotate(QTreeWidgetItem *entry, Annotator annotator,
                         const StepAnnotation &annotation);
    static const StepAnnotation *annotation(const QTreeWidgetItem *entry, Annotator annotator);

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
    class StepEntry;
    void choose(QTreeWidgetItem *entry);

    QList<StepEntry *> m_steps; // in text order, below the entries of no step
};

} // namespace quillmark
