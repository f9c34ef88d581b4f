#include "document/checkreadmesession.h"

#include "document/lines.h"

#include <algorithm>

namespace quillmark {

LineChange LineChange::then(const LineChange &later) const
{
    // This change's lines, in the text between the two, and where they end
    // up once the later change has moved or replaced them.
    const qsizetype end = first + added;
    const qsizetype from = std::min(first, later.first);
    const qsizetype to = end >= later.first + later.removed ? end + later.added - later.removed
                                                            : later.first + later.added;
    const qsizetype delta = added - removed + later.added - later.removed;
    return {from, to - from - delta, to - from};
}

namespace {

// The text of the lines [0, last] of a source, joined with CR LF: all the
// header's rules read.
QString LinesUpTo(LineSource &lines, qsizetype last)
{
    QString text;
    for (qsizetype n = 0; n <= last && n < lines.lineCount(); ++n) {
        if (n > 0)
            text += kLineBreak;
        text += lines.line(n);
    }
    return text;
}

bool NamesFiles(const LintStep &step)
{
    return step.role == StepRole::Open || step.role == StepRole::Upload;
}

void ShiftLines(LintStep &step, qsizetype delta)
{
    step.line += qint32(delta);
    for (Finding &finding : step.markerFindings)
        finding.line += qint32(delta);
    for (Finding &finding : step.findings)
        finding.line += qint32(delta);
}

} // namespace

void ReadmeCheckSession::reset(QStringView text)
{
    m_scan.reset();
    LintStepScanner scanner;
    for (LineReader reader(text); reader.next();)
        scanner.feed(qint32(reader.number()), reader.line());
    scanner.finish();
    resetSteps(scanner.steps());
    m_header = CheckLintHeader(text);
    finishReset();
}

void ReadmeCheckSession::reset(LineSource &lines)
{
    m_scan.reset();
    LintStepScanner scanner;
    for (qsizetype n = 0; n < lines.lineCount(); ++n)
        scanner.feed(qint32(n), lines.line(n));
    scanner.finish();
    resetSteps(scanner.steps());
    checkHeader(lines);
    finishReset();
}

void ReadmeCheckSession::beginReset(const QString &text)
{
    m_scan = std::make_unique<Scan>();
    m_scan->text = text;
}

bool ReadmeCheckSession::continueReset(LineSource &lines, qsizetype lineBudget)
{
    if (!m_scan)
        return true;
    Scan &scan = *m_scan;
    const qsizetype end = std::min(lines.lineCount(), scan.next + lineBudget);
    if (!scan.text.isNull()) {
        const QStringView text = scan.text;
        for (qsizetype n = scan.next; n < end; ++n) {
            const qsizetype lineEnd = text.indexOf(kLineBreak, scan.textPosition);
            const qsizetype stop = lineEnd < 0 ? text.size() : lineEnd;
            scan.scanner.feed(qint32(n), text.sliced(scan.textPosition, stop - scan.textPosition));
            scan.textPosition = stop + kLineBreak.size();
        }
    } else {
        for (qsizetype n = scan.next; n < end; ++n)
            scan.scanner.feed(qint32(n), lines.line(n));
    }
    scan.next = end;
    if (end < lines.lineCount())
        return false;
    scan.scanner.finish();
    // The text goes before the steps are put in place: the two together
    // would be the most memory the reset ever holds.
    const bool fromText = !scan.text.isNull();
    if (fromText)
        m_header = CheckLintHeader(scan.text);
    QList<LintStep> steps = std::move(scan.scanner.steps());
    m_scan.reset();
    resetSteps(steps);
    if (!fromText)
        checkHeader(lines);
    finishReset();
    return true;
}

void ReadmeCheckSession::scanned(const LineChange &change)
{
    // The scanner cannot take back lines it has read: a change to one of
    // them is read again from the top. Lines below it are read as they are.
    if (!m_scan)
        return;
    if (change.first < m_scan->next)
        m_scan = std::make_unique<Scan>();
    // The lines go on from the source, as they are now.
    m_scan->text = QString();
}

void ReadmeCheckSession::cancelReset()
{
    m_scan.reset();
}

void ReadmeCheckSession::resetSteps(QList<LintStep> &scanned)
{
    // A first check keeps nothing: the scanned list becomes the steps,
    // without a second array of them.
    if (m_steps.isEmpty()) {
        m_steps.swap(scanned);
        m_resetRange = {0, 0, m_steps.size()};
        return;
    }
    m_resetRange = {0, m_steps.size(), scanned.size()};
    qsizetype head = 0;
    qsizetype tail = 0;
    replaceSteps(scanned, 0, m_steps.size(), 0, head, tail);
    m_resetRange = {head, m_resetRange.removed - head - tail, m_resetRange.added - head - tail};
}

void ReadmeCheckSession::finishReset()
{
    checkSteps(m_resetRange.first, m_resetRange.removed, m_resetRange.added, true);
    m_change.headerChanged = true;
}

void ReadmeCheckSession::replaceSteps(QList<LintStep> &scanned, qsizetype first, qsizetype end,
                                      qsizetype delta, qsizetype &head, qsizetype &tail)
{
    // Steps scanned again that the list shows as before (the same number as
    // written and title at the same place among the steps) keep their
    // findings, so that only real changes are told.
    const auto shownAlike = [](const LintStep &a, const LintStep &b) {
        return a.title == b.title && a.numberText == b.numberText;
    };
    head = 0;
    while (head < scanned.size() && first + head < end &&
           shownAlike(scanned[head], m_steps[first + head])) {
        scanned[head].findings = std::move(m_steps[first + head].findings);
        ++head;
    }
    tail = 0;
    while (tail < scanned.size() - head && tail < end - first - head &&
           shownAlike(scanned[scanned.size() - 1 - tail], m_steps[end - 1 - tail])) {
        LintStep &old = m_steps[end - 1 - tail];
        ShiftLines(old, delta);
        scanned[scanned.size() - 1 - tail].findings = std::move(old.findings);
        ++tail;
    }
    if (delta != 0) {
        for (qsizetype i = end; i < m_steps.size(); ++i)
            ShiftLines(m_steps[i], delta);
    }
    const qsizetype removed = end - first;
    const qsizetype added = scanned.size();
    if (removed != added) {
        m_steps.remove(first, removed);
        m_steps.insert(first, added, LintStep());
    }
    std::move(scanned.begin(), scanned.end(), m_steps.begin() + first);
}

void ReadmeCheckSession::checkHeader(LineSource &lines)
{
    // The header's rules read the lines above the first marker line.
    const qsizetype last = m_steps.isEmpty() ? lines.lineCount() - 1 : m_steps.first().line;
    m_header = CheckLintHeader(LinesUpTo(lines, last));
}

void ReadmeCheckSession::update(const LineChange &change, LineSource &lines)
{
    const qsizetype delta = change.added - change.removed;
    const auto byLine = [](const LintStep &step, qsizetype line) {
        return step.line < line;
    };
    // The step that holds the change's first line, and the one above it: a
    // marker line the change made may pair with the marker line above.
    const qsizetype holding =
        std::upper_bound(m_steps.begin(), m_steps.end(), change.first,
                         [](qsizetype line, const LintStep &step) { return line < step.line; }) -
        m_steps.begin() - 1;
    const qsizetype first = std::max<qsizetype>(holding - 1, 0);
    const qsizetype scanFrom = holding < 0 ? change.first : m_steps[first].line;
    // The header is the lines above the first marker line.
    const bool headerTouched = m_steps.isEmpty() || change.first <= m_steps.first().line;

    // Scan from there until a step opens past the change at a line where a
    // step opened before: from that step on, nothing changed but line numbers.
    LintStepScanner scanner;
    qsizetype end = m_steps.size();
    const qsizetype changedEnd = change.first + change.added;
    for (qsizetype n = scanFrom; n < lines.lineCount(); ++n) {
        const QStringView line = lines.line(n);
        if (n >= changedEnd && scanner.opensStep(line)) {
            const auto kept =
                std::lower_bound(m_steps.begin() + first, m_steps.end(), n - delta, byLine);
            if (kept != m_steps.end() && kept->line == n - delta) {
                end = kept - m_steps.begin();
                break;
            }
        }
        scanner.feed(qint32(n), line);
    }
    scanner.finish();
    QList<LintStep> &scanned = scanner.steps();

    bool listedMayChange = false;
    for (qsizetype i = first; i < end; ++i)
        listedMayChange = listedMayChange || NamesFiles(m_steps[i]);
    for (const LintStep &step : std::as_const(scanned))
        listedMayChange = listedMayChange || NamesFiles(step);

    qsizetype head = 0;
    qsizetype tail = 0;
    replaceSteps(scanned, first, end, delta, head, tail);
    const qsizetype removed = end - first;
    const qsizetype added = scanned.size();

    bool listedChanged = false;
    if (headerTouched) {
        const LintHeader before = m_header;
        checkHeader(lines);
        listedChanged = before.listed != m_header.listed ||
                        before.listedAsWritten != m_header.listedAsWritten ||
                        before.filesLine != m_header.filesLine;
        listedMayChange = listedMayChange || listedChanged;
    }
    // The walk over the steps starts at the first step scanned again and may
    // stop past the last; a change of the listed files reaches every OPEN.
    const bool everyStep = headerTouched && listedChanged;
    checkSteps(first + head, removed - head - tail, added - head - tail, listedMayChange,
               everyStep ? 0 : first, everyStep ? -1 : first + added);
}

void ReadmeCheckSession::checkSteps(qsizetype first, qsizetype removed, qsizetype added,
                                    bool listedMayChange, qsizetype from, qsizetype until)
{
    m_change = {first, removed, added, {}, false};
    CheckLintSteps(m_steps, m_header, &m_change.findingsChanged, from, until);
    if (listedMayChange)
        m_listedNotOpened = ListedNotOpened(m_steps, m_header);
    Findings header = m_header.findings + m_listedNotOpened;
    SortFindings(header);
    m_change.headerChanged = header != m_headerFindings;
    m_headerFindings = std::move(header);
}

Findings ReadmeCheckSession::findings() const
{
    return JoinFindings(m_steps, m_headerFindings);
}

qsizetype ReadmeCheckSession::findingCount() const
{
    qsizetype count = m_headerFindings.size();
    for (const LintStep &step : m_steps)
        count += step.findings.size();
    return count;
}

} // namespace quillmark
