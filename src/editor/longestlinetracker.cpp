/*
 * Finds the longest display line from the document's real layout, so wrapped lines count by their
 * parts. Changes only mark blocks as dirty; the measuring waits until the longest line is asked
 * for. Each block carries an entry with its last measure, and a shared state counts blocks by
 * length, so a new measure replaces the old one in the counts. A change of most of the document,
 * or of the layout in a way that can move line breaks, leads to a full walk instead.
 */
#include "editor/longestlinetracker.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextBlockUserData>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <limits>
#include <map>
#include <vector>

namespace quillmark {

LayoutKey LayoutKey::of(const QTextDocument *document)
{
    const QTextOption option = document->defaultTextOption();
    LayoutKey key;
    // Without wrapping the width is infinite, so it compares as wider than any page. Otherwise it
    // is the page width less both margins: 600 with a margin of 4 leaves 592.
    key.wrapWidth = option.wrapMode() == QTextOption::NoWrap
                        ? std::numeric_limits<qreal>::infinity()
                        : document->pageSize().width() - 2 * document->documentMargin();
    key.tabStop = option.tabStopDistance();
    key.flags = option.flags();
    key.font = document->defaultFont();
    return key;
}

namespace {

BlockMeasure measureLaidOutBlock(const QTextBlock &block)
{
    BlockMeasure measure;
    const QTextLayout *layout = block.layout();
    const int lines = layout ? layout->lineCount() : 0;
    if (lines <= 1) {
        // A block's length includes its closing separator, which is taken off when there is no
        // laid out line to ask.
        measure.longest = lines == 1 ? layout->lineAt(0).textLength() : block.length() - 1;
        return measure;
    }
    const QString text = block.text();
    for (int i = 0; i < lines; ++i) {
        const QTextLine line = layout->lineAt(i);
        qsizetype length = line.textLength();
        // A display line before the last ends either at a line separator, which is not counted, or
        // because the text wrapped. "abc", U+2028, "de" has lines of 4 and 2 characters and gives
        // a longest of 3 with no wrap.
        if (i + 1 < lines) {
            if (length > 0 && text.at(line.textStart() + length - 1) == QChar::LineSeparator)
                --length;
            else
                measure.wraps = true;
        }
        measure.longest = std::max(measure.longest, length);
    }
    return measure;
}

class BlockEntry;

} // namespace

BlockMeasure measureBlock(const QTextBlock &block)
{
    // Lays out everything up to this block when the layout is still lazy.
    block.document()->documentLayout()->blockBoundingRect(block);
    return measureLaidOutBlock(block);
}

// Lives on the heap apart from the tracker, because the entries belong to the document's blocks
// and may outlast it. Whichever goes last, the tracker or the final entry, deletes it.
struct LongestLineTracker::State
{
    std::map<qsizetype, qsizetype> blocksByLength;
    qsizetype wrappingBlocks = 0;
    std::vector<BlockEntry *> dirty;
    qsizetype entries = 0; // live entries pointing here
    bool detached = false; // the tracker is gone; entries only count down
    bool allDirty = true;
    LayoutKey measuredKey;

    void count(qsizetype length, bool wraps)
    {
        ++blocksByLength[length];
        if (wraps)
            ++wrappingBlocks;
    }
    void uncount(qsizetype length, bool wraps)
    {
        // A length is dropped once no block has it, so the last key of the map is always the
        // longest in use.
        const auto it = blocksByLength.find(length);
        if (it != blocksByLength.end() && --it->second == 0)
            blocksByLength.erase(it);
        if (wraps)
            --wrappingBlocks;
    }
    void markAllDirty();
    void markDirty(QTextBlock block);
    void record(BlockEntry *entry, const BlockMeasure &measure);
    void forget(BlockEntry *entry);
    // True when the layout changed only by a wider text column and no
    // measured line wraps: then every line stays as it was.
    bool onlyWidened(const LayoutKey &key) const
    {
        // Going from 592 to 792 passes, and so does turning wrapping off. Going back to 592 does
        // not, as lines that fitted may now wrap.
        return wrappingBlocks == 0 && key.wrapWidth >= measuredKey.wrapWidth &&
               key.tabStop == measuredKey.tabStop && key.flags == measuredKey.flags &&
               key.font == measuredKey.font;
    }
};

namespace {

// Attached to a block as its user data and deleted with it, which is how the counts learn that a
// block is gone.
class BlockEntry final : public QTextBlockUserData
{
public:
    BlockEntry(LongestLineTracker::State *state, const QTextBlock &block)
        : m_state(state), m_block(block)
    {
        ++state->entries;
    }
    ~BlockEntry() override
    {
        LongestLineTracker::State *state = m_state;
        // Once the tracker is gone the counts no longer matter, and only the number of live
        // entries is kept up.
        if (!state->detached)
            state->forget(this);
        if (--state->entries == 0 && state->detached)
            delete state;
    }

