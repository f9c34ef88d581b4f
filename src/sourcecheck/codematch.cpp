#include "sourcecheck/codematch.h"

#include <QHash>

#include <algorithm>

namespace quillmark {

namespace {

bool IsSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\f' || c == u'\v';
}

QStringView TrimWhite(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && IsSpace(s.at(begin)))
        ++begin;
    while (end > begin && IsSpace(s.at(end - 1)))
        --end;
    return s.mid(begin, end - begin);
}

qsizetype LeadingWhite(QStringView s)
{
    qsizetype begin = 0;
    while (begin < s.size() && IsSpace(s.at(begin)))
        ++begin;
    return begin;
}

// A text with its white space runs made single spaces, and for every
// character of the result the offset it came from (one more at the end: the
// offset just past the text).
struct CollapsedLine
{
    QString text;
    QList<qsizetype> origin;
};

CollapsedLine Collapse(QStringView line, qsizetype offset = 0)
{
    CollapsedLine out;
    out.text.reserve(line.size());
    out.origin.reserve(line.size() + 1);
    qsizetype i = 0;
    while (i < line.size()) {
        if (IsSpace(line.at(i))) {
            out.text.append(u' ');
            out.origin.append(offset + i);
            while (i < line.size() && IsSpace(line.at(i)))
                ++i;
        } else {
            out.text.append(line.at(i));
            out.origin.append(offset + i);
            ++i;
        }
    }
    out.origin.append(offset + line.size());
    return out;
}

QString CollapsedText(QStringView line)
{
    QString out;
    out.reserve(line.size());
    bool space = false;
    for (QChar c : line) {
        if (IsSpace(c)) {
            if (!space)
                out.append(u' ');
            space = true;
        } else {
            out.append(c);
            space = false;
        }
    }
    return out;
}

// Where a comment after code starts ("$a = 1; // note", "} # note"): a "//"
// or "#" outside quotes, after a ";", "{" or "}" and white space. -1 if none.
qsizetype TrailingComment(QStringView line)
{
    QChar quote;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (!quote.isNull()) {
            if (c == u'\\')
                ++i;
            else if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            continue;
        }
        if (c != u';' && c != u'{' && c != u'}')
            continue;
        qsizetype j = i + 1;
        while (j < line.size() && IsSpace(line.at(j)))
            ++j;
        if (j == i + 1 || j >= line.size())
            continue;
        if (line.at(j) == u'#' || line.mid(j).startsWith(u"//"))
            return j;
    }
    return -1;
}

// The trimmed line without a "?>" in front, a "<?php" or "<?" after it, and a
// comment after its code; never empty when the line is not.
QStringView WithoutRemarks(QStringView line)
{
    QStringView s = TrimWhite(line);
    if (s.startsWith(u"?>") && !TrimWhite(s.mid(2)).isEmpty())
        s = TrimWhite(s.mid(2));
    for (QStringView tag : {QStringView(u"<?php"), QStringView(u"<?")}) {
        if (s.endsWith(tag) && !TrimWhite(s.chopped(tag.size())).isEmpty()) {
            s = TrimWhite(s.chopped(tag.size()));
            break;
        }
    }
    if (const qsizetype at = TrailingComment(s); at > 0)
        s = TrimWhite(s.left(at));
    return s;
}

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// A collapsed line with the spaces that separate nothing left out: only a
// space between two word characters counts ("<td> <input" is "<td><input",
// "a b" stays "a b"). origin maps each character back to the collapsed line.
CollapsedLine Tight(QStringView collapsed)
{
    CollapsedLine out;
    for (qsizetype i = 0; i < collapsed.size(); ++i) {
        const QChar c = collapsed.at(i);
        if (c == u' ' && !(i > 0 && i + 1 < collapsed.size() && IsWordChar(collapsed.at(i - 1)) &&
                           IsWordChar(collapsed.at(i + 1))))
            continue;
        out.text.append(c);
        out.origin.append(i);
    }
    out.origin.append(collapsed.size());
    return out;
}

// Adds a tight line to a tight text: a space between them only where two
// words would otherwise run together.
void AppendTight(QString &text, const QString &line)
{
    if (!text.isEmpty() && !line.isEmpty() && IsWordChar(text.back()) && IsWordChar(line.front()))
        text += u' ';
    text += line;
}

