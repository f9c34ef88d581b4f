#pragma once

#include "document/lines.h"
#include "document/steptypes.h"

namespace quillmark {

// The old number text of a marker line: what follows its first "[" up to the
// first full stop after that, or, without a "[", what precedes its first full
// stop. Null when there is no such full stop.
QStringView StepNumberText(QStringView line);

// A marker line's step type as SplitMarker cuts it out (the view points into
// the line) and what the vocabulary makes of it. A line of hyphens without a
// "[" is a rule between sections: a Note of no type.
struct MarkerType
{
    QStringView name;
    StepTypeInfo info;
};
MarkerType ReadMarkerType(QStringView markerLine);

// The one rule by which a marker line continues the step above it instead of
// opening one: the same step titled in a second language ("1. UPLOAD" over
// "1. TELECHARGER LES FICHIERS"). It does when
// - only empty lines or lines of "#" stand between it and the marker line
//   before (Insert writes "#" above and below every marker),
// - both carry the same old number text, and that holds a number (a
//   sub-step "1.1." right below "1." continues it as well).
// The step's role is that of its first marker line whose type the
// vocabulary knows. Feed it every line of the text in order.
class StepPairing
{
public:
    // A line that is no marker line.
    void otherLine(QStringView line);
    // A marker line; true when it continues the step above.
    bool continuesStep(QStringView markerLine);
    // What continuesStep would say of the marker line, without feeding it.
    bool wouldContinue(QStringView markerLine) const;

private:
    QString m_number; // of the marker line above, while it can pair
    bool m_pairable = false;
};

// Walks the marker lines of a text and tells which of them open a step, by
// the rule of StepPairing.
// Usage: for (StepLineReader r(text); r.next();) if (r.opensStep()) ...
class StepLineReader
{
public:
    explicit StepLineReader(QStringView text) : m_text(text), m_lines(text) {}

    // Moves to the next marker line; false once every line has been read.
    bool next();
    QStringView line() const { return m_lines.line(); }
    // 0-based number of the current marker line in the text.
    qsizetype number() const { return m_lines.number(); }
    // Offset of the current marker line's first character in the text.
    qsizetype position() const { return m_lines.position(); }
    // False for the second line of a pair (and the third of a triple ...).
    bool opensStep() const { return m_opensStep; }
    // The current marker line's type.
    const MarkerType &type() const { return m_type; }

private:
    QStringView m_text;
    LineReader m_lines;
    // Where the next marker sign starts, at or after the line it was looked
    // for from; -1 once there is none left, -2 before the first search.
    qsizetype m_sign = -2;
    StepPairing m_pairing;
    MarkerType m_type;
    bool m_opensStep = true;
};

} // namespace quillmark
