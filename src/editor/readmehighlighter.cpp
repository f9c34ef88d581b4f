#include "editor/readmehighlighter.h"

#include "document/stepmarker.h"
#include "editor/editorcontrol.h"
#include "editor/elidedline.h"

#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace quillmark {

namespace {

// Lines above and below the view that are coloured with it, so that a
// scroll by a few lines shows them coloured at once.
constexpr int kMarginLines = 20;
// How far back a line's region is looked for when the lines above are not
// coloured; a step body longer than that is taken as a body of no kind.
constexpr int kMostLinesBack = 20'000;
// Edits up to this many characters in view are coloured as they happen.
constexpr int kColourAtOnce = 10'000;
// Typing in a body line: its colour is renewed once the keys pause this long.
constexpr int kTypingPauseMs = 250;

QTextCharFormat Foreground(const QColor &color, bool bold = false)
{
    QTextCharFormat f;
    f.setForeground(color);
    if (bold)
        f.setFontWeight(QFont::Bold);
    return f;
}

QTextCharFormat Background(const QColor &color)
{
    QTextCharFormat f;
    f.setBackground(color);
    return f;
}

bool IsHeaderLine(QStringView text)
{
    return text.startsWith(u"##");
}

} // namespace

ReadmeHighlighter::ReadmeHighlighter(EditorControl &editor)
    : QSyntaxHighlighter(editor.document()), m_editor(editor)
{
    // The base class would colour every changed line, the whole text on a
    // load; this one colours only what is in view.
    disconnect(editor.document(), &QTextDocument::contentsChange, this, nullptr);
    connect(editor.document(), &QTextDocument::contentsChange, this,
            &ReadmeHighlighter::contentsChanged);
    m_pending = new QTimer(this);
    m_pending->setSingleShot(true);
    m_pending->setInterval(0);
    connect(m_pending, &QTimer::timeout, this, &ReadmeHighlighter::highlightVisible);
    m_typingPause = new QTimer(this);
    m_typingPause->setSingleShot(true);
    m_typingPause->setInterval(kTypingPauseMs);
    connect(m_typingPause, &QTimer::timeout, this, [this] {
        const QTextBlock typed = m_editor.document()->findBlockByNumber(m_typedLine);
        if (typed.isValid()) {
            const QSignalBlocker quiet(m_editor.document());
            rehighlightFrom(typed);
        }
    });
    connect(&editor, &QPlainTextEdit::updateRequest, this, &ReadmeHighlighter::scheduleVisible);
    connect(editor.verticalScrollBar(), &QScrollBar::valueChanged, this,
            &ReadmeHighlighter::scheduleVisible);

    m_markerFrame = Foreground(QColor(0x80, 0x80, 0x80));
    m_number = Foreground(QColor(0x1f, 0x3f, 0xa0), true);
    m_type = Foreground(QColor(0x8a, 0x1f, 0x8a), true);
    m_lineReference = Foreground(QColor(0x00, 0x70, 0x70));
    m_headerLabel = Foreground(QColor(0x20, 0x70, 0x20), true);
    m_headerValue = Foreground(QColor(0x1f, 0x3f, 0xa0));
    m_findBody = Background(QColor(0xfd, 0xf3, 0xd8));
    m_addBody = Background(QColor(0xe3, 0xf4, 0xe3));
}

ReadmeHighlighter::Region ReadmeHighlighter::RegionOfMarker(QStringView line)
{
    const qsizetype open = line.indexOf(u'[');
    const QStringView title = open < 0 ? line : line.sliced(open);
    if (title.contains(u"FIND", Qt::CaseInsensitive))
        return kFindBody;
    if (title.contains(u"ADD", Qt::CaseInsensitive) ||
        title.contains(u"REPLACE", Qt::CaseInsensitive))
        return kAddBody;
    return kOtherBody;
}

void ReadmeHighlighter::scheduleVisible()
{
    m_pending->start();
}

