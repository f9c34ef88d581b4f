#include "editor/editorcontrol.h"

#include "document/lines.h"
#include "editor/elidedline.h"
#include "editor/keptcharacters.h"
#include "editor/linediff.h"
#include "editor/linelengthtracker.h"
#include "editor/twips.h"
#include "editor/unwrappedlayout.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quillmark {

namespace {

// The lines of a text as the widget makes them: a new one at CR LF, at a lone
// CR and at a lone LF. The empty text makes one empty line.
QList<QStringView> TextLines(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    lines.append(text.mid(start));
    return lines;
}

// Walks the lines of a text whose every line break is CR LF, without a list.
class CrLfLineWalk
{
public:
    explicit CrLfLineWalk(QStringView text) : m_text(text) {}
    bool next(QStringView &line)
    {
        if (m_done)
            return false;
        const qsizetype end = m_text.indexOf(u"\r\n", m_pos);
        if (end < 0) {
            line = m_text.sliced(m_pos);
            m_done = true;
        } else {
            line = m_text.sliced(m_pos, end - m_pos);
            m_pos = end + 2;
        }
        return true;
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
    bool m_done = false;
};

// Lengths of the common start and end of two lines, never splitting a
// surrogate pair.
std::pair<qsizetype, qsizetype> CommonEnds(QStringView a, QStringView b)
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

// Whether every line break of the text is CR LF, as text() gives them.
bool HasOnlyCrLf(QStringView text)
{
    for (qsizetype i = text.indexOf(u'\n'); i >= 0; i = text.indexOf(u'\n', i + 1)) {
        if (i == 0 || text[i - 1] != u'\r')
            return false;
    }
    for (qsizetype i = text.indexOf(u'\r'); i >= 0; i = text.indexOf(u'\r', i + 1)) {
        if (i + 1 == text.size() || text[i + 1] != u'\n')
            return false;
    }
    return true;
}

// A block's raw text joined to the next with CR LF.
QString JoinWithCrLf(const QString &raw, qsizetype breaks)
{
    if (breaks == 0)
        return raw;
    QString text(raw.size() + breaks, Qt::Uninitialized);
    QChar *out = text.data();
    qsizetype start = 0;
    for (qsizetype i = raw.indexOf(QChar::ParagraphSeparator); i >= 0;
         i = raw.indexOf(QChar::ParagraphSeparator, i + 1)) {
        out = std::copy(raw.constData() + start, raw.constData() + i, out);
        *out++ = u'\r';
        *out++ = u'\n';
        start = i + 1;
    }
    std::copy(raw.constData() + start, raw.constData() + raw.size(), out);
    return text;
}

// Width a laid-out block takes, as the plain-text layout counts it.
qreal LaidOutWidth(const QTextBlock &block, qreal margin)
{
    const QTextLayout *layout = block.layout();
    qreal width = 0;
    for (int i = 0; layout && i < layout->lineCount(); ++i)
        width = std::max(width, layout->lineAt(i).naturalTextWidth());
    return width + 2 * margin;
}

} // namespace

EditorControl::EditorControl(QWidget *parent) : QPlainTextEdit(parent)
{
    auto *document = new QTextDocument(this);
    m_layout = new UnwrappedLayout(document);
    document->setDocumentLayout(m_layout);
    setDocument(document);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Until a margin is first assigned, lines do not wrap at all, so that the
    // first no-wrap refit measures whole lines.
    setLineWrapMode(NoWrap);
    // A vertical bar that comes and goes changes the viewport's width, and the
    // plain-text layout then lays out every block again: a pause of its own
    // after loading a large text. Always there, it never changes the width.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_tracker = std::make_unique<LineLengthTracker>(document);
    connect(document, &QTextDocument::contentsChange, this, [this](int position, int, int added) {
        ++m_revision;
        // A copy of the text from before the change is of no more use.
        m_text = QString();
        if (m_tracker->widest() != m_widthApplied)
            scheduleWidthUpdate();
        // The blocks that hold the changed characters now replaced as many
        // blocks, less those the change added, as there were before.
        const QTextDocument *doc = this->document();
        const int blocks = doc->blockCount();
        const QTextBlock first = doc->findBlock(position);
        const QTextBlock last = doc->findBlock(position + added);
        const qsizetype firstLine = first.isValid() ? first.blockNumber() : blocks - 1;
        const qsizetype lastLine = last.isValid() ? last.blockNumber() : blocks - 1;
        const qsizetype addedLines = lastLine - firstLine + 1;
        const qsizetype removedLines = addedLines - (blocks - m_blockCount);
        m_blockCount = blocks;
        emit linesChanged(firstLine, removedLines, addedLines);
    });
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_assigning)
            emit changed();
    });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this,
            &EditorControl::keepCaretOffElidedLines);
}

