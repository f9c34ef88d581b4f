/*
 * Fills four labels of a status bar with the caret's place, the step around it and how the file is
 * written. Caret moves start a short single-shot timer whose timeout runs update(), which reads
 * the cursor and walks up the text for the nearest marker line. The format labels don't follow the
 * editor: they change when setFormat() is called. The editor is held by reference and so has to
 * outlive the updates.
 */
#include "ui/documentstatus.h"

#include "document/stepmarker.h"
#include "editor/editorcontrol.h"
#include "files/lineends.h"

#include <QLabel>
#include <QStatusBar>
#include <QTextBlock>
#include <QTimer>

namespace quillmark {

namespace {

// How far back from the caret a marker line is looked for; a step longer than
// this shows no step (the walk runs on every caret move).
constexpr int kMostLinesBack = 50'000;
constexpr int kFollowDelayMs = 30;

QLabel *Label(QStatusBar &bar, const char *name, const QString &what, int stretch)
{
    auto *l = new QLabel(&bar);
    l->setObjectName(QLatin1String(name));
    l->setAccessibleName(what);
    l->setToolTip(what);
    // The step's title comes from the document, so text that looks like markup has to be shown as
    // typed.
    l->setTextFormat(Qt::PlainText);
    bar.addPermanentWidget(l, stretch);
    return l;
}

// "3. FIND (line:57)" from a marker line: what stands between its brackets.
QString MarkerTitle(const QString &line)
{
    // The outermost pair counts, so brackets within the title stay. In "--[ 3. FIND ]--" open is 2
    // and close is 12: nine characters from 3 on, trimmed to "3. FIND". Without a proper pair the
    // whole line is given.
    const qsizetype open = line.indexOf(u'[');
    const qsizetype close = line.lastIndexOf(u']');
    if (open < 0 || close <= open)
        return line.trimmed();
    return line.mid(open + 1, close - open - 1).trimmed();
}

} // namespace

QString EncodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Windows1252:
        return QStringLiteral("Windows-1252");
    case TextEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case TextEncoding::Utf8WithBom:
        return QStringLiteral("UTF-8 with BOM");
    case TextEncoding::Utf16LE:
        return QStringLiteral("UTF-16 LE");
    case TextEncoding::Utf16BE:
        return QStringLiteral("UTF-16 BE");
    case TextEncoding::Utf32LE:
        return QStringLiteral("UTF-32 LE");
    case TextEncoding::Utf32BE:
        return QStringLiteral("UTF-32 BE");
    }
    return QString();
}

DocumentStatus::DocumentStatus(QStatusBar &bar, EditorControl &readme)
    : QObject(&bar), m_readme(readme)
{
    m_step = Label(bar, "StepAtCaret", tr("Step at the caret"), 1);
    m_position = Label(bar, "CaretPosition", tr("Line and column"), 0);
    m_encoding = Label(bar, "Encoding", tr("Encoding the file is written in"), 0);
    m_lineEnds = Label(bar, "LineEnds", tr("Line ends the file is written with"), 0);
    m_pending = new QTimer(this);
    m_pending->setSingleShot(true);
    // Caret moves come in bursts (typing, holding an arrow key): the bar
    // follows shortly after, never in the way of a keystroke.
    m_pending->setInterval(kFollowDelayMs);
    connect(m_pending, &QTimer::timeout, this, &DocumentStatus::update);
    connect(&readme, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        // A running timer is left alone rather than restarted, so during a long burst the bar
        // still refreshes about every 30 ms.
        if (!m_pending->isActive())
            m_pending->start();
    });
    setFormat(ReadmeFormat(), false);
    update();
}

void DocumentStatus::setFormat(const ReadmeFormat &format, bool mixedLineEnds)
{
    m_encoding->setText(EncodingName(format.encoding));
    m_lineEnds->setText(mixedLineEnds ? tr("%1 (mixed)").arg(LineEndName(format.lineEnd))
                                      : LineEndName(format.lineEnd));
}

void DocumentStatus::update()
{
    // A direct call makes a pending refresh needless.
    m_pending->stop();
    const QTextCursor cursor = m_readme.textCursor();
    const QTextBlock block = cursor.block();
    // Both numbers count from 1: caret position 10 in a block that starts at 7 is column 4.
    m_position->setText(tr("Ln %1, Col %2")
                            .arg(block.blockNumber() + 1)
                            .arg(cursor.position() - block.position() + 1));
    QString step;
    int walked = 0;
    // The caret's own line is tried first, so on a marker line that step is shown; with no marker
    // within the limit the label is emptied.
    for (QTextBlock b = block; b.isValid() && walked < kMostLinesBack; b = b.previous(), ++walked) {
        const QString line = b.text();
        if (IsStepMarkerLine(line)) {
            step = tr("Step %1").arg(MarkerTitle(line));
            break;
        }
    }
    m_step->setText(step);
}

QString DocumentStatus::positionText() const
{
    return m_position->text();
}

QString DocumentStatus::stepText() const
{
    return m_step->text();
}

QString DocumentStatus::encodingText() const
{
    return m_encoding->text();
}

QString DocumentStatus::lineEndText() const
{
    return m_lineEnds->text();
}

} // namespace quillmark
