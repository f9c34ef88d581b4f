/*
 * Holds one length and one pixel width for each document block in a vector and counts the same
 * values in two histograms, so the largest of each is found without visiting the blocks. A change
 * swaps the measures of the blocks it touched in the vector and both histograms, while a full pass
 * rebuilds them from plain text. Entry i of the vector must stand for block i, because the old
 * measures to uncount are looked up by block number. While suspended, change notifications are
 * dropped, so the caller has to supply the new text itself.
 */
#include "editor/linelengthtracker.h"

#include "editor/elidedline.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace quillmark {

void LengthHistogram::add(qsizetype length)
{
    if (length < kFlat) {
        ++m_flat[size_t(length)];
        m_flatLongest = std::max(m_flatLongest, length);
    } else {
        ++m_long[length];
    }
}

void LengthHistogram::remove(qsizetype length)
{
    if (length < kFlat) {
        if (m_flat[size_t(length)] > 0)
            --m_flat[size_t(length)];
        // The bound may now be too high; longest() lowers it when next asked.
        return;
    }
    const auto it = m_long.find(length);
    if (it != m_long.end() && --it->second == 0)
        m_long.erase(it);
}

void LengthHistogram::clear()
{
    std::fill(m_flat.begin(), m_flat.end(), 0);
    m_long.clear();
    m_flatLongest = 0;
}

qsizetype LengthHistogram::longest() const
{
    // Keys in the map start at kFlat, so one entry there beats the whole flat table.
    if (!m_long.empty())
        return m_long.rbegin()->first;
    // The bound only moves down here, so the walk is paid once per removal.
    auto &bound = const_cast<qsizetype &>(m_flatLongest);
    while (bound > 0 && m_flat[size_t(bound)] == 0)
        --bound;
    return bound;
}

// Separators count for neither side: "ab", U+2028, "cdef" gives 2 for the first piece and 7 - 3 =
// 4 for the rest, so 4. An empty line gives 0.
qsizetype LongestPiece(QStringView line)
{
    qsizetype longest = 0;
    qsizetype start = 0;
    for (qsizetype i = line.indexOf(QChar::LineSeparator); i >= 0;
         i = line.indexOf(QChar::LineSeparator, i + 1)) {
        longest = std::max(longest, i - start);
        start = i + 1;
    }
    return std::max(longest, line.size() - start);
}

LineLengthTracker::LineLengthTracker(QTextDocument *document) : m_document(document)
{
    // The meter has to exist before measureAll(), which reads widths through it.
    m_meter.emplace(document->defaultFont(), document->defaultTextOption().tabStopDistance());
    m_option = document->defaultTextOption();
    measureAll();
    m_connection = QObject::connect(
        document, &QTextDocument::contentsChange, document,
        [this](int position, int, int charsAdded) { contentsChange(position, charsAdded); });
}

LineLengthTracker::~LineLengthTracker()
{
    // The lambda holds this, and the document may outlive the tracker.
    QObject::disconnect(m_connection);
}

LineLengthTracker::Measure LineLengthTracker::measure(QStringView line) const
{
    // An elided line keeps the length of its full text, but its width is that of the shortened
    // form on screen. Widths are rounded up to whole pixels.
    if (IsElided(line.size()))
        return {LongestPiece(line),
                qsizetype(std::ceil(ElidedLineWidth(m_document->defaultFont(), m_option, line)))};
    return {LongestPiece(line), qsizetype(std::ceil(m_meter->widestPiece(line)))};
}

void LineLengthTracker::add(QStringView line)
{
    const Measure m = measure(line);
    m_blocks.push_back(m);
    m_lengths.add(m.length);
    m_widths.add(m.width);
}

void LineLengthTracker::clear()
{
    m_blocks.clear();
    m_lengths.clear();
    m_widths.clear();
}

void LineLengthTracker::measureWidthsAgain()
{
    m_meter.emplace(m_document->defaultFont(), m_document->defaultTextOption().tabStopDistance());
    m_option = m_document->defaultTextOption();
    // While suspended, only the meter and option are renewed; the stored widths stay as they were
    // until the lines are measured again.
    if (!m_suspended)
        measureAll();
}

