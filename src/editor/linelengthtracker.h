#pragma once

#include "editor/linewidth.h"

#include <QMetaObject>
#include <QStringView>
#include <QTextOption>

#include <map>
#include <optional>
#include <vector>

class QTextDocument;

namespace quillmark {

// Counts of line lengths, with the longest one at hand.
class LengthHistogram
{
public:
    void add(qsizetype length);
    void remove(qsizetype length);
    void clear();
    qsizetype longest() const; // 0 when empty

private:
    // Most lengths are short: counted in a flat table, the rest in a map.
    static constexpr qsizetype kFlat = 4096;
    std::vector<qsizetype> m_flat = std::vector<qsizetype>(kFlat, 0);
    std::map<qsizetype, qsizetype> m_long;
    qsizetype m_flatLongest = 0; // a bound: no flat count above it
};

// Length of the longest piece of a line between line separators (U+2028),
// which an unwrapped line shows as lines of their own.
qsizetype LongestPiece(QStringView line);

// Keeps, for every block of a document, the length of its longest unwrapped
// display line and its width in pixels as shown unwrapped, from the
// document's change notifications: a change measures only the blocks it
// touched (from their text, never from a layout), a change of most of the
// document measures it all in one pass over its raw text.
class LineLengthTracker
{
public:
    explicit LineLengthTracker(QTextDocument *document);
    ~LineLengthTracker();
    LineLengthTracker(const LineLengthTracker &) = delete;
    LineLengthTracker &operator=(const LineLengthTracker &) = delete;

    qsizetype longest() const { return m_lengths.longest(); }
    // Pixels, without the document's margins; an elided line counts as shown.
    qsizetype widest() const { return m_widths.longest(); }

    // Widths follow the document's default font and tab stops: measured
    // again after a change of either.
    void measureWidthsAgain();

    // While suspended, changes are not measured; measureText() then takes the
    // lines from the text the document was given (CR LF, a lone CR or a lone
    // LF between them), sparing a copy of the document's whole text.
    void suspend() { m_suspended = true; }
    void measureText(QStringView text);
    // Or, after a suspended change that kept every block in its place, the
    // new text of each block it rewrote, then resume(): only those are measured.
    void measureRewritten(qsizetype block, QStringView text);
    void resume() { m_suspended = false; }

private:
    struct Measure
    {
        qsizetype length;
        qsizetype width;
    };
    Measure measure(QStringView line) const;
    void add(QStringView line);
    void clear();
    void contentsChange(int position, int charsAdded);
    void measureAll();

    QTextDocument *m_document;
    std::optional<LineWidthMeter> m_meter;
    QTextOption m_option;
    std::vector<Measure> m_blocks;
    LengthHistogram m_lengths;
    LengthHistogram m_widths;
    bool m_suspended = false;
    QMetaObject::Connection m_connection;
};

} // namespace quillmark