// A line of the readme's own, not of the code: "# remark".
bool IsRemarkLine(QStringView line)
{
    return TrimWhite(line).startsWith(u'#');
}

// Every start in the text of length n where the pattern of length m occurs,
// by Knuth, Morris and Pratt: at most 2n + 2m comparisons. text(i) and pat(j)
// give elements that compare with ==. Starts at or past startLimit are not
// reported; *longest (when given) gets the most pattern elements matched in a
// row and *longestEnd the text position after them.
template <class TextAt, class PatAt>
QList<qsizetype> FindAll(qsizetype n, qsizetype m, TextAt text, PatAt pat, qsizetype startLimit,
                         qsizetype *longest = nullptr, qsizetype *longestEnd = nullptr)
{
    QList<qsizetype> starts;
    if (m == 0 || n < m)
        return starts;
    QList<qsizetype> fail(m, 0);
    for (qsizetype j = 1, k = 0; j < m; ++j) {
        while (k > 0 && !(pat(j) == pat(k)))
            k = fail[k - 1];
        if (pat(j) == pat(k))
            ++k;
        fail[j] = k;
    }
    qsizetype k = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (longest == nullptr && i - k >= startLimit)
            break;
        while (k > 0 && !(text(i) == pat(k)))
            k = fail[k - 1];
        if (text(i) == pat(k))
            ++k;
        if (longest && k > *longest) {
            *longest = k;
            *longestEnd = i + 1;
        }
        if (k == m) {
            if (i + 1 - m < startLimit)
                starts.append(i + 1 - m);
            k = fail[k - 1];
        }
    }
    return starts;
}

// The code's lines that take part at a level: the non-blank ones, and at the
// remarks level not the readme's remarks (unless the code is nothing else).
QList<QStringView> CodeLines(const QStringList &code, MatchLevel level = MatchLevel::Exact)
{
    QList<QStringView> lines;
    for (const QString &line : code)
        if (!IsBlankLine(line) && !(level == MatchLevel::RemarksIgnored && IsRemarkLine(line)))
            lines.append(line);
    if (lines.isEmpty() && level == MatchLevel::RemarksIgnored)
        return CodeLines(code);
    return lines;
}

// Where a probe (the start of what is looked for) first stands in the text at
// or after `from`, or -1: what cannot start before it need not be compared.
qsizetype Probe(const QString &text, const QString &pattern, qsizetype from)
{
    return text.indexOf(QStringView(pattern).left(32), from);
}

// One search: the file, its non-blank lines, the keys.
class Searcher
{
public:
    Searcher(const QStringList &file, const QStringList &code, LineKeys &keys)
        : m_file(file), m_code(code), m_keys(keys), m_nonBlank(keys.nonBlank())
    {
    }

    // Matches starting in [begin, end) at one level: the code's keys stand
    // on consecutive non-blank lines.
    CodeLocation wholeLines(qsizetype begin, qsizetype end, MatchLevel level)
    {
        CodeLocation loc;
        // Lines equal at a level are equal with white space runs as one: a
        // code line that no file line has at that level rules out the first three.
        if (level != MatchLevel::Exact && level <= MatchLevel::SpaceRunsIgnored &&
            !everyLineStands())
            return loc;
        const QList<QStringView> lines = CodeLines(m_code, level);
        QList<QString> codeKeys;
        for (QStringView line : lines)
            codeKeys.append(LineKey(line, level));
        const qsizetype from = firstNonBlankAt(begin);
        const qsizetype limit = firstNonBlankAt(end) - from;
        const qsizetype n = qMin(m_nonBlank.size() - from, limit + codeKeys.size() - 1);
        const QList<qsizetype> starts = FindAll(
            n, codeKeys.size(),
            [&](qsizetype i) -> const QString & { return m_keys.key(m_nonBlank[from + i], level); },
            [&](qsizetype j) -> const QString & { return codeKeys[j]; }, limit);
        for (qsizetype s : starts)
            record(loc, m_nonBlank[from + s], m_nonBlank[from + s + codeKeys.size() - 1], level);
        if (loc.found) {
            loc.column = 0;
            loc.endColumn = m_file.at(loc.lastLine).size();
        }
        return loc;
    }

