#include "ui/steplistproblems.h"

#include "editor/editorcontrol.h"
#include "ui/steplist.h"
#include "ui/steplistlines.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace quillmark {

namespace {

// A round mark in the severity's colour: red, orange or blue.
QIcon IconFor(Severity severity)
{
    static const auto mark = [](const QColor &colour) {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(colour.darker(140));
        painter.setBrush(colour);
        painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        return QIcon(pixmap);
    };
    static const QIcon error = mark(QColor(0xd0, 0x30, 0x30));
    static const QIcon warning = mark(QColor(0xe8, 0x90, 0x20));
    static const QIcon note = mark(QColor(0x40, 0x80, 0xd0));
    switch (severity) {
    case Severity::Error:
        return error;
    case Severity::Warning:
        return warning;
    case Severity::Note:
        break;
    }
    return note;
}

QString Described(const Finding &finding)
{
    return QStringLiteral("%1: %2 [%3]")
        .arg(SeverityName(finding.severity), finding.message, finding.rule);
}

// Tooltips are rich text when they look like it: file text is escaped.
QString PlainTip(const QStringList &lines)
{
    QStringList escaped;
    for (const QString &line : lines)
        escaped << line.toHtmlEscaped();
    return QStringLiteral("<p style='white-space:pre'>") + escaped.join(QStringLiteral("<br>")) +
           QStringLiteral("</p>");
}

} // namespace

Attention AttentionOf(Severity severity)
{
    switch (severity) {
    case Severity::Error:
        return Attention::Error;
    case Severity::Warning:
        return Attention::Warning;
    case Severity::Note:
        break;
    }
    return Attention::Note;
}

StepListProblems::StepListProblems(StepList &list, EditorControl &editor)
    : QObject(&list), m_list(list), m_editor(editor)
{
    m_typingTimer.setSingleShot(true);
    m_typingTimer.setInterval(kTypingDelayMs);
    connect(&m_editor, &EditorControl::linesChanged, this, &StepListProblems::linesChanged);
    connect(&m_editor, &EditorControl::changed, &m_typingTimer, qOverload<>(&QTimer::start));
    connect(&m_typingTimer, &QTimer::timeout, this, &StepListProblems::refreshAfterTyping);
    // A timer, not a posted call: the window paints and takes input between slices.
    m_sliceTimer.setInterval(0);
    connect(&m_sliceTimer, &QTimer::timeout, this, &StepListProblems::nextSlice);
}

void StepListProblems::linesChanged(qsizetype first, qsizetype removed, qsizetype added)
{
    const LineChange change{first, removed, added};
    // While the lines are read for the first time, the scan takes the change
    // in; the entries made afterwards are of the text it read to the end.
    if (m_slicing == Slicing::Scanning) {
        m_session.scanned(change);
        return;
    }
    m_pending = m_pending ? m_pending->then(change) : change;
}

void StepListProblems::refreshAfterOpen(const QString &text)
{
    cancelSlices();
    if (m_editor.lineCount() < kSlicedFromLines) {
        refresh();
        return;
    }
    m_typingTimer.stop();
    m_pending.reset();
    // The entries of the document set aside go now, with what it said of them.
    m_list.replaceSteps(0, StepList::stepCount(m_list), {});
    m_stepFindingCount = 0;
    m_session = ReadmeCheckSession();
    m_session.beginReset(text);
    m_slicing = Slicing::Scanning;
    // The slices start once the text is on the screen: after the editor's
    // next paint, or at once when it is not shown.
    if (!m_editor.isVisible()) {
        m_sliceTimer.start();
        return;
    }
    m_editor.viewport()->installEventFilter(this);
    // A window that is shown but not painted (covered, minimised) starts
    // them a little later all the same.
    QTimer::singleShot(100, this, [this] {
        if (m_slicing != Slicing::None)
            m_sliceTimer.start();
    });
}

