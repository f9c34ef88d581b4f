#include "ui/steplistproblems.h"

#include "editor/editorcontrol.h"
#include "ui/steplist.h"

#include <QPainter>
#include <QPixmap>
#include <QTreeWidget>

#include <algorithm>
#include <optional>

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

StepListProblems::StepListProblems(QTreeWidget &list, EditorControl &editor)
    : QObject(&list), m_list(list), m_editor(editor)
{
    m_typingTimer.setSingleShot(true);
    m_typingTimer.setInterval(kTypingDelayMs);
    connect(&m_editor, &EditorControl::changed, &m_typingTimer, qOverload<>(&QTimer::start));
    connect(&m_typingTimer, &QTimer::timeout, this, &StepListProblems::refreshAfterTyping);
}

void StepListProblems::refresh(int keptEntries)
{
    // The new entries get their icon and tooltip; the kept ones only when
    // their step or its problems changed.
    if (keptEntries < m_shown.size())
        m_shown.resize(std::max(keptEntries, 0));
    refreshAfterTyping();
}

void StepListProblems::refreshAfterTyping()
{
    m_typingTimer.stop();
    const QString text = m_editor.text();
    QList<qint32> steps; // the first line of each step, as the list has them
    m_findings = CheckReadme(text, &steps);

    // Which step each finding lies in: the last step that starts at or above it.
    QList<QStringList> stepMessages(steps.size());
    QList<std::optional<Severity>> stepWorst(steps.size());
    QList<const Finding *> outside;
    qsizetype step = -1;
    for (const Finding &finding : std::as_const(m_findings)) {
        while (step + 1 < steps.size() && steps[step + 1] <= finding.line)
            ++step;
        // The header's problems are the readme's, also when it starts with a step.
        if (step < 0 || finding.rule.startsWith(u"header-")) {
            outside.append(&finding);
            continue;
        }
        stepMessages[step] << Described(finding);
        if (!stepWorst[step] || finding.severity < *stepWorst[step])
            stepWorst[step] = finding.severity;
    }

    // Only entries whose problems changed are touched: a key typed in a large
    // readme changes one step at most. Entries are matched to steps by the
    // position they hold, not by their row.
    m_shown.resize(m_list.topLevelItemCount());
    {
        StepList::Batch batch(m_list);
        for (int row = StepList::firstStepRow(m_list); row < m_list.topLevelItemCount(); ++row) {
            QTreeWidgetItem *entry = m_list.topLevelItem(row);
            const std::optional<int> position = StepList::stepOf(entry);
            if (!position || *position < 0 || *position >= m_shown.size())
                continue;
            const int i = *position;
            const bool inText = i < steps.size();
            const QStringList &messages = inText ? stepMessages[i] : QStringList();
            const std::optional<Severity> worst = inText ? stepWorst[i] : std::nullopt;
            Shown &shown = m_shown[i];
            const bool known = shown.entry == entry;
            const QString title = entry->text(0);
            if (known && shown.title == title && shown.messages == messages && shown.worst == worst)
                continue;
            // Others (the source check) add their paragraphs after ours and may
            // set the icon where ours is none: what they added stays.
            const QString current = entry->toolTip(0);
            const QString theirs = known && current.startsWith(shown.tip)
                                       ? current.sliced(shown.tip.size())
                                       : (known ? QString() : current);
            const bool iconIsOurs = !known || entry->icon(0).cacheKey() == shown.iconKey;
            shown.entry = entry;
            shown.title = title;
            shown.messages = messages;
            shown.worst = worst;
            shown.tip = PlainTip(QStringList{title} + messages);
            entry->setToolTip(0, shown.tip + theirs);
            if (iconIsOurs)
                entry->setIcon(0, worst ? IconFor(*worst) : QIcon());
            shown.iconKey = entry->icon(0).cacheKey();
            batch.touched(row);
        }
    }

    // Above the steps: the summary, then one entry per problem of no step.
    const qsizetype count = m_findings.size();
    const QString summary = count == 0   ? tr("No problems")
                            : count == 1 ? tr("1 problem")
                                         : tr("%1 problems").arg(count);
    QList<Top> top{{summary, PlainTip({summary}), std::nullopt, std::nullopt}};
    for (const Finding *finding : std::as_const(outside)) {
        top.append(
            {finding->message,
             PlainTip({tr("line %1: %2").arg(qint64(finding->line) + 1).arg(Described(*finding))}),
             finding->severity, finding->line});
    }
    showAboveTheSteps(top);
}

void StepListProblems::showAboveTheSteps(const QList<Top> &top)
{
    // The entries that are there already are reused in place, so the
    // current entry stays where it is while the author types.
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