    // A one-line code inside a longer line: found in the file's keys joined
    // into one text, one search for the whole file.
    CodeLocation fragments(qsizetype begin, qsizetype end, MatchLevel level)
    {
        CodeLocation loc;
        const QList<QStringView> lines = CodeLines(m_code);
        const QString needle = LineKey(lines.first(), level);
        if (TrimWhite(needle).isEmpty() || needle.contains(u'\n'))
            return loc;
        const LineKeys::Joined &joined = m_keys.joined(level);
        const qsizetype from = firstNonBlankAt(begin);
        if (from >= m_nonBlank.size())
            return loc;
        for (qsizetype at = joined.text.indexOf(needle, joined.starts[from]); at >= 0;
             at = joined.text.indexOf(needle, at + needle.size())) {
            const qsizetype p = placeOf(joined, at);
            const qsizetype i = m_nonBlank[p];
            if (i >= end)
                break;
            if (!loc.found) {
                const qsizetype column = at - joined.starts[p];
                const auto [a, b] = originalSpan(i, level, column, column + needle.size());
                loc.column = a;
                loc.endColumn = b;
            }
            record(loc, i, i, level);
            loc.fragment = true;
        }
        return loc;
    }

    // Code of several lines whose first line ends a file line and whose last
    // line starts one, the lines between whole (white space runs as one): the
    // keys joined with line ends, searched in the file's joined keys.
    CodeLocation edgeFragments(qsizetype begin, qsizetype end)
    {
        CodeLocation loc;
        const MatchLevel level = MatchLevel::SpaceRunsIgnored;
        const QList<QStringView> lines = CodeLines(m_code);
        if (lines.size() < 2)
            return loc;
        QString pattern;
        for (QStringView line : lines) {
            if (!pattern.isEmpty())
                pattern += u'\n';
            pattern += LineKey(line, level);
        }
        const qsizetype headSize = LineKey(lines.first(), level).size();
        const qsizetype tailSize = LineKey(lines.last(), level).size();
        if (headSize == 0 || tailSize == 0)
            return loc;
        const LineKeys::Joined &joined = m_keys.joined(level);
        const qsizetype from = firstNonBlankAt(begin);
        if (from >= m_nonBlank.size())
            return loc;
        const qsizetype probe = Probe(joined.text, pattern, joined.starts[from]);
        if (probe < 0)
            return loc;
        const qsizetype limitLine = firstNonBlankAt(end);
        const qsizetype limit = limitLine < m_nonBlank.size() ? joined.starts[limitLine] - probe
                                                              : joined.text.size() - probe;
        const QList<qsizetype> starts = FindAll(
            joined.text.size() - probe, pattern.size(),
            [&](qsizetype i) { return joined.text.at(probe + i); },
            [&](qsizetype j) { return pattern.at(j); }, limit);
        for (qsizetype s : starts) {
            const qsizetype at = probe + s;
            const qsizetype p = placeOf(joined, at);
            const qsizetype q = p + lines.size() - 1;
            const qsizetype first = m_nonBlank[p];
            const qsizetype last = m_nonBlank[q];
            if (!loc.found) {
                const qsizetype column = at - joined.starts[p];
                loc.column = originalSpan(first, level, column, column).first;
                loc.endColumn = originalSpan(last, level, tailSize, tailSize).second;
            }
            record(loc, first, last, level);
            loc.fragment = true;
        }
        return loc;
    }

