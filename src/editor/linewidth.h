#pragma once

#include <QFont>
#include <QHash>
#include <QStringView>

#include <array>

namespace quillmark {

// Pixel width of an unwrapped line, from its characters and no layout: the
// editor's font is fixed-pitch, but a tab reaches the next tab stop, a
// combining mark adds nothing, and a character the font lacks takes the
// advance of the font that stands in for it (often twice as wide, as CJK
// text is). Each character's advance is measured once. The layout counts a
// line's last glyph to where it ends, beyond its advance for some glyphs.
class LineWidthMeter
{
public:
    LineWidthMeter(const QFont &font, qreal tabStopDistance);

    // Width of the widest piece of the line between line separators
    // (U+2028), each of which the layout shows as a line of its own.
    qreal widestPiece(QStringView line) const;

private:
    struct Glyph
    {
        qreal advance = 0;
        qreal overhang =
            0; // how far it reaches past its advance, which the layout counts at a line's end
    };
    const Glyph &glyph(char32_t c) const;

    QFont m_font;
    qreal m_tabStop;
    std::array<Glyph, 128> m_ascii{};
    mutable QHash<char32_t, Glyph> m_others;
};

} // namespace quillmark