EditorControl::~EditorControl() = default;

QString EditorControl::text() const
{
    // The text read or assigned last, while the document has not changed
    // since: the window reads the whole text several times per button.
    if (m_textRevision != m_revision) {
        m_text = documentText();
        m_textRevision = m_revision;
    }
    return m_text;
}

QString EditorControl::documentText() const
{
    // toPlainText() would turn no-break spaces and line separators into other
    // characters; the raw text keeps every character of the blocks.
    QString text = JoinWithCrLf(document()->toRawText(), document()->blockCount() - 1);
    RestoreKeptCharacters(document(), 0, text, 2);
    return text;
}

void EditorControl::setText(const QString &text, bool joinPrevious)
{
    const QString old = this->text();
    bool cacheable = false; // whether text() would give the text back as it is
    {
        const QScopedValueRollback assigning(m_assigning, true);
        if (old.isEmpty()) {
            if (!text.isEmpty())
                replaceWhole(text, joinPrevious);
            cacheable = HasOnlyCrLf(text);
        } else if (const Extension extension = extensionOf(old, text);
                   extension != Extension::None) {
            appendOrCut(extension, old, text, joinPrevious);
            // The old text has only CR LF breaks; a cut never ends in a lone CR.
            const QStringView tail =
                extension == Extension::Append ? QStringView(text).sliced(old.size()) : u"";
            cacheable = !tail.startsWith(u'\n') && HasOnlyCrLf(tail);
        } else {
            cacheable = HasOnlyCrLf(text);
            if (!cacheable || !replaceLinesInPlace(old, text, joinPrevious))
                applyLineDiff(old, text, joinPrevious);
        }
    }
    if (cacheable) {
        m_text = text;
        m_textRevision = m_revision;
    }
    emit changed();
}

namespace {

bool StartsWith(QStringView text, QStringView head)
{
    // (memcmp must not see the null data of an empty string, even for 0 bytes)
    return head.isEmpty() ||
           (text.size() >= head.size() &&
            std::memcmp(text.data(), head.data(), size_t(head.size()) * sizeof(QChar)) == 0);
}

} // namespace

// The window's most frequent assignments append to the text (Insert, Add) or
// cut its end off again (Cancel).
EditorControl::Extension EditorControl::extensionOf(const QString &old, const QString &text)
{
    if (text.size() > old.size() && StartsWith(text, old))
        return Extension::Append;
    // A cut in the middle of a CR LF would leave a lone CR, a line break.
    if (text.size() < old.size() && StartsWith(old, text) && !text.endsWith(u'\r'))
        return Extension::Cut;
    return Extension::None;
}