    // The code and the lines as one text each, line breaks counted as white
    // space and white space that separates no words left out.
    CodeLocation lineBreaksAsSpaces(qsizetype begin, qsizetype end)
    {
        CodeLocation loc;
        const MatchLevel level = MatchLevel::SpaceRunsIgnored;
        QString pattern;
        for (QStringView line : CodeLines(m_code))
            AppendTight(pattern, Tight(LineKey(line, level)).text);
        if (pattern.isEmpty())
            return loc;
        const LineKeys::Joined &joined = m_keys.joined(MatchLevel::LineBreaksAsSpaces);
        const QString &text = joined.text;
        const qsizetype from = firstNonBlankAt(begin);
        if (from >= m_nonBlank.size())
            return loc;
        const qsizetype probe = Probe(text, pattern, joined.starts[from]);
        if (probe < 0)
            return loc;
        const qsizetype limitLine = firstNonBlankAt(end);
        const qsizetype limit =
            (limitLine < m_nonBlank.size() ? joined.starts[limitLine] : text.size()) - probe;
        const QList<qsizetype> starts = FindAll(
            text.size() - probe, pattern.size(), [&](qsizetype i) { return text.at(probe + i); },
            [&](qsizetype j) { return pattern.at(j); }, limit);
        for (qsizetype s : starts) {
            const qsizetype at = probe + s;
            const qsizetype e = at + pattern.size(); // exclusive
            const qsizetype a = placeOf(joined, at);
            const qsizetype b = placeOf(joined, e - 1);
            if (a == b)
                continue; // within one line: a fragment, found before if at all
            const qsizetype first = m_nonBlank[a];
            const qsizetype last = m_nonBlank[b];
            if (!loc.found) {
                const CollapsedLine tightFirst = Tight(m_keys.key(first, level));
                const CollapsedLine tightLast = Tight(m_keys.key(last, level));
                const qsizetype inFirst =
                    qBound(qsizetype(0), at - joined.starts[a], tightFirst.text.size());
                const qsizetype inLast =
                    qBound(qsizetype(1), e - joined.starts[b], tightLast.text.size());
                const qsizetype keyFrom = tightFirst.origin.at(inFirst);
                const qsizetype keyTo = tightLast.origin.at(inLast - 1) + 1;
                loc.column = originalSpan(first, level, keyFrom, keyFrom).first;
                loc.endColumn = originalSpan(last, level, keyTo, keyTo).second;
                loc.fragment =
                    loc.column > LeadingWhite(m_file.at(first)) ||
                    !TrimWhite(QStringView(m_file.at(last)).mid(loc.endColumn)).isEmpty();
            }
            record(loc, first, last, MatchLevel::LineBreaksAsSpaces);
        }
        return loc;
    }

private:
    // The index among the non-blank lines of the first at or after file line i.
    qsizetype firstNonBlankAt(qsizetype i) const
    {
        return std::lower_bound(m_nonBlank.cbegin(), m_nonBlank.cend(), i) - m_nonBlank.cbegin();
    }

    // The non-blank line (its index among them) that holds the joined text's offset.
    static qsizetype placeOf(const LineKeys::Joined &joined, qsizetype offset)
    {
        const auto it = std::upper_bound(joined.starts.cbegin(), joined.starts.cend(), offset);
        return qMax(qsizetype(0), qsizetype(it - joined.starts.cbegin()) - 1);
    }

    void record(CodeLocation &loc, qsizetype first, qsizetype last, MatchLevel level)
    {
        if (!loc.found) {
            loc.found = true;
            loc.firstLine = first;
            loc.lastLine = last;
            loc.level = level;
        }
        loc.placeLines.append(first);
        ++loc.places;
    }

    // The columns of the line that [from, to) of its key at the level stands for.
    std::pair<qsizetype, qsizetype> originalSpan(qsizetype line, MatchLevel level, qsizetype from,
                                                 qsizetype to) const
    {
        const QStringView text = m_file.at(line);
        switch (level) {
        case MatchLevel::Exact:
            return {from, to};
        case MatchLevel::EndsIgnored: {
            const qsizetype lead = LeadingWhite(text);
            return {lead + from, lead + to};
        }
        default: {
            QStringView kept =
                level == MatchLevel::RemarksIgnored ? WithoutRemarks(text) : TrimWhite(text);
            const qsizetype offset = kept.data() - text.data();
            const CollapsedLine collapsed = Collapse(kept, offset);
            const qsizetype last = collapsed.origin.size() - 1;
            const qsizetype a = collapsed.origin.at(qBound(qsizetype(0), from, last));
            // The end is just past the character before it.
            const qsizetype b = to <= 0 ? offset
                                        : collapsed.origin.at(qBound(qsizetype(0), to - 1, last)) +
                                              (to - 1 < last ? 1 : 0);
            return {a, b};
        }
        }
    }

