#include "editor/editorcontrol.h"

#include "editor/linediff.h"
#include "editor/twips.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace quillmark {

namespace {

// Beyond this width the layout's fixed-point numbers overflow; no line is
// that wide, so a wider margin means no wrapping at all.
constexpr double kMaxWrapPixels = 1 << 24;

// Laying a line out again costs about as much as moving 16 laid-out blocks,
// which the layout does for every block below an edit.
constexpr qsizetype kRelayoutToMoveCost = 16;

bool isBlockSeparator(QChar c)
{
    return c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1);
}

// Whether the document has frames (tables and the like), whose marks are
// block separators of their own; a plain document has none.
bool hasFrames(const QTextDocument *document)
{
    return !document->rootFrame()->childFrames().isEmpty();
}

// Calls f with the position of every block separator in the widget's raw text.
template <typename F> void forEachBlockSeparator(QStringView raw, bool frames, F f)
{
    if (!frames) {
        for (qsizetype i = raw.indexOf(QChar::ParagraphSeparator); i >= 0;
             i = raw.indexOf(QChar::ParagraphSeparator, i + 1))
            f(i);
        return;
    }
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (isBlockSeparator(raw[i]))
            f(i);
    }
}

// The widget's blocks as lines, cut from its raw text.
QList<QStringView> blockLines(QStringView raw, bool frames)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    forEachBlockSeparator(raw, frames, [&](qsizetype i) {
        lines.append(raw.mid(start, i - start));
        start = i + 1;
    });
    lines.append(raw.mid(start));
    return lines;
}

// The lines the widget makes of a text it is given: it starts a new block at
// CR LF, at a lone CR or LF and at its block separators. The empty text makes
// one empty line.
QList<QStringView> widgetLines(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c > u'\r' && c < 0x2029) // no line break in this range
            continue;
        if (c != u'\r' && c != u'\n' && !isBlockSeparator(QChar(c)))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    lines.append(text.mid(start));
    return lines;
}

// Lengths of the common start and end of two lines, never splitting a
// surrogate pair.
std::pair<qsizetype, qsizetype> commonEnds(QStringView a, QStringView b)
{
    const qsizetype shorter = std::min(a.size(), b.size());
    qsizetype head = 0;
    while (head < shorter && a[head] == b[head])
        ++head;
    if (head > 0 && a[head - 1].isHighSurrogate())
        --head;
    qsizetype tail = 0;
    while (tail < shorter - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    if (tail > 0 && a[a.size() - tail].isLowSurrogate())
        --tail;
    return {head, tail};
}

} // namespace

EditorControl::EditorControl(QWidget *parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Gives the document a page size now, so that it lays out (and can be
    // measured) before the editor is first shown.
    setLineWrapColumnOrWidth(0);
    // Until a margin is first assigned, lines do not wrap at all, so that the
    // first no-wrap refit measures whole lines.
    setLineWrapMode(NoWrap);
    m_tracker = new LongestLineTracker(document());
    connect(document(), &QTextDocument::contentsChange, this, [this] { ++m_revision; });
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (!m_assigning)
            emit changed();
    });
}

EditorControl::~EditorControl()
{
    delete m_tracker;
}

QString EditorControl::text() const
{
    // toPlainText() would turn no-break spaces and line separators into other
    // characters; the raw text keeps every character of the blocks.
    const QString raw = document()->toRawText();
    const bool frames = hasFrames(document());
    qsizetype breaks = document()->blockCount() - 1;
    if (frames) {
        breaks = 0;
        forEachBlockSeparator(raw, frames, [&](qsizetype) { ++breaks; });
    }
    if (breaks == 0)
        return raw;
    QString text(raw.size() + breaks, Qt::Uninitialized);
    QChar *out = text.data();
    qsizetype start = 0;
    const auto copyUpTo = [&](qsizetype end) {
        std::copy(raw.constData() + start, raw.constData() + end, out);
        out += end - start;
    };
    forEachBlockSeparator(raw, frames, [&](qsizetype i) {
        copyUpTo(i);
        *out++ = u'\r';
        *out++ = u'\n';
        start = i + 1;
    });
    copyUpTo(raw.size());
    return text;
}

