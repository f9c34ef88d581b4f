/*
 * Turns search options into one regular expression and applies it to a single line or to a whole
 * text, to find, count or replace matches. The functions keep no state between calls: the
 * expression is passed in each time, and match positions are columns in the line searched. The two
 * whole-text functions cut the text at its breaks by the same rule, so for one expression and text
 * their counts agree.
 */
#include "ui/textsearch.h"

namespace quillmark {

QRegularExpression BuildSearchExpression(const SearchOptions &options)
{
    QString pattern =
        options.regularExpression ? options.pattern : QRegularExpression::escape(options.pattern);
    // The group (?:...) makes the bounds hold for the whole pattern: without it "cat|dog" would
    // check only the start of "cat" and the end of "dog".
    if (options.wholeWords)
        // No word character right before or after; \b would refuse a match
        // that starts or ends with a sign ("$id").
        pattern = QStringLiteral("(?<!\\w)(?:%1)(?!\\w)").arg(pattern);
    // With Unicode properties \w covers accented and non-Latin letters too, so the whole-word
    // bounds work for them.
    QRegularExpression::PatternOptions flags = QRegularExpression::UseUnicodePropertiesOption;
    if (!options.matchCase)
        flags |= QRegularExpression::CaseInsensitiveOption;
    return QRegularExpression(pattern, flags);
}

std::optional<LineMatch> FirstMatchFrom(const QRegularExpression &expression, const QString &line,
                                        qsizetype from)
{
    // A from equal to the line's size is let through, since an empty match such as that of "$" can
    // start there.
    if (!expression.isValid() || from > line.size())
        return std::nullopt;
    // The offset leaves the text before it visible to look-behinds: a whole-word "cat" is not
    // found in "concat" from 3.
    const QRegularExpressionMatch m = expression.match(line, from);
    if (!m.hasMatch())
        return std::nullopt;
    return LineMatch{m.capturedStart(), m.capturedLength(), m};
}

// Walks the line's matches from the left and keeps the latest. They don't overlap: for "aa" in
// "aaa" with before 3 the result starts at 0, though FirstMatchFrom from 1 finds the one at 1.
std::optional<LineMatch> LastMatchBefore(const QRegularExpression &expression, const QString &line,
                                         qsizetype before)
{
    if (!expression.isValid())
        return std::nullopt;
    std::optional<LineMatch> last;
    QRegularExpressionMatchIterator it = expression.globalMatch(line);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart() >= before)
            break;
        last = LineMatch{m.capturedStart(), m.capturedLength(), m};
    }
    return last;
}

QString ExpandReplacement(const QRegularExpressionMatch &match, const QString &replacement,
                          bool regularExpression)
{
    if (!regularExpression)
        return replacement;
    QString out;
    out.reserve(replacement.size());
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement[i];
        // A backslash at the very end has nothing to escape and stays as typed.
        if (c != u'\\' || i + 1 == replacement.size()) {
            out += c;
            continue;
        }
        const QChar next = replacement[i + 1];
        // isDigit() also accepts digits of other scripts; the bound keeps the subtraction within 0
        // to 9. Only one digit is read, so \12 is group 1 followed by "2".
        if (next.isDigit() && next.unicode() < 128) {
            out += match.captured(next.unicode() - u'0');
            ++i;
        } else if (next == u'\\') {
            out += u'\\';
            ++i;
        } else {
            // An unknown escape keeps its backslash; the next round adds the character after it.
            out += c;
        }
    }
    return out;
}

namespace {

void ReplaceInLine(QString &out, const QString &line, const QRegularExpression &expression,
                   const QString &replacement, bool regularExpression, qsizetype &count)
{
    // End of the last match in the line: the text between matches is copied from here. Replacing
    // \d by "#" in "a1b2" appends "a", "#", "b", "#" and an empty rest.
    qsizetype copied = 0;
    QRegularExpressionMatchIterator it = expression.globalMatch(line);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(line).sliced(copied, m.capturedStart() - copied);
        out += ExpandReplacement(m, replacement, regularExpression);
        copied = m.capturedEnd();
        ++count;
    }
    out += QStringView(line).sliced(copied);
}

} // namespace

ReplacedText ReplaceAllMatches(QStringView text, const QRegularExpression &expression,
                               const QString &replacement, bool regularExpression)
{
    ReplacedText result;
    if (!expression.isValid()) {
        result.text = text.toString();
        return result;
    }
    result.text.reserve(text.size());
    qsizetype start = 0;
    QString line;
    // With <=, an empty text, or the end after a final break, still counts as an empty line that
    // "^$" can match.
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        line = text.sliced(start, end - start).toString();
        ReplaceInLine(result.text, line, expression, replacement, regularExpression, result.count);
        if (end == text.size())
            break;
        // CR LF is taken as one break: in "a\r\nb" end is 1 and the next line starts at 3, with no
        // empty line between.
        const qsizetype breakLength =
            text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1;
        result.text += text.sliced(end, breakLength);
        start = end + breakLength;
    }
    return result;
}

MatchCount CountMatches(QStringView text, const QRegularExpression &expression,
                        qsizetype selectionLine, qsizetype selectionColumn,
                        qsizetype selectionLength)
{
    MatchCount result;
    if (!expression.isValid())
        return result;
    qsizetype start = 0;
    QString line;
    for (qsizetype number = 0; start <= text.size(); ++number) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        line = text.sliced(start, end - start).toString();
        QRegularExpressionMatchIterator it = expression.globalMatch(line);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            ++result.count;
            if (selectionLength > 0 && number == selectionLine &&
                m.capturedStart() == selectionColumn && m.capturedLength() == selectionLength)
                result.current = result.count;
        }
        if (end == text.size())
            break;
        start =
            end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
    }
    return result;
}

qsizetype CountMatchesInLine(const QRegularExpression &expression, const QString &line)
{
    // Empty matches count: "x*" on "ab" gives 3, one at each of the columns 0, 1 and 2.
    qsizetype count = 0;
    QRegularExpressionMatchIterator it = expression.globalMatch(line);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

} // namespace quillmark