    const QStringList &m_file;
    const QStringList &m_code;
    LineKeys &m_keys;
    const QList<qsizetype> &m_nonBlank;
    // Every code line is some file line, white space runs as one: asked only
    // when the exact comparison found nothing, as the index it needs is made
    // again after each edit.
    bool everyLineStands()
    {
        if (m_everyLineStands < 0) {
            const QHash<QString, QList<qsizetype>> &places = m_keys.places();
            m_everyLineStands = 1;
            for (QStringView line : CodeLines(m_code))
                if (!places.contains(LineKey(line, MatchLevel::SpaceRunsIgnored)))
                    m_everyLineStands = 0;
        }
        return m_everyLineStands == 1;
    }
    int m_everyLineStands = -1;
};

enum class Shape { WholeLines, Fragment, EdgeFragments, LineBreaks };

struct Phase
{
    Shape shape;
    MatchLevel level;
};

CodeLocation SearchRange(Searcher &searcher, qsizetype begin, qsizetype end,
                         const QList<Phase> &phases)
{
    if (begin >= end)
        return {};
    for (const Phase &phase : phases) {
        CodeLocation loc;
        switch (phase.shape) {
        case Shape::WholeLines:
            loc = searcher.wholeLines(begin, end, phase.level);
            break;
        case Shape::Fragment:
            loc = searcher.fragments(begin, end, phase.level);
            break;
        case Shape::EdgeFragments:
            loc = searcher.edgeFragments(begin, end);
            break;
        case Shape::LineBreaks:
            loc = searcher.lineBreaksAsSpaces(begin, end);
            break;
        }
        if (loc.found)
            return loc;
    }
    return {};
}

} // namespace

bool IsBlankLine(QStringView line)
{
    return TrimWhite(line).isEmpty();
}

bool LinesMatch(QStringView fileLine, QStringView codeLine, MatchLevel level)
{
    switch (level) {
    case MatchLevel::Exact:
        return fileLine == codeLine;
    case MatchLevel::EndsIgnored:
        return TrimWhite(fileLine) == TrimWhite(codeLine);
    default:
        return LineKey(fileLine, level) == LineKey(codeLine, level);
    }
}

QString LineKey(QStringView line, MatchLevel level)
{
    switch (level) {
    case MatchLevel::Exact:
        return line.toString();
    case MatchLevel::EndsIgnored:
        return TrimWhite(line).toString();
    case MatchLevel::RemarksIgnored:
        return CollapsedText(WithoutRemarks(line));
    default:
        return CollapsedText(TrimWhite(line));
    }
}

LineKeys::LineKeys(const QStringList *lines)
{
    reset(lines);
}

void LineKeys::reset(const QStringList *lines)
{
    m_lines = lines;
    const qsizetype n = lines ? lines->size() : 0;
    for (int level = 0; level < kLevels; ++level) {
        m_keys[level] = QList<QString>(n);
        m_known[level] = QList<bool>(n, false);
    }
    dropWholeFile();
}

void LineKeys::dropWholeFile()
{
    m_haveNonBlank = false;
    for (bool &have : m_haveJoined)
        have = false;
    m_havePlaces = false;
    m_haveSorted = false;
}

const QString &LineKeys::key(qsizetype line, MatchLevel level)
{
    if (level == MatchLevel::Exact)
        return m_lines->at(line);
    if (level == MatchLevel::LineBreaksAsSpaces)
        return tightKey(line);
    const int l = int(level);
    if (!m_known[l].at(line)) {
        m_keys[l][line] = LineKey(m_lines->at(line), level);
        m_known[l][line] = true;
    }
    return m_keys[l].at(line);
}

const QString &LineKeys::tightKey(qsizetype line)
{
    const int l = int(MatchLevel::LineBreaksAsSpaces);
    if (!m_known[l].at(line)) {
        m_keys[l][line] = Tight(key(line, MatchLevel::SpaceRunsIgnored)).text;
        m_known[l][line] = true;
    }
    return m_keys[l].at(line);
}

const QList<qsizetype> &LineKeys::nonBlank()
{
    if (!m_haveNonBlank) {
        m_nonBlank.clear();
        for (qsizetype i = 0; i < m_lines->size(); ++i)
            if (!IsBlankLine(m_lines->at(i)))
                m_nonBlank.append(i);
        m_haveNonBlank = true;
    }
    return m_nonBlank;
}

