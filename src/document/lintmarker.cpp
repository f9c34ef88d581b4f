#include "document/lintmarker.h"

#include "document/lines.h"

#include <limits>

namespace quillmark {

namespace {

bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool AllDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!IsAsciiDigit(c))
            return false;
    }
    return true;
}

bool StartsWithLine(QStringView text)
{
    return text.startsWith(u"line", Qt::CaseInsensitive);
}

// "(line:N)" or "(line: N)", N digits.
bool IsWellFormedReference(QStringView reference)
{
    QStringView rest = reference;
    if (!rest.startsWith(u"(line:") || !rest.endsWith(u')'))
        return false;
    rest = rest.sliced(6, rest.size() - 7);
    if (rest.startsWith(u' '))
        rest = rest.sliced(1);
    return AllDigits(rest);
}

// A bare "line 17" or "line:17" at the end of a type ("FIND line 17"): where it starts, or -1.
qsizetype BareReferenceStart(QStringView type)
{
    qsizetype end = type.size();
    while (end > 0 && IsAsciiDigit(type[end - 1]))
        --end;
    if (end == type.size())
        return -1;
    qsizetype pos = end;
    while (pos > 0 && (IsBlank(type[pos - 1]) || type[pos - 1] == u':'))
        --pos;
    if (pos < 4 || !StartsWithLine(type.sliced(pos - 4)))
        return -1;
    pos -= 4;
    if (pos == 0 || !IsBlank(type[pos - 1]))
        return -1;
    return pos;
}

} // namespace

MarkerParts SplitMarker(QStringView line)
{
    MarkerParts parts;
    const qsizetype open = line.indexOf(u'[');
    if (open < 0)
        return parts;
    parts.hasOpenBracket = true;

    QStringView inside = line.sliced(open + 1);
    const qsizetype close = inside.indexOf(u']');
    parts.hasCloseBracket = close >= 0;
    if (close >= 0) {
        inside = inside.first(close);
    } else if (const qsizetype rule = inside.indexOf(u"--"); rule >= 0) {
        inside = inside.first(rule); // the run of hyphens that should follow the "]"
    }

    qsizetype pos = 0;
    while (pos < inside.size() && IsBlank(inside[pos]))
        ++pos;
    qsizetype numberEnd = pos;
    // The number ends at a blank or at a full stop that no digit follows, so
    // that "7.1" and "29bis" are read whole and "2.FIND" is the number 2.
    while (numberEnd < inside.size() && !IsBlank(inside[numberEnd]) &&
           !(inside[numberEnd] == u'.' &&
             (numberEnd + 1 == inside.size() || !IsAsciiDigit(inside[numberEnd + 1]))))
        ++numberEnd;
    // A word where the number belongs ("[ UPDATE ]") is the type, not a number.
    if (pos < inside.size() && !IsAsciiDigit(inside[pos]))
        numberEnd = pos;
    parts.numberText = inside.sliced(pos, numberEnd - pos);
    parts.numberIsDigits = AllDigits(parts.numberText);
    if (parts.numberIsDigits) {
        qint64 value = 0;
        for (const QChar c : parts.numberText) {
            value = value * 10 + (c.unicode() - u'0');
            if (value > std::numeric_limits<qint32>::max())
                break;
        }
        parts.numberFits = value <= std::numeric_limits<qint32>::max();
        parts.number = parts.numberFits ? qint32(value) : 0;
    }

    QStringView rest = inside.sliced(numberEnd);
    if (!parts.numberText.isEmpty()) {
        parts.dotSpaceAfterNumber = rest.startsWith(u". ");
        if (rest.startsWith(u'.'))
            rest = rest.sliced(1);
    }

    // The type runs up to a parenthesis; one that opens with "line" is the line reference.
    QStringView type = rest;
    const qsizetype paren = rest.indexOf(u'(');
    if (paren >= 0) {
        type = rest.first(paren);
        const QStringView comment = TrimBlanks(rest.sliced(paren));
        if (StartsWithLine(comment.sliced(1)))
            parts.lineReference = comment;
    }
    type = TrimBlanks(type);
    if (parts.lineReference.isEmpty()) {
        if (const qsizetype bare = BareReferenceStart(type); bare >= 0) {
            parts.lineReference = type.sliced(bare);
            type = TrimBlanks(type.first(bare));
        }
    }
    while (type.endsWith(u':'))
        type = TrimBlanks(type.chopped(1));
    parts.type = type;
    parts.lineReferenceWellFormed = IsWellFormedReference(parts.lineReference);
    return parts;
}

} // namespace quillmark
