/*
 * Searches an editor's text line by line, selects the match found, replaces matches and shows how
 * many there are. Typing searches from m_searchStart, while the next and previous searches start
 * at the editor's selection and move m_searchStart along. Pattern edits, toggles, text changes and
 * new selections restart one timer; when it runs out countSoon() counts, in a thread for large
 * texts, and m_countRound lets late results be dropped. open() has to name the target editor
 * first; without one the searches do nothing.
 */
#include "ui/findbar.h"

#include "editor/editorcontrol.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace quillmark {

namespace {

// A pause after a change before the whole text is counted again, so that
// typing a pattern into a large document is not held up by each count.
constexpr int kCountDelayMs = 150;

template <typename W> W *Named(W *w, const char *name, const QString &accessibleName)
{
    w->setObjectName(QLatin1String(name));
    w->setAccessibleName(accessibleName);
    return w;
}

QCheckBox *Toggle(const char *name, const QString &caption, const QString &what)
{
    auto *box = Named(new QCheckBox(caption), name, what);
    box->setToolTip(what);
    return box;
}

QPushButton *Button(const char *name, const QString &caption, const QString &what)
{
    auto *b = Named(new QPushButton(caption), name, what);
    b->setToolTip(what);
    // In a dialog, Enter in a text field could otherwise press an auto-default button.
    b->setAutoDefault(false);
    return b;
}

} // namespace

FindBar::FindBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FindBar"));
    setAutoFillBackground(true);
    m_findText = Named(new QLineEdit, "FindText", tr("Find"));
    m_findText->setPlaceholderText(tr("Find"));
    m_findText->setClearButtonEnabled(true);
    m_replaceText = Named(new QLineEdit, "ReplaceText", tr("Replace with"));
    m_replaceText->setPlaceholderText(tr("Replace with"));
    m_matchCase = Toggle("MatchCase", tr("Case"), tr("Match case"));
    m_wholeWords = Toggle("WholeWords", tr("Words"), tr("Whole words only"));
    m_regularExpression = Toggle("RegularExpression", tr("Regex"),
                                 tr("Regular expression (\\1 in the replacement "
                                    "stands for the first group)"));
    m_wrapAround = Toggle("WrapAround", tr("Wrap"), tr("Wrap around at the end"));
    m_wrapAround->setChecked(true);
    m_previous = Button("FindPrevious", tr("Prev"), tr("Previous match (Shift+F3)"));
    m_next = Button("FindNext", tr("Next"), tr("Next match (F3)"));
    m_close = Button("CloseFind", tr("Close"), tr("Close the find bar (Escape)"));
    m_replace = Button("Replace", tr("Replace"), tr("Replace this match and find the next"));
    m_replaceAll = Button("ReplaceAll", tr("All"), tr("Replace every match (one undo step)"));
    m_status = Named(new QLabel, "MatchCount", tr("Matches"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setMinimumWidth(m_status->fontMetrics().horizontalAdvance(tr("99999 of 99999")));

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    auto *toggles = new QHBoxLayout;
    toggles->setSpacing(2);
    for (QWidget *w :
         {static_cast<QWidget *>(m_matchCase), static_cast<QWidget *>(m_wholeWords),
          static_cast<QWidget *>(m_regularExpression), static_cast<QWidget *>(m_wrapAround)})
        toggles->addWidget(w);
    grid->addWidget(m_findText, 0, 0);
    grid->addLayout(toggles, 0, 1, 1, 3);
    grid->addWidget(m_previous, 0, 4);
    grid->addWidget(m_next, 0, 5);
    grid->addWidget(m_close, 0, 6);
    grid->addWidget(m_replaceText, 1, 0);
    grid->addWidget(m_replace, 1, 1);
    grid->addWidget(m_replaceAll, 1, 2);
    grid->addWidget(m_status, 1, 3, 1, 4);
    grid->setColumnStretch(0, 1);
    for (QPushButton *b : {m_previous, m_next, m_close, m_replace, m_replaceAll})
        b->setMaximumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 16);

    m_countTimer = new QTimer(this);
    m_countTimer->setSingleShot(true);
    m_countTimer->setInterval(kCountDelayMs);
    connect(m_countTimer, &QTimer::timeout, this, &FindBar::countSoon);

    // textEdited comes from the user's typing and not from setText(), so the pattern filled in by
    // open() starts no search.
    connect(m_findText, &QLineEdit::textEdited, this, [this] {
        m_message.clear();
        if (!m_findText->text().isEmpty())
            findFrom(m_searchStart);
        scheduleCount();
    });
    // The wrap toggle is absent as it doesn't alter the number of matches.
    for (QCheckBox *box : {m_matchCase, m_wholeWords, m_regularExpression})
        connect(box, &QCheckBox::toggled, this, [this] {
            m_message.clear();
            scheduleCount();
        });
    connect(m_next, &QPushButton::clicked, this, &FindBar::findNext);
    connect(m_previous, &QPushButton::clicked, this, &FindBar::findPrevious);
    connect(m_close, &QPushButton::clicked, this, &FindBar::close);
    connect(m_replace, &QPushButton::clicked, this, &FindBar::replaceOne);
    connect(m_replaceAll, &QPushButton::clicked, this, &FindBar::replaceAll);
    // Done once the children exist, so that eventFilter() sees the keys of whichever has the
    // focus.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    hide();
}