const LineKeys::Joined &LineKeys::joined(MatchLevel level)
{
    const int l = int(level);
    if (!m_haveJoined[l]) {
        Joined &out = m_joined[l];
        out.text.clear();
        out.starts.clear();
        for (qsizetype i : nonBlank()) {
            if (level == MatchLevel::LineBreaksAsSpaces) {
                const QString &tight = tightKey(i);
                AppendTight(out.text, tight);
                out.starts.append(out.text.size() - tight.size());
            } else {
                out.starts.append(out.text.size());
                out.text += key(i, level);
                out.text += u'\n';
            }
        }
        m_haveJoined[l] = true;
    }
    return m_joined[l];
}

const QHash<QString, QList<qsizetype>> &LineKeys::places()
{
    if (!m_havePlaces) {
        m_places.clear();
        const QList<qsizetype> &lines = nonBlank();
        for (qsizetype p = 0; p < lines.size(); ++p) {
            QList<qsizetype> &at = m_places[key(lines.at(p), MatchLevel::SpaceRunsIgnored)];
            if (at.size() <= 32)
                at.append(p);
        }
        m_havePlaces = true;
    }
    return m_places;
}

const QList<std::pair<QString, qsizetype>> &LineKeys::sortedKeys()
{
    if (!m_haveSorted) {
        m_sorted.clear();
        const QList<qsizetype> &lines = nonBlank();
        for (qsizetype p = 0; p < lines.size(); ++p)
            m_sorted.append({key(lines.at(p), MatchLevel::SpaceRunsIgnored), p});
        std::sort(m_sorted.begin(), m_sorted.end());
        m_haveSorted = true;
    }
    return m_sorted;
}

void LineKeys::inserted(qsizetype at, qsizetype count)
{
    for (int level = 0; level < kLevels; ++level) {
        m_keys[level].insert(at, count, QString());
        m_known[level].insert(at, count, false);
    }
    dropWholeFile();
}

void LineKeys::removed(qsizetype at, qsizetype count)
{
    for (int level = 0; level < kLevels; ++level) {
        m_keys[level].remove(at, count);
        m_known[level].remove(at, count);
    }
    dropWholeFile();
}

void LineKeys::changed(qsizetype line)
{
    for (int level = 0; level < kLevels; ++level)
        m_known[level][line] = false;
    dropWholeFile();
}

CodeLocation LocateCode(const QStringList &fileLines, const QStringList &code,
                        const CodeSearch &search, LineKeys *keys)
{
    const QList<QStringView> lines = CodeLines(code);
    if (lines.isEmpty() || fileLines.isEmpty())
        return {};
    LineKeys own;
    if (keys == nullptr) {
        own.reset(&fileLines);
        keys = &own;
    }
    Searcher searcher(fileLines, code, *keys);

    const QList<MatchLevel> levels = {MatchLevel::Exact, MatchLevel::EndsIgnored,
                                      MatchLevel::SpaceRunsIgnored};
    QList<Phase> whole;
    QList<Phase> fragments;
    for (MatchLevel level : levels) {
        whole.append({Shape::WholeLines, level});
        fragments.append({Shape::Fragment, level});
    }
    const bool oneLine = lines.size() == 1 && search.allowFragment;
    QList<Phase> phases = search.fragmentsFirst && oneLine ? fragments : whole;
    if (oneLine)
        phases += search.fragmentsFirst ? whole : fragments;
    else if (search.allowFragment)
        phases.append({Shape::EdgeFragments, MatchLevel::SpaceRunsIgnored});
    phases.append({Shape::WholeLines, MatchLevel::RemarksIgnored});
    phases.append({Shape::LineBreaks, MatchLevel::LineBreaksAsSpaces});

    const qsizetype n = fileLines.size();
    if (oneLine && search.withinFirst >= 0 && search.withinFirst < n) {
        const qsizetype last = qMin(search.withinLast, n - 1);
        CodeLocation loc = SearchRange(searcher, search.withinFirst, last + 1, fragments);
        if (loc.found)
            return loc;
    }
    const qsizetype after = qBound(qsizetype(-1), search.afterLine, n - 1);
    CodeLocation loc = SearchRange(searcher, after + 1, n, phases);
    if (loc.found || after < 0)
        return loc;
    loc = SearchRange(searcher, after, after + 1, phases);
    if (loc.found)
        return loc;
    loc = SearchRange(searcher, 0, after, phases);
    loc.outOfOrder = loc.found;
    return loc;
}

