#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace quillmark {

// How strictly the code was compared with the file, from the strictest.
// Blank lines are skipped on both sides at every level.
enum class MatchLevel {
    Exact,            // the lines are equal
    EndsIgnored,      // equal once spaces and tabs at both ends are dropped
    SpaceRunsIgnored, // equal once, in addition, every run of white space counts as one space
    // equal once, in addition, the readme's own remark lines ("# ...") are
    // dropped from the code, and on both sides a "?>" in front of a line,
    // a "<?php" after it and a comment after the code are left out
    RemarksIgnored,
    // the code and the file compared as one text, every line break counted as
    // a space: the same code wrapped over other lines
    LineBreaksAsSpaces,
};

// True when the two lines are the same at the level (the first three levels).
bool LinesMatch(QStringView fileLine, QStringView codeLine, MatchLevel level);

// True when the line holds nothing but white space.
bool IsBlankLine(QStringView line);

// The normalised form of one line that LocateCode compares at a level:
// the line, trimmed, with white space runs as one, with its remarks left out.
QString LineKey(QStringView line, MatchLevel level);

// Where code stands in a file's lines.
struct CodeLocation
{
    bool found = false;
    qsizetype firstLine = 0; // 0-based, in the lines searched
    qsizetype lastLine = 0;  // 0-based, inclusive; blank lines inside the match are part of it
    MatchLevel level = MatchLevel::Exact;
    // The code covers part of a line only: a one-line code inside a longer
    // line, or code whose first line ends a file line or whose last line
    // starts one. column..endColumn is then the part: from column of
    // firstLine to endColumn (exclusive) of lastLine.
    bool fragment = false;
    qsizetype column = 0;
    qsizetype endColumn = 0;
    qsizetype places = 0;        // how many places match at that level in the range searched
    QList<qsizetype> placeLines; // the first line of each place, in file order
    bool outOfOrder = false;     // found only before the line the search started from
};

struct CodeSearch
{
    // The first line of the previous match in the file, or -1: the search
    // runs from the line after it to the end; failing that, a match at that
    // line itself; failing that, a match before it, marked as out of order.
    qsizetype afterLine = -1;
    // The search tries [firstLine, lastLine] of the file for a fragment first
    // (for a find within the line located before); -1 for none.
    qsizetype withinFirst = -1;
    qsizetype withinLast = -1;
    bool allowFragment = true;   // a one-line code may stand inside a longer line
    bool fragmentsFirst = false; // try fragments before whole lines
};

// The normalised keys of a file's lines, computed once per line and level and
// kept in step with the edits, and what is made of them for a whole file
// (its non-blank lines, the keys joined into one text), made again only after
// an edit: many FINDs in one file then cost one pass over it each, or less.
class LineKeys
{
public:
    explicit LineKeys(const QStringList *lines = nullptr);
    void reset(const QStringList *lines);
    const QString &key(qsizetype line, MatchLevel level);
    // The key with the white space that separates no words left out, as
    // the code wrapped over other lines is compared.
    const QString &tightKey(qsizetype line);
    // The 0-based indexes of the lines that are not blank.
    const QList<qsizetype> &nonBlank();
    // The keys of the non-blank lines at the level, each followed by "\n",
    // and where each starts; for LineBreaksAsSpaces the tight keys, joined
    // by a space only between two word characters.
    struct Joined
    {
        QString text;
        QList<qsizetype> starts; // per non-blank line
    };
    const Joined &joined(MatchLevel level);
    // The non-blank lines' places (among them) by their key with white space
    // runs as one, up to 33 places a key; and the keys in sorted order, each
    // with its place: for the nearest place of code that is not found.
    const QHash<QString, QList<qsizetype>> &places();
    const QList<std::pair<QString, qsizetype>> &sortedKeys();
    // The file's lines changed: keep the keys of the others.
    void inserted(qsizetype at, qsizetype count);
    void removed(qsizetype at, qsizetype count);
    void changed(qsizetype line);

private:
    static constexpr int kLevels = 5; // the line-by-line levels and the tight keys
    void dropWholeFile();
    const QStringList *m_lines = nullptr;
    QList<QString> m_keys[kLevels];
    QList<bool> m_known[kLevels];
    bool m_haveNonBlank = false;
    QList<qsizetype> m_nonBlank;
    bool m_haveJoined[kLevels] = {};
    Joined m_joined[kLevels];
    bool m_havePlaces = false;
    QHash<QString, QList<qsizetype>> m_places;
    bool m_haveSorted = false;
    QList<std::pair<QString, qsizetype>> m_sorted;
};

// Locates the code (its blank lines dropped) in the file's lines at the
// strictest level that matches, whole lines before fragments, in the order
// that CodeSearch describes. Not found when the code has no line that is
// not blank. Linear in the file and the code: the lines are compared as
// keys with a prefix automaton, never once per starting line.
CodeLocation LocateCode(const QStringList &fileLines, const QStringList &code,
                        const CodeSearch &search, LineKeys *keys = nullptr);

// For code that is not found: the place of the file where most of its lines
// stand in order (white space runs ignored), and the first of its lines that
// differs there. count is 0 when none of its lines is anywhere in the file;
// a one-line code then names the line that starts with most of it.
struct NearestPlace
{
    qsizetype line = -1; // 0-based file line of the place (where the code's first line would be)
    qsizetype count = 0; // how many of the code's non-blank lines stand there
    qsizetype total = 0; // the code's non-blank lines
    qsizetype differs =
        -1;           // 0-based index among the non-blank code lines of the first that differs
    QString codeLine; // that line of the code
    qsizetype fileLine = -1; // 0-based file line it was compared with, -1 past the end
    qsizetype sameChars = 0; // one-line code: how many of its first characters the line shares
};

NearestPlace FindNearestPlace(const QStringList &fileLines, const QStringList &code,
                              LineKeys *keys = nullptr);

} // namespace quillmark
