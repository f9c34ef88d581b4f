#pragma once

#include "document/lines.h"

namespace quillmark {

// The old number text of a marker line: what follows its first "[" up to the
// first full stop after that, or, without a "[", what precedes its first full
// stop. Null when there is no such full stop.
QStringView StepNumberText(QStringView line);

// Walks the marker lines of a text and tells which of them open a step. A
// marker line continues the step above it (a translated title, "1. UPLOAD"
// then "1. TELECHARGER LES FICHIERS") when only empty lines or lines of "#"
// stand between it and the marker line before, and both carry the same old
// number text holding a number.
// Usage: for (StepLineReader r(text); r.next();) if (r.opensStep()) ...
class StepLineReader
{
public:
    explicit StepLineReader(QStringView text) : m_lines(text) {}

    // Moves to the next marker line; false once every line has been read.
    bool next();
    QStringView line() const { return m_lines.line(); }
    // 0-based number of the current marker line in the text.
    qsizetype number() const { return m_lines.number(); }
    // Offset of the current marker line's first character in the text.
    qsizetype position() const { return m_lines.position(); }
    // False for the second line of a pair (and the third of a triple ...).
    bool opensStep() const { return m_opensStep; }

private:
    LineReader m_lines;
    QStringView m_previousNumber; // of the marker line above, while it can pair
    bool m_opensStep = true;
};

} // namespace quillmark