namespace {

// Every code line that stands somewhere (and not everywhere, as "}" does)
// votes for the place where the code's first line would then be; the place
// with most votes is nearest, the first of them on a tie. Its votes go into
// *count (0: no line stands anywhere).
qsizetype MostVotedStart(const QList<QString> &codeKeys,
                         const QHash<QString, QList<qsizetype>> &where, qsizetype *count)
{
    QHash<qsizetype, qsizetype> votes;
    for (qsizetype k = 0; k < codeKeys.size(); ++k) {
        const auto it = where.constFind(codeKeys.at(k));
        if (it == where.cend() || it->size() > 32)
            continue;
        for (qsizetype p : *it)
            ++votes[p - k];
    }
    qsizetype bestStart = 0;
    for (auto it = votes.cbegin(); it != votes.cend(); ++it)
        if (it.value() > *count || (it.value() == *count && it.key() < bestStart)) {
            *count = it.value();
            bestStart = it.key();
        }
    return bestStart;
}

// One line, nowhere whole: the line that starts with most of it, next to it
// in the sorted keys, when that is enough to say something.
NearestPlace NearestByStart(NearestPlace best, QStringView line, const QString &needle,
                            LineKeys &keys)
{
    const QList<qsizetype> &nonBlank = keys.nonBlank();
    const QList<std::pair<QString, qsizetype>> &sorted = keys.sortedKeys();
    const auto at =
        std::lower_bound(sorted.cbegin(), sorted.cend(), std::pair<QString, qsizetype>{needle, -1});
    auto below = at - 1;
    // Of equal keys, the first in the file.
    while (below > sorted.cbegin() && (below - 1)->first == below->first)
        --below;
    for (auto it : {below, at}) {
        if (it < sorted.cbegin() || it >= sorted.cend())
            continue;
        const QString &key = it->first;
        qsizetype same = 0;
        while (same < key.size() && same < needle.size() && key.at(same) == needle.at(same))
            ++same;
        if (same > best.sameChars ||
            (same == best.sameChars && best.line >= 0 && nonBlank.at(it->second) < best.line)) {
            best.sameChars = same;
            best.line = nonBlank.at(it->second);
        }
    }
    // A few characters in common say nothing; a third of the line, or
    // twenty characters of a long one, do.
    const qsizetype enough =
        qMin(needle.size(), qMax(qsizetype(4), qMin(needle.size() / 3, qsizetype(20))));
    if (best.sameChars < enough) {
        best.line = -1;
        best.sameChars = 0;
        return best;
    }
    best.differs = 0;
    best.codeLine = line.toString();
    best.fileLine = best.line;
    return best;
}

} // namespace

NearestPlace FindNearestPlace(const QStringList &fileLines, const QStringList &code, LineKeys *keys)
{
    const MatchLevel level = MatchLevel::SpaceRunsIgnored;
    const QList<QStringView> lines = CodeLines(code);
    NearestPlace best;
    best.total = lines.size();
    if (lines.isEmpty() || fileLines.isEmpty())
        return best;
    LineKeys own;
    if (keys == nullptr) {
        own.reset(&fileLines);
        keys = &own;
    }
    const QList<qsizetype> &nonBlank = keys->nonBlank();
    QList<QString> codeKeys;
    for (QStringView line : lines)
        codeKeys.append(LineKey(line, level));
    const qsizetype bestStart = MostVotedStart(codeKeys, keys->places(), &best.count);
    if (best.count == 0) {
        if (codeKeys.size() != 1 || nonBlank.isEmpty())
            return best;
        return NearestByStart(best, lines.first(), codeKeys.first(), *keys);
    }
    best.line = nonBlank.value(qMax(bestStart, qsizetype(0)));
    for (qsizetype k = 0; k < codeKeys.size(); ++k) {
        const qsizetype p = bestStart + k;
        if (p >= 0 && p < nonBlank.size() && keys->key(nonBlank.at(p), level) == codeKeys.at(k))
            continue;
        best.differs = k;
        best.codeLine = lines.at(k).toString();
        best.fileLine = p >= 0 && p < nonBlank.size() ? nonBlank.at(p) : -1;
        break;
    }
    return best;
}

} // namespace quillmark