// Edits only the end of the document, without splitting either text into lines.
void EditorControl::appendOrCut(Extension extension, const QString &old, const QString &text,
                                bool joinPrevious)
{
    QTextDocument *doc = document();
    QTextCursor cursor(doc);
    if (joinPrevious)
        cursor.joinPreviousEditBlock();
    else
        cursor.beginEditBlock();
    if (extension == Extension::Append) {
        cursor.movePosition(QTextCursor::End);
        InsertKeepingCharacters(cursor, QStringView(text).sliced(old.size()));
    } else {
        // The old text has only CR LF breaks, one character each in the document.
        const int position = int(text.size() - text.count(u"\r\n"));
        // The line the cut ends in absorbs the last block and would take its
        // user state; it keeps its own.
        doc->lastBlock().setUserState(doc->findBlock(position).userState());
        cursor.setPosition(position);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    cursor.endEditBlock();
}

void EditorControl::startUnwrapped()
{
    m_marginAssigned = false;
    applyWrapMode();
}

void EditorControl::setWrapLongLines(bool wrap)
{
    m_wrapLongLines = wrap;
    applyWrapMode();
}

void EditorControl::applyWrapMode()
{
    // Unwrapped the margin changes nothing on the screen: no layout at all.
    // An empty editor (the only one the margin rule gives 0) has nothing to
    // wrap and stays unwrapped, so that a long line pasted into it is not
    // first laid out wrapped, which costs the square of its length.
    const bool empty = document()->characterCount() <= 1;
    const bool unwrapped = !m_marginAssigned || m_rightMargin > 0 || empty;
    setLineWrapMode(m_wrapLongLines || !unwrapped ? WidgetWidth : NoWrap);
}

// A whole new text: unwrapped, as a fresh load, so that the refit that
// follows measures whole lines without laying anything out.
void EditorControl::replaceWhole(const QString &text, bool joinPrevious)
{
    startUnwrapped();
    QTextCursor cursor(document());
    if (joinPrevious)
        cursor.joinPreviousEditBlock();
    else
        cursor.beginEditBlock();
    m_tracker->suspend();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    InsertKeepingCharacters(cursor, text);
    cursor.endEditBlock();
    m_tracker->measureText(text);
    scheduleWidthUpdate();
    QTextCursor caret = textCursor();
    caret.setPosition(0);
    setTextCursor(caret);
}

// All the hunks go into one edit block: the document tells its layout of the
// change once, at the end, and the plain-text layout then only forgets the
// layout of the lines in between, laying out nothing until they are shown.
void EditorControl::applyHunks(const QList<DiffHunk> &hunks, const QList<QStringView> &oldLines,
                               const QString &text, const QList<QStringView> &newLines,
                               bool joinPrevious)
{
    QTextDocument *doc = document();
    const qsizetype oldLineCount = oldLines.size();
    const auto newText = [&](const DiffHunk &hunk) {
        const QStringView first = newLines[hunk.newStart];
        const QStringView last = newLines[hunk.newStart + hunk.newCount - 1];
        const qsizetype from = first.data() - text.constData();
        const qsizetype to = last.data() - text.constData() + last.size();
        return QStringView(text).mid(from, to - from); // the line breaks between them as given
    };
    const auto blockEnd = [](const QTextBlock &block) {
        return block.position() + block.length() - 1;
    };

    QTextCursor cursor(doc);
    if (joinPrevious)
        cursor.joinPreviousEditBlock();
    else
        cursor.beginEditBlock();
    // Bottom up, so that the line numbers of the hunks above stay valid.
    for (qsizetype i = hunks.size() - 1; i >= 0; --i) {
        const DiffHunk &hunk = hunks[i];
        const QTextBlock first = doc->findBlockByNumber(int(hunk.oldStart));
        if (hunk.oldCount > 0 && hunk.newCount > 0) {
            const QTextBlock last =
                hunk.oldCount == 1 ? first
                                   : doc->findBlockByNumber(int(hunk.oldStart + hunk.oldCount - 1));
            int from = first.position();
            int to = blockEnd(last);
            QStringView replacement = newText(hunk);
            if (hunk.oldCount == 1 && hunk.newCount == 1) {
                // Only the characters that differ: a caret in the line stays put.
                const auto [head, tail] = CommonEnds(oldLines[hunk.oldStart], replacement);
                from += int(head);
                to -= int(tail);
                replacement = replacement.mid(head, replacement.size() - head - tail);
            }
            cursor.setPosition(from);
            cursor.setPosition(to, QTextCursor::KeepAnchor);
            if (replacement.isEmpty())
                cursor.removeSelectedText();
            else
                InsertKeepingCharacters(cursor, replacement);
        } else if (hunk.oldCount > 0) {
            const qsizetype end = hunk.oldStart + hunk.oldCount;
            if (end < oldLineCount) {
                cursor.setPosition(first.position());
                cursor.setPosition(doc->findBlockByNumber(int(end)).position(),
                                   QTextCursor::KeepAnchor);
            } else if (hunk.oldStart > 0) {
                // The last lines go with the line break before them. The
                // line above absorbs the last block and would take its user
                // state; it keeps its own.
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
            cursor.insertText(QStringLiteral("\n"), QTextCharFormat());
            InsertKeepingCharacters(cursor, newText(hunk));
        } else {
            cursor.setPosition(0);
            InsertKeepingCharacters(cursor, newText(hunk));
            cursor.insertText(QStringLiteral("\n"), QTextCharFormat());
        }
    }
    cursor.endEditBlock();
}

// The lines that differ, found by the line diff, replaced as one edit; a
// text that shares no line with the old one is put in whole.
void EditorControl::applyLineDiff(const QString &old, const QString &text, bool joinPrevious)
{
    const QList<QStringView> oldLines = TextLines(old);
    const QList<QStringView> newLines = TextLines(text);
    const QList<DiffHunk> hunks = LinearLineDiff(oldLines, newLines);
    if (hunks.size() == 1 && hunks[0].oldCount == oldLines.size() &&
        hunks[0].newCount == newLines.size())
        replaceWhole(text, joinPrevious);
    else if (!hunks.isEmpty())
        applyHunks(hunks, oldLines, text, newLines, joinPrevious);
}

// Re-Number and Fill line numbers rewrite some lines and keep the others
// where they are: with as many lines on both sides (both with CR LF breaks
// only) and few of them different, the lines pair by position, and one walk
// down the document rewrites the characters that differ in each line that
// changed, with no line diff and no list of the lines. False (nothing done)
// otherwise.
bool EditorControl::replaceLinesInPlace(const QString &old, const QString &text, bool joinPrevious)
{
    struct Changed
    {
        qsizetype line;
        QStringView before;
        QStringView after;
    };
    std::vector<Changed> changed;
    CrLfLineWalk oldWalk(old);
    CrLfLineWalk newWalk(text);
    QStringView before;
    QStringView after;
    qsizetype lines = 0;
    while (oldWalk.next(before)) {
        if (!newWalk.next(after))
            return false;
        if (before != after)
            changed.push_back({lines, before, after});
        ++lines;
        // Beyond one line in four, a diff may find moved lines instead.
        if (qsizetype(changed.size()) > 16 && qsizetype(changed.size()) * 4 > lines && lines > 64)
            return false;
    }
    if (newWalk.next(after) || changed.empty() || qsizetype(changed.size()) * 4 > lines)
        return false;

    QTextDocument *doc = document();
    QTextCursor cursor(doc);
    if (joinPrevious)
        cursor.joinPreviousEditBlock();
    else
        cursor.beginEditBlock();
    QTextBlock block = doc->begin();
    qsizetype at = 0;
    for (const Changed &line : changed) {
        for (; at < line.line; ++at)
            block = block.next();
        // Only the characters that differ: a caret in the line stays put.
        const auto [head, tail] = CommonEnds(line.before, line.after);
        cursor.setPosition(block.position() + int(head));
        cursor.setPosition(block.position() + int(line.before.size() - tail),
                           QTextCursor::KeepAnchor);
        const QStringView replacement = line.after.mid(head, line.after.size() - head - tail);
        if (replacement.isEmpty())
            cursor.removeSelectedText();
        else
            InsertKeepingCharacters(cursor, replacement);
    }
    cursor.endEditBlock();
    return true;
}

bool EditorControl::isTextNow(const QString &text) const
{
    // The text() handed out since the last change shares its data.
    return (m_textRevision == m_revision && m_text.isSharedWith(text)) || this->text() == text;
}

void EditorControl::rewriteLines(const RewrittenText &rewrite)
{
    const QString &old = rewrite.old;
    const QString &text = rewrite.text;
    if (!rewrite.fits || !isTextNow(old)) {
        setText(text);
        return;
    }
    if (!rewrite.lines.empty()) {
        const QScopedValueRollback assigning(m_assigning, true);
        // The lengths of the rewritten lines are told to the tracker as they
        // go in: hearing of the one change that spans them all, it would
        // measure every line in between.
        m_tracker->suspend();
        QTextCursor cursor(document());
        cursor.beginEditBlock();
        // A line's first character in the document: its line breaks before
        // count one character each there (a text() has CR LF breaks only),
        // and the lines above have grown or shrunk by shift.
        qsizetype shift = 0;
        for (const RewrittenLine &line : rewrite.lines) {
            const QStringView before = QStringView(old).sliced(line.oldStart, line.oldLength);
            const QStringView after = QStringView(text).sliced(line.newStart, line.newLength);
            // Only the characters that differ: a caret in the line stays put.
            const auto [head, tail] = CommonEnds(before, after);
            const qsizetype start = line.oldStart - line.number + shift;
            cursor.setPosition(int(start + head));
            cursor.setPosition(int(start + before.size() - tail), QTextCursor::KeepAnchor);
            const QStringView replacement = after.sliced(head, after.size() - head - tail);
            if (replacement.isEmpty())
                cursor.removeSelectedText();
            else
                InsertKeepingCharacters(cursor, replacement);
            m_tracker->measureRewritten(line.number, after);
            shift += after.size() - before.size();
        }
        cursor.endEditBlock();
        m_tracker->resume();
        if (m_tracker->widest() != m_widthApplied)
            scheduleWidthUpdate();
    }
    m_text = text;
    m_textRevision = m_revision;
    emit changed();
}

void EditorControl::loadText(const QString &text)
{
    // A fresh load starts unwrapped, as a new editor does: the refit that
    // follows an Open then measures whole lines without laying anything out.
    startUnwrapped();
    {
        const QScopedValueRollback assigning(m_assigning, true);
        m_tracker->suspend();
        if (!HasKeptCharacters(text)) {
            setPlainText(text);
        } else {
            setPlainText(QString());
            document()->setUndoRedoEnabled(false);
            QTextCursor cursor(document());
            InsertKeepingCharacters(cursor, text);
            document()->setUndoRedoEnabled(true);
            QTextCursor caret = textCursor();
            caret.setPosition(0);
            setTextCursor(caret);
        }
        m_tracker->measureText(text);
        scheduleWidthUpdate();
    }
    // The text given is not kept as text(): the document holds the text, and
    // a second copy of a large file would outlive the load for nothing.
    emit changed();
}

int EditorControl::clampedPosition(qsizetype offset) const
{
    return int(std::clamp<qsizetype>(offset, 0, document()->characterCount() - 1));
}

// Never put into an elided line, even for a moment: a cursor there makes
// Qt analyse all of the line's characters.
void EditorControl::setSelStart(qsizetype offset)
{
    QTextCursor cursor = textCursor();
    cursor.setPosition(
        CaretPositionOffElided(*document(), clampedPosition(offset), cursor.position()));
    setTextCursor(cursor);
}

void EditorControl::setSelLength(qsizetype length)
{
    QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart();
    const qsizetype available = document()->characterCount() - 1 - start;
    cursor.setPosition(start);
    const int end = start + int(std::clamp<qsizetype>(length, 0, available));
    cursor.setPosition(CaretPositionOffElided(*document(), end, start), QTextCursor::KeepAnchor);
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
    m_marginAssigned = true;
    m_rightMargin = twips;
    applyWrapMode();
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
    // The vertical bar counts display lines; the end of the text stops it.
    const QTextBlock block = document()->findBlockByNumber(int(line));
    verticalScrollBar()->setValue(block.firstLineNumber());
}

const std::vector<qsizetype> &EditorControl::displayLineStarts() const
{
    DisplayLineIndex &index = m_displayLines;
    const LineWrapMode mode = lineWrapMode();
    const qreal textWidth = mode == NoWrap ? -1 : viewport()->width();
    if (index.revision == m_revision && index.mode == mode && index.textWidth == textWidth)
        return index.starts;
    index.starts.clear();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const qsizetype position = block.position();
        if (mode == NoWrap) {
            index.starts.push_back(position);
            const QString line = block.text();
            for (qsizetype i = line.indexOf(QChar::LineSeparator); i >= 0;
                 i = line.indexOf(QChar::LineSeparator, i + 1))
                index.starts.push_back(position + i + 1);
            continue;
        }
        m_layout->blockBoundingRect(block); // lays the block out if it is not yet
        const QTextLayout *layout = block.layout();
        const int lines = layout ? layout->lineCount() : 0;
        if (lines == 0)
            index.starts.push_back(position);
        for (int i = 0; i < lines; ++i)
            index.starts.push_back(position + layout->lineAt(i).textStart());
    }
    index.revision = m_revision;
    index.mode = mode;
    index.textWidth = textWidth;
    return index.starts;
}

qsizetype EditorControl::displayLineCount() const
{
    return qsizetype(displayLineStarts().size());
}

qsizetype EditorControl::displayLineStart(qsizetype displayLine) const
{
    const std::vector<qsizetype> &starts = displayLineStarts();
    if (displayLine < 0 || displayLine >= qsizetype(starts.size()))
        return -1;
    return starts[size_t(displayLine)];
}

qsizetype EditorControl::displayLineLength(qsizetype offset) const
{
    const int position = clampedPosition(offset);
    const QTextBlock block = document()->findBlock(position);
    const qsizetype inBlock = position - block.position();
    if (lineWrapMode() == NoWrap) {
        const QString line = block.text();
        const qsizetype before = line.lastIndexOf(QChar::LineSeparator, inBlock - 1);
        const qsizetype start = before < 0 || inBlock == 0 ? 0 : before + 1;
        qsizetype end = line.indexOf(QChar::LineSeparator, start);
        if (end < 0)
            end = line.size();
        return end - start;
    }
    m_layout->blockBoundingRect(block); // lays the block out if it is not yet
    const QTextLayout *layout = block.layout();
    if (!layout || layout->lineCount() == 0)
        return block.length() - 1;
    QTextLine line = layout->lineForTextPosition(int(inBlock));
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
    if (lineWrapMode() == NoWrap)
        return m_tracker->longest();
    // Each block's lines in one walk: asking for each line by its offset
    // would search the block's lines again for every one of them.
    qsizetype longest = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        m_layout->blockBoundingRect(block); // lays the block out if it is not yet
        const QTextLayout *layout = block.layout();
        const int lines = layout ? layout->lineCount() : 0;
        if (lines == 0)
            longest = std::max<qsizetype>(longest, block.length() - 1);
        const QString text = lines > 1 ? block.text() : QString();
        for (int i = 0; i < lines; ++i) {
            const QTextLine line = layout->lineAt(i);
            qsizetype length = line.textLength();
            if (i + 1 < lines && length > 0 &&
                text.at(line.textStart() + length - 1) == QChar::LineSeparator)
                --length;
            longest = std::max(longest, length);
        }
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

void EditorControl::scheduleWidthUpdate()
{
    if (m_widthUpdatePending)
        return;
    m_widthUpdatePending = true;
    // After the event: by then the plain-text layout has laid out the line
    // an edit changed, and its width is there to read.
    QTimer::singleShot(0, this, [this] {
        m_widthUpdatePending = false;
        updateContentWidth();
    });
}

// The scroll range reaches the widest line, as measured from its characters,
// or a wider line on the screen, should the layout make one wider.
void EditorControl::updateContentWidth()
{
    if (lineWrapMode() != NoWrap) {
        m_layout->setContentWidth(-1);
        return;
    }
    const qreal margin = document()->documentMargin();
    m_widthApplied = m_tracker->widest();
    qreal width = qreal(m_widthApplied) + 2 * margin;
    const int bottom = viewport()->height();
    // Down from the first line in view by each line's height: the geometry
    // of each line would walk from the first one again, the square of the
    // lines in view on every paint.
    QTextBlock block = firstVisibleBlock();
    for (qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
         block.isValid() && top <= bottom; block = block.next()) {
        width = std::max(width, LaidOutWidth(block, margin));
        top += blockBoundingRect(block).height();
    }
    m_layout->setContentWidth(std::ceil(width));
}

void EditorControl::resizeEvent(QResizeEvent *event)
{
    // The plain-text layout forgets every block's layout when the width
    // changes (and makes a layout object for each to do so: for a large
    // file, a pause and far more memory than its text). Unwrapped, a line's
    // layout does not depend on the width: the scroll bars follow the new
    // size, and the lines stay laid out as they are.
    if (lineWrapMode() == NoWrap && event->oldSize().width() != event->size().width()) {
        QResizeEvent sameWidth(event->size(),
                               QSize(event->size().width(), event->oldSize().height()));
        QPlainTextEdit::resizeEvent(&sameWidth);
        return;
    }
    QPlainTextEdit::resizeEvent(event);
}

void EditorControl::paintEvent(QPaintEvent *event)
{
    QPlainTextEdit::paintEvent(event);
    paintElidedLines(event->rect());
    // Painting has laid out the lines on the screen.
    updateContentWidth();
}

void EditorControl::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange && m_tracker) {
        m_tracker->measureWidthsAgain();
        scheduleWidthUpdate();
    }
}

