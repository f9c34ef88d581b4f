#pragma once

#include "document/checkreadmesession.h"
#include "ui/steplist.h"

#include <QObject>
#include <QTimer>

#include <optional>

class QTreeWidgetItem;

namespace quillmark {

// The mark a finding of this severity puts on its step.
Attention AttentionOf(Severity severity);

class EditorControl;
class StepList;

// Keeps the step list in step with the document: one entry per step, the
// readme's problems on the steps they belong to (an icon and, in the step's
// tooltip beneath its full title, the messages), and, as entries above the
// steps, a summary ("N problems" or "No problems") followed by one entry per
// problem of no step (the header's), each with its severity's icon and
// showing its line when chosen.
// Refreshed whole when the window asks (Open, Add, Refresh) and, while the
// author types, undoes or redoes, 300 ms after the last change: then only
// the steps the changes touched are read and checked again, and only the
// entries whose step changed are touched.
class StepListProblems : public QObject
{
    Q_OBJECT

public:
    static constexpr int kTypingDelayMs = 300;

    StepListProblems(StepList &list, EditorControl &editor);

    // From this many lines on, refreshAfterOpen() works in slices.
    static constexpr qsizetype kSlicedFromLines = 20'000;

    // Reads the whole document again and shows its steps and problems, the
    // list's view as a new list's: no current entry, at the top.
    void refresh();
    // The same for a document just opened. A large one is read and its
    // entries made a slice of a few milliseconds at a time once the window
    // is back in its event loop, so that its text is shown first and the
    // window answers meanwhile; refreshed() says when the list is complete.
    // Whatever else asks the list for its state first completes it. The
    // text, when given, is the one the editor was loaded with.
    void refreshAfterOpen(const QString &text = QString());
    // Whether the slices of refreshAfterOpen() are still running.
    bool isRefreshing() const { return m_slicing != Slicing::None; }
    // Shows what the changes since the last refresh changed.
    void refreshAfterTyping();
    // The same, the list's view then as a new list's (after Add).
    void refreshChanges();

    Findings findings() const { return m_session.findings(); }
    // The line the step at this position starts at now, the changes not yet
    // shown included; none for a position that is no step's.
    std::optional<qint32> stepLine(int position) const;

signals:
    // After every refresh: the entries are those of the document's steps.
    void refreshed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Slicing { None, Scanning, Entries };
    void nextSlice();
    bool sliceStep();
    void completeSlices();
    void cancelSlices();
    void linesChanged(qsizetype first, qsizetype removed, qsizetype added);
    void show(const ReadmeCheckSession::StepChange &change);
    void showSteps(const ReadmeCheckSession::StepChange &change);
    void annotate(qsizetype position);
    // How many findings the entry of the step at this position shows.
    qsizetype lintFindingsShown(qsizetype position) const;
    void showAboveTheSteps();

    StepList &m_list;
    EditorControl &m_editor;
    QTimer m_typingTimer;
    ReadmeCheckSession m_session;
    std::optional<LineChange> m_pending; // the changes since the last refresh
    // The findings the steps' entries show, all together: counting them
    // over every step would cost a walk over the steps on every refresh.
    qsizetype m_stepFindingCount = 0;
    // refreshAfterOpen()'s slices: reading the lines, then making the
    // entries, the first m_entriesMade of them made.
    QTimer m_sliceTimer;
    Slicing m_slicing = Slicing::None;
    qsizetype m_entriesMade = 0;
};

} // namespace quillmark
