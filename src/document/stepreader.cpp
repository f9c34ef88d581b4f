#include "document/stepreader.h"

#include "document/stepmarker.h"

namespace quillmark {

namespace {

// Only marker lines that carry a number pair up: a repeated title without one
// is two steps, as it always was.
bool holdsNumber(QStringView numberText)
{
    const QStringView trimmed = TrimSpaces(numberText);
    return !trimmed.isEmpty() && trimmed.front() >= u'0' && trimmed.front() <= u'9';
}

// Empty lines and lines made of "#" alone may stand between the two lines of
// a pair: the companion lines that Insert writes around a marker.
bool isFiller(QStringView line)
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

bool StepLineReader::next()
{
    while (m_lines.next()) {
        const QStringView line = m_lines.line();
        if (!IsStepMarkerLine(line)) {
            if (!isFiller(line))
                m_previousNumber = {};
            continue;
        }
        const QStringView numberText = StepNumberText(line);
        const bool numbered = holdsNumber(numberText);
        m_opensStep = !(numbered && !m_previousNumber.isNull() && numberText == m_previousNumber);
        m_previousNumber = numbered ? numberText : QStringView();
        return true;
    }
    return false;
}

} // namespace quillmark