    LongestLineTracker::State *m_state;
    QTextBlock m_block;
    qsizetype m_longest = -1; // not counted yet
    qsizetype m_dirtyIndex = -1;
    bool m_wraps = false;
};

BlockEntry *entryOf(LongestLineTracker::State *state, QTextBlock block)
{
    if (auto *entry = dynamic_cast<BlockEntry *>(block.userData()))
        return entry;
    auto *entry = new BlockEntry(state, block);
    // The block takes ownership of the entry here.
    block.setUserData(entry);
    return entry;
}

} // namespace

void LongestLineTracker::State::markAllDirty()
{
    // Indexes are reset along with the list, or markDirty() would take these entries for listed
    // ones and skip them.
    for (BlockEntry *entry : dirty)
        entry->m_dirtyIndex = -1;
    dirty.clear();
    allDirty = true;
}

void LongestLineTracker::State::markDirty(QTextBlock block)
{
    BlockEntry *entry = entryOf(this, block);
    // An index of 0 or more means the entry is already listed, so a block edited many times is
    // measured once.
    if (entry->m_dirtyIndex >= 0)
        return;
    entry->m_dirtyIndex = qsizetype(dirty.size());
    dirty.push_back(entry);
}

void LongestLineTracker::State::record(BlockEntry *entry, const BlockMeasure &measure)
{
    // A longest of -1 means the entry was never counted, so there is nothing to take back.
    if (entry->m_longest >= 0)
        uncount(entry->m_longest, entry->m_wraps);
    entry->m_longest = measure.longest;
    entry->m_wraps = measure.wraps;
    count(measure.longest, measure.wraps);
}

void LongestLineTracker::State::forget(BlockEntry *entry)
{
    if (entry->m_longest >= 0)
        uncount(entry->m_longest, entry->m_wraps);
    // Removal takes constant time: the last dirty entry moves into the freed place and gets its
    // index. With entries at 0, 1 and 2, forgetting 0 puts the entry from 2 there. If the entry is
    // itself the last, it is simply popped.
    if (entry->m_dirtyIndex >= 0) {
        BlockEntry *last = dirty.back();
        dirty[entry->m_dirtyIndex] = last;
        last->m_dirtyIndex = entry->m_dirtyIndex;
        dirty.pop_back();
    }
}

LongestLineTracker::LongestLineTracker(QTextDocument *document)
    : m_document(document), m_state(new State)
{
    m_connection = QObject::connect(
        document, &QTextDocument::contentsChange, document,
        [this](int position, int, int charsAdded) { contentsChange(position, charsAdded); });
}

LongestLineTracker::~LongestLineTracker()
{
    QObject::disconnect(m_connection);
    m_state->markAllDirty();
    // Set before the entry count is checked; from here on the last entry to go deletes the state.
    m_state->detached = true;
    if (m_state->entries == 0)
        delete m_state;
}

void LongestLineTracker::contentsChange(int position, int charsAdded)
{
    State &state = *m_state;
    // A full walk is already due, so single blocks need no marking.
    if (state.allDirty)
        return;
    // The end of the change can lie past the last position, in which case the last block stands
    // in.
    QTextBlock last = m_document->findBlock(position + charsAdded);
    if (!last.isValid())
        last = m_document->lastBlock();
    QTextBlock first = m_document->findBlock(position);
    if (!first.isValid())
        first = last;
    // A change of most of the document (a load, an undo of a whole rewrite) is
    // measured in one walk instead of block by block.
    if (last.blockNumber() - first.blockNumber() >= m_document->blockCount() / 2) {
        state.markAllDirty();
        return;
    }
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        state.markDirty(block);
        if (block == last)
            break;
    }
}

void LongestLineTracker::measureAll()
{
    State &state = *m_state;
    m_document->documentLayout()->documentSize(); // finishes the whole layout
    state.blocksByLength.clear();
    state.wrappingBlocks = 0;
    state.dirty.clear();
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        BlockEntry *entry = entryOf(m_state, block);
        // The counts were just cleared, so the old measure is wiped first; otherwise record()
        // would subtract it from the new counts. The dirty index goes too, as the list it pointed
        // into is empty.
        entry->m_longest = -1;
        entry->m_dirtyIndex = -1;
        state.record(entry, measureLaidOutBlock(block));
    }
    state.allDirty = false;
}

qsizetype LongestLineTracker::longest()
{
    State &state = *m_state;
    const LayoutKey key = LayoutKey::of(m_document);
    // A changed key calls for a full walk unless the column only grew and nothing wraps.
    if (!state.allDirty && !(key == state.measuredKey) && !state.onlyWidened(key))
        state.markAllDirty();
    if (state.allDirty) {
        measureAll();
    } else {
        std::vector<BlockEntry *> dirty;
        // The list is taken out and all indexes are reset before any block is measured, so an
        // entry marked dirty meanwhile lands in the fresh list with a valid index.
        dirty.swap(state.dirty);
        for (BlockEntry *entry : dirty)
            entry->m_dirtyIndex = -1;
        for (BlockEntry *entry : dirty)
            state.record(entry, measureBlock(entry->m_block));
    }
    // Stored even when nothing was measured, so the next call compares with the current width and
    // notices a later narrowing.
    state.measuredKey = key;
    return state.blocksByLength.empty() ? 0 : state.blocksByLength.rbegin()->first;
}

} // namespace quillmark