void ReadmeHighlighter::contentsChanged(int from, int removed, int added)
{
    QTextDocument *document = m_editor.document();
    QTextBlock block = document->findBlock(from);
    // A small edit in view (a keystroke, a paste) is coloured at once, before
    // the view repaints, as the base class colours every edit: its lines out
    // of view are only marked uncoloured there, so this stays cheap. Typing
    // within one line that is no marker changes no region: the line keeps its
    // colours as they are, and is coloured anew once typing pauses
    // (re-colouring a coloured line on every key lays it out and paints it twice).
    const int typedState = block.userState();
    const bool inView = block.blockNumber() >= m_firstInView && block.blockNumber() <= m_lastInView;
    if (inView && removed + added <= kColourAtOnce) {
        const QTextBlock last = document->findBlock(from + added);
        const bool withinOneLine = last == block && typedState >= 0 && !(typedState & kMarkerBit) &&
                                   (IsElided(block) || !IsStepMarkerLine(block.text()));
        if (withinOneLine) {
            m_typedLine = block.blockNumber();
            m_typingPause->start();
            return;
        }
        if (!IsElided(block) &&
            QMetaObject::invokeMethod(this, "_q_reformatBlocks", Qt::DirectConnection,
                                      Q_ARG(int, from), Q_ARG(int, removed), Q_ARG(int, added))) {
            rehighlightFrom(QTextBlock());
            scheduleVisible();
            return;
        }
    }
    // Up to the block holding the change's end, found once: a block's
    // position is a search of its own, too slow to ask of every changed line.
    const QTextBlock last = document->findBlock(from + added);
    bool markerTouched = false;
    for (bool done = false; block.isValid() && !done; block = block.next()) {
        done = block == last;
        const int state = block.userState();
        markerTouched =
            markerTouched || (state >= 0 && (state & kMarkerBit)) || IsStepMarkerLine(block.text());
        block.setUserState(-1);
    }
    m_uncolouredInView = true;
    // A marker changed: the lines of its step may belong elsewhere now.
    if (markerTouched) {
        for (; block.isValid() && block.userState() >= 0 && !(block.userState() & kMarkerBit);
             block = block.next())
            block.setUserState(-1);
    }
    scheduleVisible();
}

void ReadmeHighlighter::highlightVisible()
{
    m_pending->stop();
    QTextDocument *document = m_editor.document();
    // The lines in view: from the first shown, as many as the view's height
    // holds at one line each (wrapped lines only make that more than enough).
    const int first = m_editor.firstVisibleBlock().blockNumber();
    const int lineHeight = std::max(1, m_editor.fontMetrics().lineSpacing());
    const int shown = m_editor.viewport()->height() / lineHeight + 1;
    const int firstInView = std::max(0, first - kMarginLines);
    const int lastInView = first + shown + kMarginLines;
    if (firstInView == m_firstInView && lastInView == m_lastInView && !m_uncolouredInView)
        return; // nothing new in view: a keystroke was coloured as it happened
    m_firstInView = firstInView;
    m_lastInView = lastInView;
    m_uncolouredInView = false;
    // Colouring changes formats only; the text and the undo history stay, and
    // nothing that listens for changes of the text needs to hear of it.
    const QSignalBlocker quiet(document);
    for (QTextBlock block = document->findBlockByNumber(m_firstInView);
         block.isValid() && block.blockNumber() <= m_lastInView; block = block.next()) {
        // One call colours the uncoloured lines that follow, up to the margin.
        if (block.userState() < 0)
            rehighlightFrom(block);
    }
}

void ReadmeHighlighter::setStateStoppingBeforeElided(int state)
{
    const QTextBlock block = currentBlock();
    if (IsElided(block.next()) && state != block.userState()) {
        // Unchanged, the run stops here; rehighlightFrom() sets it after.
        m_heldStates.append({block, state});
        return;
    }
    setCurrentBlockState(state);
}

