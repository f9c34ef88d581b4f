#include "sourcecheck/codematch.h"

#include <QList>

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

// Compares two trimmed lines with every run of white space counted as one.
bool EqualSpaceRuns(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const bool spaceA = IsSpace(a.at(i));
        const bool spaceB = IsSpace(b.at(j));
        if (spaceA != spaceB)
            return false;
        if (spaceA) {
            while (i < a.size() && IsSpace(a.at(i)))
                ++i;
            while (j < b.size() && IsSpace(b.at(j)))
                ++j;
            continue;
        }
        if (a.at(i) != b.at(j))
            return false;
        ++i;
        ++j;
    }
    return i == a.size() && j == b.size();
}

// A line with its white space runs made single spaces, and for every
// character of the result the offset it came from.
struct CollapsedLine
{
    QString text;
    QList<qsizetype> origin;
};

CollapsedLine Collapse(QStringView line)
{
    CollapsedLine out;
    out.text.reserve(line.size());
    out.origin.reserve(line.size() + 1);
    qsizetype i = 0;
    while (i < line.size()) {
        if (IsSpace(line.at(i))) {
            out.text.append(u' ');
            out.origin.append(i);
            while (i < line.size() && IsSpace(line.at(i)))
                ++i;
        } else {
            out.text.append(line.at(i));
            out.origin.append(i);
            ++i;
        }
    }
    out.origin.append(line.size());
    return out;
}

// WholeLines: every code line is a whole file line. Fragment: a one-line code
// inside a longer line. EdgeFragments: code of several lines whose first line
// ends a file line and whose last line starts one (a FIND cut mid-line).
enum class Shape { WholeLines, Fragment, EdgeFragments };

struct Phase
{
    Shape shape;
    MatchLevel level;
};

// Code lines that are not blank.
QList<QStringView> CodeLines(const QStringList &code)
{
    QList<QStringView> lines;
    for (const QString &line : code)
        if (!IsBlankLine(line))
            lines.append(line);
    return lines;
}

// The last file line of a whole-line match starting at `start`, or -1.
qsizetype MatchFrom(const QStringList &file, const QList<QStringView> &code, qsizetype start,
                    MatchLevel level)
{
    qsizetype j = start;
    for (QStringView codeLine : code) {
        while (j < file.size() && IsBlankLine(file.at(j)))
            ++j;
        if (j >= file.size() || !LinesMatch(file.at(j), codeLine, level))
            return -1;
        ++j;
    }
    return j - 1;
}

CodeLocation SearchWholeLines(const QStringList &file, const QList<QStringView> &code,
                              qsizetype begin, qsizetype end, MatchLevel level)
{
    CodeLocation loc;
    for (qsizetype i = begin; i < end; ++i) {
        if (IsBlankLine(file.at(i)) || !LinesMatch(file.at(i), code.first(), level))
            continue;
        const qsizetype last = MatchFrom(file, code, i, level);
        if (last < 0)
            continue;
        if (!loc.found) {
            loc.found = true;
            loc.firstLine = i;
            loc.lastLine = last;
            loc.level = level;
        }
        ++loc.places;
    }
    return loc;
}

CodeLocation SearchFragments(const QStringList &file, QStringView codeLine, qsizetype begin,
                             qsizetype end, MatchLevel level)
{
    CodeLocation loc;
    QString needle =
        level == MatchLevel::Exact ? codeLine.toString() : TrimWhite(codeLine).toString();
    if (level == MatchLevel::SpaceRunsIgnored)
        needle = Collapse(needle).text;
    if (TrimWhite(needle).isEmpty())
        return loc;
    auto record = [&](qsizetype line, qsizetype column, qsizetype length) {
        if (!loc.found) {
            loc.found = true;
            loc.firstLine = loc.lastLine = line;
            loc.level = level;
            loc.fragment = true;
            loc.column = column;
            loc.length = length;
        }
        ++loc.places;
    };
    for (qsizetype i = begin; i < end; ++i) {
        const QString &line = file.at(i);
        if (level != MatchLevel::SpaceRunsIgnored) {
            for (qsizetype at = line.indexOf(needle); at >= 0;
                 at = line.indexOf(needle, at + needle.size()))
                record(i, at, needle.size());
            continue;
        }
        const CollapsedLine collapsed = Collapse(line);
        for (qsizetype at = collapsed.text.indexOf(needle); at >= 0;
             at = collapsed.text.indexOf(needle, at + needle.size())) {
            const qsizetype from = collapsed.origin.at(at);
            const qsizetype to = collapsed.origin.at(at + needle.size() - 1) + 1;
            record(i, from, to - from);
        }
    }
    return loc;
}