bool StepListProblems::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && watched == m_editor.viewport()) {
        watched->removeEventFilter(this);
        if (m_slicing != Slicing::None)
            m_sliceTimer.start();
    }
    return QObject::eventFilter(watched, event);
}

void StepListProblems::nextSlice()
{
    // About one frame's worth at a time.
    constexpr qint64 kSliceNs = 8'000'000;
    QElapsedTimer clock;
    clock.start();
    while (m_slicing != Slicing::None && clock.nsecsElapsed() < kSliceNs) {
        if (!sliceStep())
            break;
    }
}

// One piece of the work; false once the list is complete.
bool StepListProblems::sliceStep()
{
    constexpr qsizetype kLinesAtOnce = 4096;
    constexpr qsizetype kEntriesAtOnce = 1024;
    if (m_slicing == Slicing::Scanning) {
        EditorLines lines(*m_editor.document());
        if (m_session.continueReset(lines, kLinesAtOnce)) {
            m_slicing = Slicing::Entries;
            m_entriesMade = 0;
        }
        return true;
    }
    // The entries are made as a first refresh makes them, a run at a time.
    const qsizetype from = m_entriesMade;
    const qsizetype to = std::min(m_session.stepCount(), from + kEntriesAtOnce);
    ReadmeCheckSession::StepChange run;
    run.first = from;
    run.added = to - from;
    showSteps(run);
    m_entriesMade = to;
    if (to < m_session.stepCount())
        return true;
    m_slicing = Slicing::None;
    m_sliceTimer.stop();
    showAboveTheSteps();
    m_list.resetView();
    emit refreshed();
    return false;
}

void StepListProblems::completeSlices()
{
    while (m_slicing != Slicing::None)
        sliceStep();
    m_editor.viewport()->removeEventFilter(this);
}

// What the slices did goes, with nothing shown for it: the list and the
// session are then those of a window that has shown no document.
void StepListProblems::cancelSlices()
{
    if (m_slicing == Slicing::None)
        return;
    m_slicing = Slicing::None;
    m_sliceTimer.stop();
    m_editor.viewport()->removeEventFilter(this);
    m_list.replaceSteps(0, StepList::stepCount(m_list), {});
    m_stepFindingCount = 0;
    m_session = ReadmeCheckSession();
}

void StepListProblems::refresh()
{
    cancelSlices();
    m_typingTimer.stop();
    m_pending.reset();
    m_session.reset(m_editor.text());
    show(m_session.lastChange());
    m_list.resetView();
    emit refreshed();
}

void StepListProblems::refreshAfterTyping()
{
    completeSlices();
    m_typingTimer.stop();
    if (!m_pending)
        return;
    // A change of most of the text (Re-Number, its undo) is checked from the
    // whole text, which reads faster than the document's blocks one by one.
    if (m_pending->added > m_editor.lineCount() / 2) {
        m_session.reset(m_editor.text());
    } else {
        EditorLines lines(*m_editor.document());
        m_session.update(*m_pending, lines);
    }
    m_pending.reset();
    show(m_session.lastChange());
    emit refreshed();
}

void StepListProblems::refreshChanges()
{
    refreshAfterTyping();
    m_list.resetView();
}

std::optional<qint32> StepListProblems::stepLine(int position) const
{
    if (position < 0 || position >= m_session.stepCount())
        return std::nullopt;
    const qint32 line = m_session.step(position).line;
    return m_pending ? qint32(m_pending->map(line)) : line;
}

void StepListProblems::show(const ReadmeCheckSession::StepChange &change)
{
    const qsizetype countBefore = m_stepFindingCount;
    showSteps(change);
    Q_ASSERT(m_stepFindingCount + m_session.headerFindings().size() == m_session.findingCount());
    // A key typed in a step's text mostly changes no problem: the entries
    // above the steps stay as they are.
    if (m_stepFindingCount != countBefore || change.headerChanged ||
        StepList::firstStepRow(m_list) == 0)
        showAboveTheSteps();
}

