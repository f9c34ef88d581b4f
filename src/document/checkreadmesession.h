#pragma once

#include "document/checkreadmeparts.h"

#include <memory>
#include <vector>

namespace quillmark {

// Lines of a document, read one at a time; mostly in order.
class LineSource
{
public:
    virtual ~LineSource() = default;
    virtual qsizetype lineCount() const = 0;
    // Line n (0-based, within the count); the view lasts until the next call.
    virtual QStringView line(qsizetype n) = 0;
};

// An edit in lines: the lines [first, first + added) of the text now stand
// where [first, first + removed) stood before.
struct LineChange
{
    qsizetype first = 0;
    qsizetype removed = 0;
    qsizetype added = 0;

    // Line n of the text before, in the text after; a line the change
    // replaced goes to the change's first line.
    qsizetype map(qsizetype line) const
    {
        if (line < first)
            return line;
        if (line >= first + removed)
            return line + added - removed;
        return first;
    }
    // Two changes, this one first, as one.
    LineChange then(const LineChange &later) const;
    friend bool operator==(const LineChange &, const LineChange &) = default;
};

// CheckReadme kept in step with a document's edits: after an edit only the
// steps the edit touched are scanned again, the header's lines only when the
// edit reached them, and the rules that walk the steps in order run over the
// steps alone, never over the text. The findings are always those
// CheckReadme gives for the whole text.
class ReadmeCheckSession
{
public:
    // Checks a whole text.
    void reset(QStringView text);
    void reset(LineSource &lines);
    // Checks again after a change; the lines are those of the text after it.
    void update(const LineChange &change, LineSource &lines);

    // A reset done a piece at a time, for a text too large to check at once
    // without a pause: begin, then scan until the scan says it is done. Each
    // piece reads the lines as the text is then; an edit to lines already
    // read (heard through scanned()) starts the scan again from the top, and
    // one below them is read when the scan gets there. Until it is done the
    // session holds what it held before it began. The text, when given, is
    // the one the lines hold now: it is read in their place (faster than
    // most sources of lines) until the first change.
    void beginReset(const QString &text = QString());
    bool isResetting() const { return m_scan != nullptr; }
    // Reads up to this many lines more; true once every line is read and the
    // session is checked (the reset then is over, as reset() would leave it).
    bool continueReset(LineSource &lines, qsizetype lineBudget);
    // The text changed while a reset runs.
    void scanned(const LineChange &change);
    void cancelReset();

    qsizetype stepCount() const { return m_steps.size(); }
    const LintStep &step(qsizetype position) const { return m_steps[position]; }
    // The header's findings (and those of the files it lists), sorted.
    const Findings &headerFindings() const { return m_headerFindings; }
    // Every finding, as CheckReadme gives them.
    Findings findings() const;
    qsizetype findingCount() const;

    // What the last reset or update changed: the steps [first, first +
    // removed) of before became [first, first + added); besides those, the
    // steps whose findings changed (positions after the change, sorted).
    struct StepChange
    {
        qsizetype first = 0;
        qsizetype removed = 0;
        qsizetype added = 0;
        std::vector<qsizetype> findingsChanged;
        bool headerChanged = false;
    };
    const StepChange &lastChange() const { return m_change; }

private:
    void resetSteps(QList<LintStep> &scanned);
    void finishReset();
    void replaceSteps(QList<LintStep> &scanned, qsizetype first, qsizetype end, qsizetype delta,
                      qsizetype &head, qsizetype &tail);
    void checkHeader(LineSource &lines);
    void checkSteps(qsizetype first, qsizetype removed, qsizetype added, bool listedMayChange,
                    qsizetype from = 0, qsizetype until = -1);

    // The reset done a piece at a time: the steps scanned so far, and the
    // first line not read yet.
    struct Scan
    {
        LintStepScanner scanner;
        qsizetype next = 0;
        QString text;               // the lines' text while it is theirs, else empty
        qsizetype textPosition = 0; // of line `next` in it
    };
    std::unique_ptr<Scan> m_scan;

    QList<LintStep> m_steps;
    LintHeader m_header;
    Findings m_listedNotOpened;
    Findings m_headerFindings;
    StepChange m_change;
    LineChange m_resetRange; // of the steps, while a reset runs
};

} // namespace quillmark