QSize FindBar::sizeHint() const
{
    return {QWidget::sizeHint().width(), layout()->sizeHint().height()};
}

SearchOptions FindBar::options() const
{
    return {m_findText->text(), m_matchCase->isChecked(), m_wholeWords->isChecked(),
            m_regularExpression->isChecked()};
}

void FindBar::open(EditorControl *target, bool withReplace)
{
    if (m_target != target) {
        if (m_target)
            disconnect(m_target->document(), nullptr, this, nullptr);
        m_target = target;
        connect(target->document(), &QTextDocument::contentsChange, this, [this] {
            // A hidden bar doesn't count; open() schedules a count when it is shown again.
            if (isVisible())
                scheduleCount();
        });
    }
    // A selection within one line is what the user wants to find.
    const QString selected = target->textCursor().selectedText();
    // selectedText() marks line breaks with the paragraph separator, and matching goes line by
    // line. In regex mode the text is escaped, so a selected "a.b" becomes "a\.b" and still finds
    // itself.
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator)) {
        m_findText->setText(m_regularExpression->isChecked() ? QRegularExpression::escape(selected)
                                                             : selected);
    }
    // The match label stands in the same row as these, so that row stays when they are hidden.
    for (QWidget *w : {static_cast<QWidget *>(m_replaceText), static_cast<QWidget *>(m_replace),
                       static_cast<QWidget *>(m_replaceAll)})
        w->setVisible(withReplace);
    show();
    updateGeometry();
    m_message.clear();
    // Typing will search from the selection's start, so the selected text itself can be found.
    m_searchStart = target->textCursor().selectionStart();
    QLineEdit *field = withReplace && !m_findText->text().isEmpty() ? m_replaceText : m_findText;
    field->setFocus(Qt::ShortcutFocusReason);
    field->selectAll();
    scheduleCount();
}

void FindBar::close()
{
    // Keeps closed() from being sent again for a bar that is already hidden.
    if (isHidden())
        return;
    hide();
    emit closed();
}

bool FindBar::findNext()
{
    const bool found = find(false);
    // Typing after this goes on from the match just found. findFrom() calls find() directly and
    // leaves m_searchStart alone: in "car cart" searched from 0, typing "car" selects the word at
    // 0, and "cart" is again sought from 0 and found at 4.
    if (found)
        m_searchStart = m_target->textCursor().selectionStart();
    return found;
}

bool FindBar::findPrevious()
{
    const bool found = find(true);
    if (found)
        m_searchStart = m_target->textCursor().selectionStart();
    return found;
}

// The first match at or after the position, as the pattern is typed: the
// caret goes there first, so that a longer pattern still matches in place.
bool FindBar::findFrom(qsizetype position)
{
    if (!m_target)
        return false;
    QTextCursor c = m_target->textCursor();
    // characterCount() includes the closing paragraph separator, so the last valid position is one
    // less; the text may have become shorter since the position was noted.
    c.setPosition(int(std::min<qsizetype>(position, m_target->document()->characterCount() - 1)));
    m_target->setTextCursor(c);
    return find(false);
}

void FindBar::say(const QString &text)
{
    // The message takes the count's place until something clears it, such as a new match or
    // countNow().
    m_message = text;
    m_status->setText(countText());
}

QString FindBar::countText() const
{
    if (!m_message.isEmpty())
        return m_message;
    if (m_findText->text().isEmpty())
        return QString();
    if (m_count == 0)
        return tr("No matches");
    if (m_current > 0)
        return tr("%1 of %2").arg(m_current).arg(m_count);
    return m_count == 1 ? tr("1 match") : tr("%1 matches").arg(m_count);
}

