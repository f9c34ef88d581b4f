#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace quillmark {

// The readme's text: lines separated by CR LF only; a lone CR or LF is an
// ordinary character of its line.
using DocumentText = QString;

inline constexpr QStringView kLineBreak = u"\r\n";

// A line that an operation rewrote where it stands, every line of the text
// kept in its place: its 0-based number, and where it starts and how long it
// is (without its line break) in the text before and in the text after.
struct RewrittenLine
{
    qsizetype number = 0;
    qsizetype oldStart = 0;
    qsizetype oldLength = 0;
    qsizetype newStart = 0;
    qsizetype newLength = 0;
};

// A text made from another by rewriting some of its lines where they stand,
// with those lines in order, and whether they do make it: each a whole line
// of both texts and without a line break, numbered by the line breaks before
// it, and everything between them the same in both.
struct RewrittenText
{
    QString old;
    DocumentText text;
    std::vector<RewrittenLine> lines;
    bool fits = false;
};

// Checks the lines against the two texts (linear, by comparisons of memory
// only: run it where the time is least felt, off the window's thread say).
RewrittenText CheckRewrittenLines(QString old, DocumentText text, std::vector<RewrittenLine> lines);

// Cuts a text at every CR LF, keeping empty pieces and the empty piece after a
// final CR LF. The empty text has no lines.
QStringList SplitLines(QStringView text);

// Puts CR LF after every line, the last one included.
QString JoinLines(const QStringList &lines);

// The text without the space characters (code 32 only) at both ends.
QStringView TrimSpaces(QStringView text);

// A space or a tab: what header labels and marker titles are padded with.
inline bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// The text without the spaces and tabs at both ends.
QStringView TrimBlanks(QStringView text);

// Walks the lines of a text as SplitLines cuts them, without copying them.
// Usage: for (LineReader r(text); r.next();) use(r.line(), r.number());
class LineReader
{
public:
    explicit LineReader(QStringView text) : m_text(text) {}

    // Moves to the next line; false once every line has been read.
    bool next();
    QStringView line() const { return m_line; }
    // 0-based number of the current line.
    qsizetype number() const { return m_number; }
    // Offset of the current line's first character in the text.
    qsizetype position() const { return m_start; }

private:
    QStringView m_text;
    QStringView m_line;
    qsizetype m_start = 0;
    qsizetype m_pos = 0;
    qsizetype m_number = -1;
    bool m_done = false;
};

} // namespace quillmark
