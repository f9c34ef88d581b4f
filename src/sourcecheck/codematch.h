#pragma once

#include <QStringList>
#include <QStringView>

namespace quillmark {

// How strictly a line of code was compared with a line of the file, from the
// strictest. Blank lines are skipped on both sides at every level.
enum class MatchLevel {
    Exact,            // the lines are equal
    EndsIgnored,      // equal once spaces and tabs at both ends are dropped
    SpaceRunsIgnored, // equal once, in addition, every run of white space counts as one space
};

// True when the two lines are the same at the level.
bool LinesMatch(QStringView fileLine, QStringView codeLine, MatchLevel level);

// True when the line holds nothing but white space.
bool IsBlankLine(QStringView line);

// Where code stands in a file's lines.
struct CodeLocation
{
    bool found = false;
    qsizetype firstLine = 0; // 0-based, in the lines searched
    qsizetype lastLine = 0;  // 0-based, inclusive; blank lines inside the match are part of it
    MatchLevel level = MatchLevel::Exact;
    // A one-line code found inside a longer line, or code of several lines
    // whose first line ends a file line and whose last line starts one.
    bool fragment = false;
    qsizetype column = 0;    // fragment only: where it starts in the line
    qsizetype length = 0;    // fragment only: how many characters of the line it covers
    qsizetype places = 0;    // how many places match at that level in the range searched
    bool outOfOrder = false; // found only before the line the search started from
};

struct CodeSearch
{
    qsizetype fromLine = 0; // the search runs from this line to the end first
    // The search tries [firstLine, lastLine] of the file for a fragment first
    // (for a find within the line located before); -1 for none.
    qsizetype withinFirst = -1;
    qsizetype withinLast = -1;
    bool allowFragment = true;   // a one-line code may stand inside a longer line
    bool fragmentsFirst = false; // try fragments before whole lines
};

// Locates the code (its blank lines dropped) in the file's lines: the first
// place at or after fromLine at the strictest level that matches, whole lines
// before fragments (a code of several lines may be cut mid-line at its two
// ends); failing that, the first place before fromLine, marked as out of
// order. Not found when the code has no line that is not blank.
CodeLocation LocateCode(const QStringList &fileLines, const QStringList &code,
                        const CodeSearch &search);

// For code that is not found: the most of its first lines (at least one) that
// stand together somewhere in the file, white space runs ignored. count is 0
// when not even its first line is there.
struct PartialMatch
{
    qsizetype line = 0;  // 0-based file line where the run starts
    qsizetype count = 0; // how many of the code's non-blank lines match there
    qsizetype total = 0; // the code's non-blank lines
};

PartialMatch FindLongestPartialMatch(const QStringList &fileLines, const QStringList &code);

} // namespace quillmark