void EditorControl::setText(const QString &text, bool joinPrevious)
{
    const QString raw = document()->toRawText();
    const QList<QStringView> oldLines = blockLines(raw, hasFrames(document()));
    const QList<QStringView> newLines = widgetLines(text);
    const QList<LineHunk> hunks = diffLines(oldLines, newLines);
    if (!hunks.isEmpty()) {
        const QScopedValueRollback assigning(m_assigning, true);
        applyHunks(hunks, oldLines, text, newLines, joinPrevious);
    }
    emit changed();
}

// The layout lays out again the whole range an edit block spans, and moves
// every block below it. Hunks far apart therefore go into edit blocks of their
// own, joined into one undo step; hunks close together share one.
void EditorControl::applyHunks(const QList<LineHunk> &hunks, const QList<QStringView> &oldLines,
                               const QString &text, const QList<QStringView> &newLines,
                               bool joinPrevious)
{
    QTextDocument *doc = document();
    const qsizetype oldLineCount = oldLines.size();
    const auto newText = [&](const LineHunk &hunk) {
        if (text.isEmpty())
            return QString();
        const QStringView first = newLines[hunk.newStart];
        const QStringView last = newLines[hunk.newStart + hunk.newCount - 1];
        const qsizetype from = first.data() - text.constData();
        const qsizetype to = last.data() - text.constData() + last.size();
        return text.mid(from, to - from); // the line breaks between them as given
    };
    const auto blockEnd = [](const QTextBlock &block) {
        return block.position() + block.length() - 1;
    };

    QTextCursor cursor(doc);
    bool firstGroup = true;
    for (qsizetype groupEnd = hunks.size(); groupEnd > 0;) {
        qsizetype groupStart = groupEnd - 1;
        while (groupStart > 0) {
            const LineHunk &above = hunks[groupStart - 1];
            const qsizetype aboveEnd = above.oldStart + above.oldCount;
            const qsizetype gap = hunks[groupStart].oldStart - aboveEnd;
            if (gap * kRelayoutToMoveCost >= oldLineCount - aboveEnd)
                break;
            --groupStart;
        }
        if (firstGroup && !joinPrevious)
            cursor.beginEditBlock();
        else
            cursor.joinPreviousEditBlock();
        firstGroup = false;

        // Bottom up, so that the line numbers of the hunks above stay valid.
        for (qsizetype i = groupEnd - 1; i >= groupStart; --i) {
            const LineHunk &hunk = hunks[i];
            const QTextBlock first = doc->findBlockByNumber(int(hunk.oldStart));
            if (hunk.oldCount > 0 && hunk.newCount > 0) {
                const QTextBlock last =
                    hunk.oldCount == 1
                        ? first
                        : doc->findBlockByNumber(int(hunk.oldStart + hunk.oldCount - 1));
                int from = first.position();
                int to = blockEnd(last);
                QString replacement = newText(hunk);
                if (hunk.oldCount == 1 && hunk.newCount == 1) {
                    // Only the characters that differ: a caret in the line stays put.
                    const auto [head, tail] = commonEnds(oldLines[hunk.oldStart], replacement);
                    from += int(head);
                    to -= int(tail);
                    replacement = replacement.mid(head, replacement.size() - head - tail);
                }
                cursor.setPosition(from);
                cursor.setPosition(to, QTextCursor::KeepAnchor);
                if (replacement.isEmpty())
                    cursor.removeSelectedText();
                else
                    cursor.insertText(replacement);
            } else if (hunk.oldCount > 0) {
                const qsizetype end = hunk.oldStart + hunk.oldCount;
                if (end < oldLineCount) {
                    cursor.setPosition(first.position());
                    cursor.setPosition(doc->findBlockByNumber(int(end)).position(),
                                       QTextCursor::KeepAnchor);
                } else if (hunk.oldStart > 0) {
                    // The last lines go with the line break before them. The
                    // line above absorbs the last block and would take its
                    // user state; it keeps its own.
                    const QTextBlock above = first.previous();
                    doc->lastBlock().setUserState(above.userState());
                    cursor.setPosition(blockEnd(above));
                    cursor.setPosition(doc->characterCount() - 1, QTextCursor::KeepAnchor);
                } else {
                    cursor.setPosition(0);
                    cursor.setPosition(doc->characterCount() - 1, QTextCursor::KeepAnchor);
                }
                cursor.removeSelectedText();
            } else if (hunk.oldStart > 0) {
                // After the line above, so that the block below keeps its identity.
                const QTextBlock above = doc->findBlockByNumber(int(hunk.oldStart - 1));
                cursor.setPosition(blockEnd(above));
                cursor.insertText(u'\n' + newText(hunk));
            } else {
                cursor.setPosition(0);
                cursor.insertText(newText(hunk) + u'\n');
            }
        }
        cursor.endEditBlock();
        groupEnd = groupStart;
    }
}

