#include "document/stepreader.h"

#include "document/lintmarker.h"
#include "document/stepmarker.h"

namespace quillmark {

namespace {

// Only marker lines that carry a number pair up: a repeated title without one
// is two steps, as it always was.
bool HoldsNumber(QStringView numberText)
{
    const QStringView trimmed = TrimSpaces(numberText);
    return !trimmed.isEmpty() && trimmed.front() >= u'0' && trimmed.front() <= u'9';
}

// Empty lines and lines made of "#" alone may stand between the two lines of
// a pair: the companion lines that Insert writes around a marker.
bool IsFiller(QStringView line)
{
    for (QChar c : line) {
        if (c != u'#')
            return false;
    }
    return true;
}

} // namespace

QStringView StepNumberText(QStringView line)
{
    const qsizetype bracket = line.indexOf(u'[');
    const qsizetype start = bracket < 0 ? 0 : bracket + 1;
    const qsizetype dot = line.indexOf(u'.', start);
    if (dot < 0)
        return {};
    return line.sliced(start, dot - start);
}

MarkerType ReadMarkerType(QStringView markerLine)
{
    const MarkerParts parts = SplitMarker(markerLine);
    if (!parts.hasOpenBracket)
        return {{}, {StepTypeKind::Unknown, StepRole::Note, {}}};
    return {parts.type, ClassifyStepType(parts.type)};
}

void StepPairing::otherLine(QStringView line)
{
    if (!IsFiller(line))
        m_pairable = false;
}

bool StepPairing::wouldContinue(QStringView markerLine) const
{
    const QStringView numberText = StepNumberText(markerLine);
    return m_pairable && HoldsNumber(numberText) && numberText == m_number;
}

bool StepPairing::continuesStep(QStringView markerLine)
{
    const bool continues = wouldContinue(markerLine);
    const QStringView numberText = StepNumberText(markerLine);
    m_pairable = HoldsNumber(numberText);
    if (m_pairable) {
        m_number.resize(0); // keeps its room: no allocation per marker
        m_number.append(numberText);
    }
    return continues;
}

bool StepLineReader::next()
{
    while (m_lines.next()) {
        const QStringView line = m_lines.line();
        // A line holds the sign when the next one found starts in it: the
        // sign holds no line break, so it cannot run on into the next line.
        const qsizetype start = m_lines.position();
        if (m_sign != -1 && m_sign < start)
            m_sign = FindStepMarkerSign(m_text, start);
        if (m_sign < 0 || m_sign >= start + line.size()) {
            m_pairing.otherLine(line);
            continue;
        }
        m_type = ReadMarkerType(line);
        m_opensStep = !m_pairing.continuesStep(line);
        return true;
    }
    return false;
}

} // namespace quillmark
