#pragma once

#include "document/lines.h"

namespace quillmark {

// Walks the header region of a text: its lines above the first marker line, or
// all its lines when it has none. Clearing and reading the header both work on
// this region only, so "##" lines and keys inside step bodies stay untouched.
class HeaderRegionReader
{
public:
    explicit HeaderRegionReader(QStringView text) : m_lines(text) {}

    // Moves to the next header line; false at the first marker line or the end.
    bool next();
    QStringView line() const { return m_lines.line(); }
    // Offset of the current line's first character in the text.
    qsizetype position() const { return m_lines.position(); }
    // 0-based number of the current line in the text.
    qsizetype number() const { return m_lines.number(); }
    // Where the first marker line begins once next() has returned false; -1
    // when the text has no marker line.
    qsizetype markerStart() const { return m_markerStart; }

private:
    LineReader m_lines;
    qsizetype m_markerStart = -1;
    bool m_done = false;
};

} // namespace quillmark