// Colours from the block on, as rehighlightBlock() does, and goes on past
// each line too long to colour that stopped the run; an invalid block only
// finishes a run the base class made.
void ReadmeHighlighter::rehighlightFrom(const QTextBlock &block)
{
    if (block.isValid() && !IsElided(block))
        rehighlightBlock(block);
    else if (block.isValid())
        m_heldStates.append({block.previous(), -2});
    while (!m_heldStates.isEmpty()) {
        const auto [above, held] = m_heldStates.takeFirst();
        int state = held;
        if (state == -2) // from the elided line itself
            state = above.isValid() && above.userState() >= 0 ? above.userState() : -2;
        else
            QTextBlock(above).setUserState(state);
        QTextBlock elided = above.isValid() ? above.next() : block;
        const int region = state >= 0 ? state & ~kMarkerBit : regionBefore(elided);
        if (elided.userState() == region)
            continue;
        elided.setUserState(region);
        const QTextBlock next = elided.next();
        if (next.isValid() && !IsElided(next))
            rehighlightBlock(next);
        else if (next.isValid())
            m_heldStates.append({elided, region});
    }
}

int ReadmeHighlighter::regionBefore(const QTextBlock &block) const
{
    int walked = 0;
    for (QTextBlock b = block.previous(); b.isValid(); b = b.previous()) {
        if (b.userState() >= 0)
            return b.userState() & ~kMarkerBit;
        const QString text = b.text();
        if (IsStepMarkerLine(text))
            return RegionOfMarker(text);
        if (++walked == kMostLinesBack)
            return kOtherBody;
    }
    return kHeader;
}

void ReadmeHighlighter::highlightBlock(const QString &text)
{
    const QTextBlock block = currentBlock();
    const int number = block.blockNumber();
    if (number < m_firstInView || number > m_lastInView) {
        // Out of view: left uncoloured, and coloured when it comes into view.
        setCurrentBlockState(-1);
        return;
    }
    const int previous = previousBlockState();
    const int region = previous >= 0 ? previous & ~kMarkerBit : regionBefore(block);
    if (IsStepMarkerLine(text)) {
        highlightMarker(text);
        setStateStoppingBeforeElided(RegionOfMarker(text) | kMarkerBit);
        return;
    }
    setStateStoppingBeforeElided(region);
    if (IsElided(block))
        return;
    switch (region) {
    case kHeader:
        if (IsHeaderLine(text))
            highlightHeaderLine(text);
        break;
    case kFindBody:
        if (!text.isEmpty() && text != u"#")
            setFormat(0, int(text.size()), m_findBody);
        break;
    case kAddBody:
        if (!text.isEmpty() && text != u"#")
            setFormat(0, int(text.size()), m_addBody);
        break;
    default:
        break;
    }
}

void ReadmeHighlighter::highlightMarker(const QString &text)
{
    const int size = int(text.size());
    setFormat(0, size, m_markerFrame);
    const qsizetype open = text.indexOf(u'[');
    const qsizetype close = text.lastIndexOf(u']');
    if (open < 0 || close <= open)
        return;
    qsizetype i = open + 1;
    while (i < close && text[i].isSpace())
        ++i;
    // The number as written ("29bis." too), up to the dot or the first space.
    const qsizetype numberStart = i;
    while (i < close && !text[i].isSpace() && text[i] != u'.')
        ++i;
    if (i < close && text[i] == u'.')
        ++i;
    setFormat(int(numberStart), int(i - numberStart), m_number);
    // The type runs to the line reference or the closing bracket.
    const qsizetype reference = text.indexOf(u'(', i);
    const qsizetype typeEnd = reference >= 0 && reference < close ? reference : close;
    setFormat(int(i), int(typeEnd - i), m_type);
    if (reference >= 0 && reference < close) {
        const qsizetype referenceEnd = text.indexOf(u')', reference);
        if (referenceEnd >= 0 && referenceEnd < close)
            setFormat(int(reference), int(referenceEnd + 1 - reference), m_lineReference);
    }
}

void ReadmeHighlighter::highlightHeaderLine(const QString &text)
{
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0) {
        // A value's continuation beneath its label, or a bare "##".
        setFormat(0, 2, m_headerLabel);
        setFormat(2, int(text.size()) - 2, m_headerValue);
        return;
    }
    setFormat(0, int(colon + 1), m_headerLabel);
    setFormat(int(colon + 1), int(text.size() - colon - 1), m_headerValue);
}

} // namespace quillmark