// The collapsed, trimmed file line ends (or starts) with the code line.
bool EndsWithCode(QStringView fileLine, QStringView codeLine)
{
    const QString file = Collapse(TrimWhite(fileLine)).text;
    const QString code = Collapse(TrimWhite(codeLine)).text;
    return !code.isEmpty() && file.endsWith(code);
}

bool StartsWithCode(QStringView fileLine, QStringView codeLine)
{
    const QString file = Collapse(TrimWhite(fileLine)).text;
    const QString code = Collapse(TrimWhite(codeLine)).text;
    return !code.isEmpty() && file.startsWith(code);
}

CodeLocation SearchEdgeFragments(const QStringList &file, const QList<QStringView> &code,
                                 qsizetype begin, qsizetype end)
{
    CodeLocation loc;
    if (code.size() < 2)
        return loc;
    for (qsizetype i = begin; i < end; ++i) {
        if (IsBlankLine(file.at(i)) || !EndsWithCode(file.at(i), code.first()))
            continue;
        qsizetype j = i + 1;
        bool matches = true;
        for (qsizetype k = 1; k < code.size() && matches; ++k, ++j) {
            while (j < file.size() && IsBlankLine(file.at(j)))
                ++j;
            const bool last = k + 1 == code.size();
            matches = j < file.size() &&
                      (last ? StartsWithCode(file.at(j), code.at(k))
                            : LinesMatch(file.at(j), code.at(k), MatchLevel::SpaceRunsIgnored));
        }
        if (!matches)
            continue;
        if (!loc.found) {
            loc.found = true;
            loc.firstLine = i;
            loc.lastLine = j - 1;
            loc.level = MatchLevel::SpaceRunsIgnored;
            loc.fragment = true;
        }
        ++loc.places;
    }
    return loc;
}

CodeLocation SearchRange(const QStringList &file, const QList<QStringView> &code, qsizetype begin,
                         qsizetype end, const QList<Phase> &phases)
{
    for (const Phase &phase : phases) {
        CodeLocation loc;
        switch (phase.shape) {
        case Shape::WholeLines:
            loc = SearchWholeLines(file, code, begin, end, phase.level);
            break;
        case Shape::Fragment:
            loc = SearchFragments(file, code.first(), begin, end, phase.level);
            break;
        case Shape::EdgeFragments:
            loc = SearchEdgeFragments(file, code, begin, end);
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
    case MatchLevel::SpaceRunsIgnored:
        return EqualSpaceRuns(TrimWhite(fileLine), TrimWhite(codeLine));
    }
    return false;
}

CodeLocation LocateCode(const QStringList &fileLines, const QStringList &code,
                        const CodeSearch &search)
{
    const QList<QStringView> lines = CodeLines(code);
    if (lines.isEmpty() || fileLines.isEmpty())
        return {};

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

    const qsizetype n = fileLines.size();
    if (oneLine && search.withinFirst >= 0 && search.withinFirst < n) {
        const qsizetype last = qMin(search.withinLast, n - 1);
        const CodeLocation loc =
            SearchRange(fileLines, lines, search.withinFirst, last + 1, fragments);
        if (loc.found)
            return loc;
    }
    const qsizetype from = qBound(qsizetype(0), search.fromLine, n);
    CodeLocation loc = SearchRange(fileLines, lines, from, n, phases);
    if (loc.found)
        return loc;
    loc = SearchRange(fileLines, lines, 0, from, phases);
    loc.outOfOrder = loc.found;
    return loc;
}

PartialMatch FindLongestPartialMatch(const QStringList &fileLines, const QStringList &code)
{
    const QList<QStringView> lines = CodeLines(code);
    PartialMatch best;
    best.total = lines.size();
    if (lines.isEmpty())
        return best;
    for (qsizetype i = 0; i < fileLines.size(); ++i) {
        if (!LinesMatch(fileLines.at(i), lines.first(), MatchLevel::SpaceRunsIgnored))
            continue;
        qsizetype j = i + 1;
        qsizetype k = 1;
        while (k < lines.size()) {
            while (j < fileLines.size() && IsBlankLine(fileLines.at(j)))
                ++j;
            if (j >= fileLines.size() ||
                !LinesMatch(fileLines.at(j), lines.at(k), MatchLevel::SpaceRunsIgnored))
                break;
            ++j;
            ++k;
        }
        if (k > best.count) {
            best.line = i;
            best.count = k;
        }
    }
    return best;
}

} // namespace quillmark