bool FindBar::find(bool backward)
{
    if (!m_target)
        return false;
    const SearchOptions o = options();
    if (o.pattern.isEmpty())
        return false;
    const QRegularExpression expression = BuildSearchExpression(o);
    if (!expression.isValid()) {
        say(tr("Not a valid expression: %1").arg(expression.errorString()));
        return false;
    }
    QTextDocument *document = m_target->document();
    const QTextCursor cursor = m_target->textCursor();
    const bool wrap = m_wrapAround->isChecked();
    const int blocks = document->blockCount();

    if (!backward) {
        // Starting behind the selection keeps the current match from being found again.
        qsizetype from = cursor.selectionEnd();
        // An empty match where the caret already is does not hold the search there.
        const bool stepOverEmpty = !cursor.hasSelection();
        QTextBlock block = document->findBlock(int(from));
        qsizetype column = from - block.position();
        // One visit more than there are lines: with wrapping, the starting line is seen first from
        // the caret on and last from its beginning. In three lines, starting in the second, the
        // order is 2, 3, 1, 2.
        for (int visited = 0; visited <= blocks && block.isValid(); ++visited) {
            const QString line = block.text();
            std::optional<LineMatch> m = FirstMatchFrom(expression, line, column);
            // With the caret at a line's start, "^" would match in place for ever, so the search
            // resumes one column on. The first visit alone does this: after a full wrap the same
            // empty match is accepted.
            if (m && m->length == 0 && stepOverEmpty && visited == 0 &&
                block.position() + m->start == from)
                m = FirstMatchFrom(expression, line, column + 1);
            if (m) {
                selectInTarget(block.position() + m->start, m->length);
                return true;
            }
            block = block.next();
            column = 0;
            if (!block.isValid() && wrap)
                block = document->firstBlock();
            else if (!block.isValid())
                break;
        }
    } else {
        const qsizetype from = cursor.selectionStart();
        QTextBlock block = document->findBlock(int(from));
        qsizetype before = from - block.position();
        for (int visited = 0; visited <= blocks && block.isValid(); ++visited) {
            const QString line = block.text();
            if (const std::optional<LineMatch> m = LastMatchBefore(expression, line, before)) {
                selectInTarget(block.position() + m->start, m->length);
                return true;
            }
            block = block.previous();
            if (!block.isValid() && wrap)
                block = document->lastBlock();
            else if (!block.isValid())
                break;
            before = block.length(); // past the line's end: a match at its end counts
        }
    }
    say(wrap ? tr("No matches") : tr("No more matches"));
    return false;
}

void FindBar::selectInTarget(qsizetype position, qsizetype length)
{
    QTextCursor c(m_target->document());
    // The anchor goes to the start and the caret to the end; an empty match leaves no selection,
    // which find() relies on to step over it.
    c.setPosition(int(position));
    c.setPosition(int(position + length), QTextCursor::KeepAnchor);
    m_target->setTextCursor(c);
    m_target->ensureCursorVisible();
    m_message.clear();
    scheduleCount();
}

void FindBar::replaceOne()
{
    if (!m_target || m_findText->text().isEmpty())
        return;
    const SearchOptions o = options();
    const QRegularExpression expression = BuildSearchExpression(o);
    QTextCursor c = m_target->textCursor();
    if (expression.isValid() && c.hasSelection()) {
        // The selection is replaced only when it is a match where it stands.
        const QTextBlock block = m_target->document()->findBlock(c.selectionStart());
        const qsizetype start = c.selectionStart() - block.position();
        // Matched within the whole line rather than the selected text alone, so that word
        // boundaries and lookbehinds see the characters around it; the anchoring allows no match
        // further on.
        const QRegularExpressionMatch m =
            expression.match(block.text(), start, QRegularExpression::NormalMatch,
                             QRegularExpression::AnchorAtOffsetMatchOption);
        // Both ends must agree: with "car" selected in "cart" and the pattern "cart", nothing is
        // replaced and the search moves on.
        if (m.hasMatch() && m.capturedStart() == start &&
            m.capturedEnd() == c.selectionEnd() - block.position()) {
            // Replaces the selection and leaves the caret behind the new text, so findNext()
            // doesn't search within the replacement.
            c.insertText(ExpandReplacement(m, m_replaceText->text(), o.regularExpression));
            // The cursor here is a copy of the editor's, so its new place has to be set back.
            m_target->setTextCursor(c);
        }
    }
    findNext();
}

