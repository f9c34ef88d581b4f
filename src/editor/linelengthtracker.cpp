#include "editor/linelengthtracker.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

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
    if (!m_long.empty())
        return m_long.rbegin()->first;
    // The bound only moves down here, so the walk is paid once per removal.
    auto &bound = const_cast<qsizetype &>(m_flatLongest);
    while (bound > 0 && m_flat[size_t(bound)] == 0)
        --bound;
    return bound;
}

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
    measureAll();
    m_connection = QObject::connect(
        document, &QTextDocument::contentsChange, document,
        [this](int position, int, int charsAdded) { contentsChange(position, charsAdded); });
}

LineLengthTracker::~LineLengthTracker()
{
    QObject::disconnect(m_connection);
}

qsizetype LineLengthTracker::longestBlock() const
{
    const qsizetype longest = m_histogram.longest();
    const auto it = std::find(m_lengths.begin(), m_lengths.end(), longest);
    return it == m_lengths.end() ? -1 : it - m_lengths.begin();
}

void LineLengthTracker::measureAll()
{
    ++m_longestRevision;
    m_lengths.clear();
    m_histogram.clear();
    m_lengths.reserve(size_t(m_document->blockCount()));
    // The raw text holds a paragraph separator (U+2029) between blocks.
    const QString raw = m_document->toRawText();
    const QChar *const data = raw.constData();
    const qsizetype size = raw.size();
    qsizetype blockLongest = 0;
    qsizetype pieceStart = 0;
    for (qsizetype i = 0; i <= size; ++i) {
        const char16_t c = i < size ? data[i].unicode() : u'\u2029';
        if (c != u'\u2028' && c != u'\u2029')
            continue;
        blockLongest = std::max(blockLongest, i - pieceStart);
        pieceStart = i + 1;
        if (c == u'\u2029') {
            m_lengths.push_back(blockLongest);
            m_histogram.add(blockLongest);
            blockLongest = 0;
        }
    }
}

void LineLengthTracker::measureText(QStringView text)
{
    m_suspended = false;
    ++m_longestRevision;
    m_lengths.clear();
    m_histogram.clear();
    const QChar *const data = text.data();
    const qsizetype size = text.size();
    qsizetype blockLongest = 0;
    qsizetype pieceStart = 0;
    for (qsizetype i = 0; i <= size; ++i) {
        const char16_t c = i < size ? data[i].unicode() : u'\n';
        if (c != u'\r' && c != u'\n' && c != u'\u2028')
            continue;
        blockLongest = std::max(blockLongest, i - pieceStart);
        pieceStart = i + 1;
        if (c == u'\u2028')
            continue;
        if (c == u'\r' && i + 1 < size && data[i + 1] == u'\n')
            pieceStart = ++i + 1;
        m_lengths.push_back(blockLongest);
        m_histogram.add(blockLongest);
        blockLongest = 0;
    }
}

void LineLengthTracker::measureRewritten(qsizetype block, QStringView text)
{
    if (block < 0 || block >= qsizetype(m_lengths.size()))
        return;
    qsizetype &kept = m_lengths[size_t(block)];
    const qsizetype length = LongestPiece(text);
    if (length == kept)
        return;
    const qsizetype before = m_histogram.longest();
    m_histogram.remove(kept);
    m_histogram.add(length);
    if (kept == before || length >= before)
        ++m_longestRevision;
    kept = length;
}

void LineLengthTracker::contentsChange(int position, int charsAdded)
{
    if (m_suspended)
        return;
    const qsizetype newCount = m_document->blockCount();
    const qsizetype oldCount = qsizetype(m_lengths.size());
    QTextBlock first = m_document->findBlock(position);
    QTextBlock last = m_document->findBlock(position + charsAdded);
    if (!last.isValid())
        last = m_document->lastBlock();
    if (!first.isValid())
        first = last;
    const qsizetype firstNumber = first.blockNumber();
    const qsizetype lastNumber = last.blockNumber();
    const qsizetype oldLastNumber = lastNumber - (newCount - oldCount);
    // A change of most of the document (a load, an undo of a whole rewrite)
    // is measured in one pass instead of block by block.
    if (oldLastNumber < firstNumber - 1 || oldLastNumber >= oldCount ||
        lastNumber - firstNumber >= newCount / 2 + 1) {
        measureAll();
        return;
    }
    const qsizetype before = m_histogram.longest();
    bool touchedLongest = false;
    for (qsizetype i = firstNumber; i <= oldLastNumber; ++i) {
        touchedLongest = touchedLongest || m_lengths[size_t(i)] == before;
        m_histogram.remove(m_lengths[size_t(i)]);
    }
    std::vector<qsizetype> measured;
    measured.reserve(size_t(lastNumber - firstNumber + 1));
    for (QTextBlock block = first;; block = block.next()) {
        const qsizetype length = LongestPiece(block.text());
        measured.push_back(length);
        m_histogram.add(length);
        touchedLongest = touchedLongest || length >= before;
        if (block == last)
            break;
    }
    const auto from = m_lengths.begin() + firstNumber;
    const auto to = m_lengths.begin() + oldLastNumber + 1;
    const qsizetype common = std::min<qsizetype>(to - from, qsizetype(measured.size()));
    std::copy(measured.begin(), measured.begin() + common, from);
    if (qsizetype(measured.size()) > common)
        m_lengths.insert(from + common, measured.begin() + common, measured.end());
    else
        m_lengths.erase(from + common, to);
    // Blocks above or below the longest one moved it to another number.
    if (touchedLongest || newCount != oldCount)
        ++m_longestRevision;
}

} // namespace quillmark