void EditorControl::loadText(const QString &text)
{
    // A fresh load starts unwrapped, as a new editor does: the refit that
    // follows an Open then measures whole lines without laying anything out,
    // and the file is laid out once, at its own margin, not first at the old one.
    m_marginAssigned = false;
    setLineWrapMode(NoWrap);
    {
        const QScopedValueRollback assigning(m_assigning, true);
        setPlainText(text);
    }
    emit changed();
}

int EditorControl::clampedPosition(qsizetype offset) const
{
    return int(std::clamp<qsizetype>(offset, 0, document()->characterCount() - 1));
}

void EditorControl::setSelStart(qsizetype offset)
{
    QTextCursor cursor = textCursor();
    cursor.setPosition(clampedPosition(offset));
    setTextCursor(cursor);
}

void EditorControl::setSelLength(qsizetype length)
{
    QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart();
    const qsizetype available = document()->characterCount() - 1 - start;
    cursor.setPosition(start);
    cursor.setPosition(start + int(std::clamp<qsizetype>(length, 0, available)),
                       QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

qsizetype EditorControl::selStart() const
{
    return textCursor().selectionStart();
}

qsizetype EditorControl::selLength() const
{
    const QTextCursor cursor = textCursor();
    return cursor.selectionEnd() - cursor.selectionStart();
}

void EditorControl::setRightMargin(float twips)
{
    if (!(twips > 0)) // also NaN
        twips = 0;
    if (m_marginAssigned && twips == m_rightMargin)
        return;
    m_marginAssigned = true;
    m_rightMargin = twips;
    applyWrapWidth();
}

void EditorControl::applyWrapWidth()
{
    LineWrapMode mode = WidgetWidth;
    if (m_rightMargin > 0) {
        // Lines are laid out inside the document margin, on both sides: add it
        // so that the text itself gets the margin's width.
        const double pixels = std::ceil(double(m_rightMargin) / kTwipsPerPixel) +
                              std::ceil(2 * document()->documentMargin());
        if (pixels > kMaxWrapPixels) {
            mode = NoWrap;
        } else {
            mode = FixedPixelWidth;
            // Setting the width lays the whole document out again, even when it
            // is the same, so only a new one is set.
            if (int(pixels) != lineWrapColumnOrWidth())
                setLineWrapColumnOrWidth(int(pixels));
        }
    }
    setLineWrapMode(mode);
}

qsizetype EditorControl::lineCount() const
{
    return document()->blockCount();
}

qsizetype EditorControl::lineStart(qsizetype line) const
{
    if (line < 0 || line >= document()->blockCount())
        return -1;
    return document()->findBlockByNumber(int(line)).position();
}

void EditorControl::scrollLineToTop(qsizetype line)
{
    if (line < 0 || line >= document()->blockCount())
        return;
    // The bar's range follows the layout from the event loop and is an
    // estimate while the layout is unfinished: finish the layout and give the
    // bar the range it is about to get, so that the end of the text stops it.
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    const int height = layout->documentSize().toSize().height();
    QScrollBar *bar = verticalScrollBar();
    bar->setRange(0, std::max(0, height - viewport()->height()));
    const QTextBlock block = document()->findBlockByNumber(int(line));
    bar->setValue(line == 0 ? 0 : qRound(layout->blockBoundingRect(block).top()));
}

void EditorControl::ensureDisplayLineIndex() const
{
    const LayoutKey layoutKey = LayoutKey::of(document());
    if (m_displayLineRevision == m_revision && m_displayLineLayout == layoutKey)
        return;
    document()->documentLayout()->documentSize(); // finishes the whole layout
    m_displayLinesBefore.clear();
    m_displayLinesBefore.reserve(size_t(document()->blockCount()) + 1);
    qsizetype total = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        m_displayLinesBefore.push_back(total);
        const QTextLayout *blockLayout = block.layout();
        total += std::max(1, blockLayout ? blockLayout->lineCount() : 0);
    }
    m_displayLinesBefore.push_back(total);
    m_displayLineRevision = m_revision;
    m_displayLineLayout = layoutKey;
}

qsizetype EditorControl::displayLineCount() const
{
    ensureDisplayLineIndex();
    return m_displayLinesBefore.back();
}

qsizetype EditorControl::displayLineStart(qsizetype displayLine) const
{
    if (displayLine < 0)
        return -1;
    ensureDisplayLineIndex();
    if (displayLine >= m_displayLinesBefore.back())
        return -1;
    const auto next =
        std::upper_bound(m_displayLinesBefore.begin(), m_displayLinesBefore.end(), displayLine);
    const qsizetype blockNumber = next - m_displayLinesBefore.begin() - 1;
    const int lineInBlock = int(displayLine - m_displayLinesBefore[blockNumber]);
    const QTextBlock block = document()->findBlockByNumber(int(blockNumber));
    const QTextLayout *layout = block.layout();
    if (!layout || lineInBlock >= layout->lineCount())
        return block.position();
    return block.position() + layout->lineAt(lineInBlock).textStart();
}

qsizetype EditorControl::displayLineLength(qsizetype offset) const
{
    const int position = clampedPosition(offset);
    const QTextBlock block = document()->findBlock(position);
    document()->documentLayout()->blockBoundingRect(block); // lays it out if not yet
    const QTextLayout *layout = block.layout();
    if (!layout || layout->lineCount() == 0)
        return block.length() - 1;
    QTextLine line = layout->lineForTextPosition(position - block.position());
    if (!line.isValid())
        line = layout->lineAt(layout->lineCount() - 1);
    qsizetype length = line.textLength();
    if (line.lineNumber() + 1 < layout->lineCount() && length > 0 &&
        document()->characterAt(block.position() + line.textStart() + int(length) - 1) ==
            QChar::LineSeparator)
        --length;
    return length;
}

qsizetype EditorControl::longestDisplayLineLength() const
{
    if (lineWrapMode() != NoWrap)
        return m_tracker->longest();
    // Unwrapped, the display lines are the pieces between line and paragraph
    // separators: measured from the text, with no layout.
    const QString raw = document()->toRawText();
    qsizetype longest = 0;
    for (const QStringView line : blockLines(raw, hasFrames(document()))) {
        for (const QStringView piece : line.tokenize(QChar(QChar::LineSeparator)))
            longest = std::max(longest, piece.size());
    }
    return longest;
}

// The editor's own font would give about 1.5 times its characters' width:
// a margin fitted to a one-character piece of a wrapped word then holds one
// character, and the word stays wrapped a character per line for good.
int EditorControl::maxCharWidthTwips() const
{
    return QFontMetrics(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).maxWidth() *
           kTwipsPerPixel;
}

bool EditorControl::canInsertFromMimeData(const QMimeData *source) const
{
    return source && (source->hasText() || source->hasHtml());
}

void EditorControl::insertFromMimeData(const QMimeData *source)
{
    if (!source)
        return;
    // Only the text goes in, never formatting: rich text without a plain
    // form is reduced to its characters.
    QMimeData plain;
    plain.setText(source->hasText() ? source->text()
                                    : QTextDocumentFragment::fromHtml(source->html()).toRawText());
    QTextEdit::insertFromMimeData(&plain);
}

} // namespace quillmark