QTextBlock EditorControl::elidedBlockAt(const QPoint &viewportPoint) const
{
    // Down from the first line in view by each line's height, as below.
    QTextBlock block = firstVisibleBlock();
    for (qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
         block.isValid() && top <= viewportPoint.y(); block = block.next()) {
        top += blockBoundingRect(block).height();
        if (top > viewportPoint.y())
            return IsElided(block) ? block : QTextBlock();
    }
    return QTextBlock();
}

void EditorControl::paintElidedLines(const QRect &area)
{
    QPainter painter(viewport());
    painter.setClipRect(area);
    const qreal margin = document()->documentMargin();
    const QTextCursor caret = textCursor();
    QTextBlock block = firstVisibleBlock();
    const qreal left = blockBoundingGeometry(block).translated(contentOffset()).left();
    for (qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
         block.isValid() && top <= area.bottom(); block = block.next()) {
        const QRectF rect(QPointF(left, top), blockBoundingRect(block).size());
        top += rect.height();
        if (!IsElided(block) || !block.isVisible() || rect.bottom() < area.top())
            continue;
        const bool selected = caret.selectionStart() < block.position() + block.length() - 1 &&
                              caret.selectionEnd() > block.position();
        PaintElidedLine(painter, rect.topLeft() + QPointF(margin, 0), viewport()->width(),
                        document()->defaultFont(), document()->defaultTextOption(), palette(),
                        block.text(), selected);
    }
}