void LineLengthTracker::measureAll()
{
    clear();
    m_blocks.reserve(size_t(m_document->blockCount()));
    // The raw text holds a paragraph separator (U+2029) between blocks.
    const QString raw = m_document->toRawText();
    const QStringView text = raw;
    qsizetype start = 0;
    for (qsizetype end = text.indexOf(QChar::ParagraphSeparator); end >= 0;
         end = text.indexOf(QChar::ParagraphSeparator, start)) {
        add(text.sliced(start, end - start));
        start = end + 1;
    }
    // The last block has no separator after it, so an empty document still gets one entry.
    add(text.sliced(start));
}

void LineLengthTracker::measureText(QStringView text)
{
    m_suspended = false;
    clear();
    const QChar *const data = text.data();
    const qsizetype size = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i].unicode();
        if (c != u'\r' && c != u'\n')
            continue;
        add(text.sliced(start, i - start));
        // CR LF is one line end: "a\r\nb\n" gives "a", "b" and an empty last line.
        if (c == u'\r' && i + 1 < size && data[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    add(text.sliced(start));
}

void LineLengthTracker::measureRewritten(qsizetype block, QStringView text)
{
    // The block number must be one already held; others are ignored. The old measure leaves the
    // histograms before it is overwritten, as it is the only record of what to uncount.
    if (block < 0 || block >= qsizetype(m_blocks.size()))
        return;
    Measure &kept = m_blocks[size_t(block)];
    const Measure m = measure(text);
    m_lengths.remove(kept.length);
    m_widths.remove(kept.width);
    m_lengths.add(m.length);
    m_widths.add(m.width);
    kept = m;
}

void LineLengthTracker::contentsChange(int position, int charsAdded)
{
    if (m_suspended)
        return;
    const qsizetype newCount = m_document->blockCount();
    const qsizetype oldCount = qsizetype(m_blocks.size());
    QTextBlock first = m_document->findBlock(position);
    QTextBlock last = m_document->findBlock(position + charsAdded);
    if (!last.isValid())
        last = m_document->lastBlock();
    if (!first.isValid())
        first = last;
    const qsizetype firstNumber = first.blockNumber();
    const qsizetype lastNumber = last.blockNumber();
    // The last touched block by its number before the change. Going from 10 to 12 blocks with
    // blocks 3 to 5 touched gives 5 - 2 = 3, so old block 3 is replaced by three new ones.
    const qsizetype oldLastNumber = lastNumber - (newCount - oldCount);
    // A change of most of the document (a load, an undo of a whole rewrite)
    // is measured in one pass instead of block by block.
    if (oldLastNumber < firstNumber - 1 || oldLastNumber >= oldCount ||
        lastNumber - firstNumber >= newCount / 2 + 1) {
        measureAll();
        return;
    }
    for (qsizetype i = firstNumber; i <= oldLastNumber; ++i) {
        m_lengths.remove(m_blocks[size_t(i)].length);
        m_widths.remove(m_blocks[size_t(i)].width);
    }
    std::vector<Measure> measured;
    measured.reserve(size_t(lastNumber - firstNumber + 1));
    for (QTextBlock block = first;; block = block.next()) {
        const Measure m = measure(block.text());
        measured.push_back(m);
        m_lengths.add(m.length);
        m_widths.add(m.width);
        if (block == last)
            break;
    }
    // The vector is edited only now, after the old measures were uncounted by their old numbers.
    // Shared places are overwritten first and the difference is inserted or erased in one step, so
    // the tail moves at most once.
    const auto from = m_blocks.begin() + firstNumber;
    const auto to = m_blocks.begin() + oldLastNumber + 1;
    const qsizetype common = std::min<qsizetype>(to - from, qsizetype(measured.size()));
    std::copy(measured.begin(), measured.begin() + common, from);
    if (qsizetype(measured.size()) > common)
        m_blocks.insert(from + common, measured.begin() + common, measured.end());
    else
        m_blocks.erase(from + common, to);
}

} // namespace quillmark
