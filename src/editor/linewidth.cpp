/*
 * Adds up glyph advances to get a line's width without laying it out. Printable ASCII is measured
 * up front in a table, and other characters on first use in a hash. The running width restarts at
 * each line separator, and the widest piece wins.
 */
#include "editor/linewidth.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace quillmark {

// A tab stop of zero or less becomes 80, since widestPiece() divides by it. A right bearing of
// -1.5 means the glyph reaches 1.5 past its advance; a positive one counts as 0.
LineWidthMeter::LineWidthMeter(const QFont &font, qreal tabStopDistance)
    : m_font(font), m_tabStop(tabStopDistance > 0 ? tabStopDistance : 80)
{
    const QFontMetricsF metrics(m_font);
    for (char16_t c = 0x20; c < 0x7f; ++c)
        m_ascii[c] = {metrics.horizontalAdvance(QChar(c)),
                      std::max<qreal>(0, -metrics.rightBearing(QChar(c)))};
}

const LineWidthMeter::Glyph &LineWidthMeter::glyph(char32_t c) const
{
    // Control characters were left at zero in the table, so they add no width.
    if (c < 128)
        return m_ascii[c];
    const auto found = m_others.constFind(c);
    if (found != m_others.constEnd())
        return *found;
    Glyph g;
    // Marks sit on the character before them; the layout gives them no width.
    const QChar::Category category = QChar::category(c);
    if (category != QChar::Mark_NonSpacing && category != QChar::Mark_Enclosing) {
        const QFontMetricsF metrics(m_font);
        const char32_t one[] = {c};
        g.advance = metrics.horizontalAdvance(QString::fromUcs4(one, 1));
        if (!QChar::requiresSurrogates(c))
            g.overhang = std::max<qreal>(0, -metrics.rightBearing(QChar(char16_t(c))));
    }
    // The reference points into the hash and holds only until the next insertion; widestPiece() is
    // done with it before it asks for another glyph.
    return *m_others.insert(c, g);
}

qreal LineWidthMeter::widestPiece(QStringView line) const
{
    qreal widest = 0;
    qreal x = 0;
    qreal overhang = 0; // of the last glyph so far
    const qsizetype size = line.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = line[i].unicode();
        if (c >= 0x20 && c < 0x7f) {
            x += m_ascii[c].advance;
            overhang = m_ascii[c].overhang;
        } else if (c == u'\t') {
            // With stops 80 apart, 95 moves to 160, and exactly 80 also moves to 160, as a tab
            // always advances.
            x = (std::floor(x / m_tabStop) + 1) * m_tabStop;
            overhang = 0;
        } else if (c == u'\u2028') {
            widest = std::max(widest, x + overhang);
            x = 0;
            overhang = 0;
        } else {
            char32_t code = c;
            if (QChar::isHighSurrogate(c) && i + 1 < size && line[i + 1].isLowSurrogate())
                code = QChar::surrogateToUcs4(c, line[++i].unicode());
            const Glyph &g = glyph(code);
            x += g.advance;
            // A mark without width leaves the overhang of the character beneath it in force.
            if (g.advance > 0)
                overhang = g.overhang;
        }
    }
    return std::max(widest, x + overhang);
}

} // namespace quillmark