// The layout of a line too long to lay out is never made: a caret in it
// would need it to be drawn and moved. The caret goes on past the line the
// way it was going, as over a folded line; a selection may still reach into
// it from either side. While the selection holds part of such a line (not
// all of it), the view takes no edits: they would change characters that
// are not shown.
void EditorControl::keepCaretOffElidedLines()
{
    QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    if (IsElided(block)) {
        const int to = CaretPositionOffElided(*document(), cursor.position(), m_caret);
        if (to != cursor.position()) {
            cursor.setPosition(to, cursor.hasSelection() ? QTextCursor::KeepAnchor
                                                         : QTextCursor::MoveAnchor);
            m_caret = to;
            setTextCursor(cursor); // comes back here once, with the caret off the line
            return;
        }
    }
    m_caret = cursor.position();
    const auto holdsPart = [this](int position) {
        const QTextBlock b = document()->findBlock(position);
        return IsElided(b) && position > b.position();
    };
    const bool lock = cursor.hasSelection() &&
                      (holdsPart(cursor.selectionStart()) || holdsPart(cursor.selectionEnd()));
    if (lock == m_lockedByElision)
        return;
    m_lockedByElision = lock;
    setTextInteractionFlags(lock ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                 : Qt::TextEditorInteraction);
}

bool EditorControl::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QTextBlock block = elidedBlockAt(help->pos());
        if (block.isValid()) {
            QToolTip::showText(help->globalPos(), ElisionExplanation(block.length() - 1),
                               viewport());
            return true;
        }
    }
    return QPlainTextEdit::viewportEvent(event);
}