qsizetype FindBar::replaceAll()
{
    if (!m_target || m_findText->text().isEmpty())
        return 0;
    const SearchOptions o = options();
    const QRegularExpression expression = BuildSearchExpression(o);
    if (!expression.isValid()) {
        say(tr("Not a valid expression: %1").arg(expression.errorString()));
        return 0;
    }
    const ReplacedText replaced =
        ReplaceAllMatches(m_target->text(), expression, m_replaceText->text(), o.regularExpression);
    if (replaced.count > 0)
        m_target->setText(replaced.text); // one undoable step, only the lines that changed
    // Must come before say(): it clears the message, and it stops a timer started by the text
    // change, whose count would otherwise wipe the message soon after.
    countNow();
    say(replaced.count == 1 ? tr("Replaced 1") : tr("Replaced %1").arg(replaced.count));
    return replaced.count;
}

void FindBar::scheduleCount()
{
    // Restarts a running timer, so the count waits for 150 ms without a change.
    m_countTimer->start();
}

namespace {

// From this many characters on, counting is left to a thread of its own: a
// pass over 16 MB takes longer than the window may stand still.
constexpr qsizetype kCountOffThreadChars = qsizetype(1024) * 1024;

// What the counting thread needs, taken beforehand because the document belongs to the window's
// thread. Line, column and length tell where the selection is.
struct CountInput
{
    QString text;
    QRegularExpression expression;
    qsizetype line = 0;
    qsizetype column = 0;
    qsizetype length = 0;
};

} // namespace

void FindBar::countNow()
{
    m_countTimer->stop();
    // Makes the result of any thread still counting out of date.
    ++m_countRound;
    m_message.clear();
    MatchCount count;
    const SearchOptions o = options();
    if (m_target && !o.pattern.isEmpty()) {
        const QRegularExpression expression = BuildSearchExpression(o);
        if (!expression.isValid()) {
            m_message = tr("Not a valid expression: %1").arg(expression.errorString());
        } else {
            const QTextCursor c = m_target->textCursor();
            const QTextBlock block = m_target->document()->findBlock(c.selectionStart());
            // The selection goes along so that the match it covers can be numbered, as in "2 of
            // 7".
            count = CountMatches(m_target->text(), expression, block.blockNumber(),
                                 c.selectionStart() - block.position(),
                                 c.selectionEnd() - c.selectionStart());
        }
    }
    showCount(count);
}

void FindBar::countSoon()
{
    const SearchOptions o = options();
    // Small texts are counted at once; for an empty pattern countNow() clears the label.
    if (!m_target || o.pattern.isEmpty() ||
        m_target->document()->characterCount() < kCountOffThreadChars) {
        countNow();
        return;
    }
    const QRegularExpression expression = BuildSearchExpression(o);
    if (!expression.isValid()) {
        countNow();
        return;
    }
    const QTextCursor c = m_target->textCursor();
    const QTextBlock block = m_target->document()->findBlock(c.selectionStart());
    CountInput input{m_target->text(), expression, block.blockNumber(),
                     c.selectionStart() - block.position(), c.selectionEnd() - c.selectionStart()};
    // Remembered by the finished handler; a later count raises the number and so outdates this
    // one.
    const quint64 round = ++m_countRound;
    // Shared by the thread's function and the handler, so it lives until both are done; the
    // handler reads it after the thread has finished writing.
    auto result = std::make_shared<MatchCount>();
    QThread *thread = QThread::create([input = std::move(input), result] {
        *result =
            CountMatches(input.text, input.expression, input.line, input.column, input.length);
    });
    // With the bar as context the handler runs in the bar's thread and is dropped if the bar is
    // destroyed first.
    connect(thread, &QThread::finished, this, [this, round, result] {
        if (round == m_countRound)
            showCount(*result);
    });
    // The thread has no parent, so it deletes itself when done.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void FindBar::showCount(const MatchCount &count)
{
    m_count = count.count;
    m_current = count.current;
    m_status->setText(countText());
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // Escape closes the bar, even while a step is composed (where the
        // window takes it for Cancel).
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            // Accepting the override makes Qt deliver the key as a normal key press, which closes
            // the bar below, instead of triggering a shortcut.
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter on a child other than the two text fields is passed on.
            if (watched == m_findText) {
                if (key->modifiers() & Qt::ShiftModifier)
                    findPrevious();
                else
                    findNext();
                return true;
            }
            if (watched == m_replaceText) {
                replaceOne();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quillmark
