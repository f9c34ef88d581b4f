#pragma once

#include <QFont>
#include <QMetaObject>
#include <QTextOption>

class QTextBlock;
class QTextDocument;

namespace quillmark {

// What the display lines of a document depend on besides its text.
struct LayoutKey
{
    qreal wrapWidth = -1; // width of the text column; infinity when lines never wrap
    qreal tabStop = 0;
    QTextOption::Flags flags;
    QFont font;

    static LayoutKey of(const QTextDocument *document);
    friend bool operator==(const LayoutKey &, const LayoutKey &) = default;
};

// Display length of one block: its longest display line, and whether it wraps.
struct BlockMeasure
{
    qsizetype longest = 0;
    bool wraps = false;
};

// Lays out the block if it is not yet and measures it. A display line is
// counted without a line separator (U+2028) that ends it.
BlockMeasure measureBlock(const QTextBlock &block);

// Keeps the length of a document's longest display line from the document's
// change notifications: every block carries its measured length as its user
// data (the tracker owns the blocks' user data), a histogram of those lengths
// gives the maximum, a block's destruction takes its length out, and only the
// blocks changed since the last question are laid out and measured again. A
// change of width, font or tabs measures everything again, except a wider
// column when no line wraps, which leaves every line as it was.
class LongestLineTracker
{
public:
    explicit LongestLineTracker(QTextDocument *document);
    ~LongestLineTracker();
    LongestLineTracker(const LongestLineTracker &) = delete;
    LongestLineTracker &operator=(const LongestLineTracker &) = delete;

    qsizetype longest();

    struct State;

private:
    void contentsChange(int position, int charsAdded);
    void measureAll();

    QTextDocument *m_document;
    State *m_state;
    QMetaObject::Connection m_connection;
};

} // namespace quillmark