void StepListProblems::showSteps(const ReadmeCheckSession::StepChange &change)
{
    for (qsizetype i = change.first; i < change.first + change.removed; ++i)
        m_stepFindingCount -= lintFindingsShown(i);
    QStringList titles;
    QStringList numbers;
    titles.reserve(change.added);
    numbers.reserve(change.added);
    for (qsizetype i = change.first; i < change.first + change.added; ++i) {
        titles.append(m_session.step(i).title);
        numbers.append(m_session.step(i).numberText);
    }
    m_list.replaceSteps(int(change.first), int(change.removed), titles, numbers);
    {
        // Only the new entries and those whose problems changed are touched:
        // a key typed in a large readme changes one step at most.
        StepList::Batch batch(m_list);
        const int top = StepList::firstStepRow(m_list);
        for (qsizetype i = change.first; i < change.first + change.added; ++i) {
            annotate(i);
            batch.touched(top + int(i));
        }
        for (const qsizetype i : change.findingsChanged) {
            annotate(i);
            batch.touched(top + int(i));
        }
    }
}

qsizetype StepListProblems::lintFindingsShown(qsizetype position) const
{
    const StepAnnotation *shown =
        StepList::annotation(StepList::stepEntry(m_list, int(position)), Annotator::Lint);
    return shown ? shown->lines.size() : 0;
}

void StepListProblems::annotate(qsizetype position)
{
    const Findings &findings = m_session.step(position).findings;
    // Each finding is one line of the entry's lint annotation.
    m_stepFindingCount += findings.size() - lintFindingsShown(position);
    StepAnnotation annotation;
    if (!findings.isEmpty()) {
        Severity worst = Severity::Note;
        for (const Finding &finding : findings) {
            worst = std::min(worst, finding.severity);
            annotation.lines.append(Described(finding));
        }
        annotation.attention = AttentionOf(worst);
        annotation.icon = IconFor(worst);
    }
    StepList::annotate(StepList::stepEntry(m_list, int(position)), Annotator::Lint, annotation);
}

// Above the steps: the summary, then one entry per problem of no step. The
// entries there already are reused in place, so that the current entry stays
// where it is while the author types.
void StepListProblems::showAboveTheSteps()
{
    struct Top
    {
        QString text;
        QString tip;
        std::optional<Severity> severity;
        std::optional<qint32> line;
    };
    const qsizetype count = m_stepFindingCount + m_session.headerFindings().size();
    const QString summary = count == 0   ? tr("No problems")
                            : count == 1 ? tr("1 problem")
                                         : tr("%1 problems").arg(count);
    QList<Top> top{{summary, PlainTip({summary}), std::nullopt, std::nullopt}};
    for (const Finding &finding : m_session.headerFindings()) {
        top.append(
            {finding.message,
             PlainTip({tr("line %1: %2").arg(qint64(finding.line) + 1).arg(Described(finding))}),
             finding.severity, finding.line});
    }

    const int before = StepList::firstStepRow(m_list);
    for (int row = 0; row < top.size(); ++row) {
        const Top &want = top[row];
        QTreeWidgetItem *entry = nullptr;
        if (row < before) {
            entry = m_list.topLevelItem(row);
        } else {
            entry = new QTreeWidgetItem;
            m_list.insertTopLevelItem(row, entry);
        }
        if (entry->text(0) != want.text)
            entry->setText(0, want.text);
        if (entry->toolTip(0) != want.tip)
            entry->setToolTip(0, want.tip);
        const qint64 iconKey = want.severity ? IconFor(*want.severity).cacheKey() : 0;
        if (entry->icon(0).cacheKey() != iconKey)
            entry->setIcon(0, want.severity ? IconFor(*want.severity) : QIcon());
        if (StepList::lineOf(entry) != want.line) {
            if (want.line)
                StepList::markLine(*entry, *want.line);
            else
                entry->setData(0, StepList::kLineRole, QVariant());
        }
    }
    for (int row = before - 1; row >= int(top.size()); --row)
        delete m_list.takeTopLevelItem(row);
}

} // namespace quillmark