void EditorControl::keyPressEvent(QKeyEvent *event)
{
    if (!stepOverElidedLine(event))
        QPlainTextEdit::keyPressEvent(event);
}

// The arrow keys step over an elided line to the line beyond, at the same
// column where it has one: Qt's own move would first put the caret into the
// line, and show it there, which analyses all of its characters.
bool EditorControl::stepOverElidedLine(QKeyEvent *event)
{
    const bool down = event->matches(QKeySequence::MoveToNextLine) ||
                      event->matches(QKeySequence::SelectNextLine);
    const bool up = event->matches(QKeySequence::MoveToPreviousLine) ||
                    event->matches(QKeySequence::SelectPreviousLine);
    const bool right = event->matches(QKeySequence::MoveToNextChar) ||
                       event->matches(QKeySequence::SelectNextChar);
    const bool left = event->matches(QKeySequence::MoveToPreviousChar) ||
                      event->matches(QKeySequence::SelectPreviousChar);
    if (!down && !up && !right && !left)
        return false;
    QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    const QTextBlock elided = down || right ? block.next() : block.previous();
    if (!IsElided(block.next()) && !IsElided(block.previous()))
        return false;
    if (!IsElided(elided) || IsElided(block))
        return false;
    const int column = cursor.positionInBlock();
    const QTextLayout *layout = block.layout();
    const QTextLine line = layout ? layout->lineForTextPosition(column) : QTextLine();
    const bool onEdge = down    ? !line.isValid() || line.lineNumber() + 1 >= layout->lineCount()
                        : up    ? !line.isValid() || line.lineNumber() == 0
                        : right ? column == block.length() - 1
                                : column == 0;
    if (!onEdge)
        return false;
    const QTextBlock beyond = down || right ? elided.next() : elided.previous();
    if (!beyond.isValid())
        return false; // Qt's move, and the caret kept off the line after it
    const int inBeyond = right  ? 0
                         : left ? beyond.length() - 1
                                : std::min(column, beyond.length() - 1);
    const bool select = event->modifiers() & Qt::ShiftModifier;
    cursor.setPosition(beyond.position() + inBeyond,
                       select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    m_caret = cursor.position();
    setTextCursor(cursor);
    ensureCursorVisible();
    event->accept();
    return true;
}

// A double or triple click on an elided line selects it whole: a word in it
// would need the analysis of all its characters.
void EditorControl::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QTextBlock block = elidedBlockAt(event->position().toPoint());
    if (!block.isValid()) {
        QPlainTextEdit::mouseDoubleClickEvent(event);
        return;
    }
    // From its start to the start of the next line; the last line from its
    // end back to the end of the line above, the caret always off it.
    QTextCursor cursor(document());
    const QTextBlock next = block.next();
    if (next.isValid() || !block.previous().isValid()) {
        cursor.setPosition(block.position());
        cursor.setPosition(next.isValid() ? next.position() : block.position(),
                           QTextCursor::KeepAnchor);
    } else {
        cursor.setPosition(block.position() + block.length() - 1);
        cursor.setPosition(block.position() - 1, QTextCursor::KeepAnchor);
    }
    m_caret = cursor.position();
    setTextCursor(cursor);
    event->accept();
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
    const QString text = source->hasText()
                             ? source->text()
                             : QTextDocumentFragment::fromHtml(source->html()).toRawText();
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    InsertKeepingCharacters(cursor, text);
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

QMimeData *EditorControl::createMimeDataFromSelection() const
{
    // The selected characters as they are (a fragment's plain text would turn
    // no-break spaces into spaces), lines ended by LF.
    const QTextCursor cursor = textCursor();
    QString text = cursor.selectedText();
    RestoreKeptCharacters(document(), cursor.selectionStart(), text, 1);
    for (qsizetype i = text.indexOf(QChar::ParagraphSeparator); i >= 0;
         i = text.indexOf(QChar::ParagraphSeparator, i + 1)) {
        // Only the document's own breaks: a restored U+2029 is a character.
        if (document()->characterAt(cursor.selectionStart() + int(i)) == QChar::ParagraphSeparator)
            text[i] = u'\n';
    }
    auto *mime = new QMimeData;
    mime->setText(text);
    return mime;
}

} // namespace quillmark
