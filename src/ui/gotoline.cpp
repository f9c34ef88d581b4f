/*
 * Asks for a line, or a line and a column, and moves the editor's caret there. ParseTypedPosition
 * turns the answer into numbers counted from 1; GoToLine limits them to the document and converts
 * them to the block number and offset counted from 0 that Qt uses.
 */
#include "ui/gotoline.h"

#include "editor/editorcontrol.h"
#include "ui/prompts.h"

#include <QCoreApplication>
#include <QTextBlock>

#include <algorithm>

namespace quillmark {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("GoToLine", text);
}

std::optional<qsizetype> PositiveNumber(QStringView text)
{
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    if (!ok || n < 1)
        return std::nullopt;
    return qsizetype(n);
}

} // namespace

std::optional<TypedPosition> ParseTypedPosition(QStringView answer)
{
    qsizetype split = answer.indexOf(u':');
    if (split < 0)
        split = answer.indexOf(u',');
    const std::optional<qsizetype> line = PositiveNumber(split < 0 ? answer : answer.left(split));
    if (!line)
        return std::nullopt;
    TypedPosition position{*line, 1};
    if (split >= 0) {
        const std::optional<qsizetype> column = PositiveNumber(answer.sliced(split + 1));
        if (!column)
            return std::nullopt;
        position.column = *column;
    }
    return position;
}

void GoToLine(QWidget *parent, Prompts &prompts, EditorControl &editor)
{
    const qsizetype lines = editor.lineCount();
    const QString answer =
        prompts.askLine(parent, tr("Go to Line"), tr("Line (1 to %1), or line:column").arg(lines));
    if (answer.trimmed().isEmpty())
        return;
    const std::optional<TypedPosition> typed = ParseTypedPosition(answer);
    if (!typed) {
        prompts.showMessage(parent, tr("Go to Line"),
                            tr("\"%1\" is not a line number.").arg(answer.trimmed()), QString());
        return;
    }
    // A number past the end means the last line: 99 in a document of 10 lines gives block 9.
    const qsizetype line = std::min(typed->line, lines) - 1;
    const QTextBlock block = editor.document()->findBlockByNumber(int(line));
    // The block's length includes its separator: a line of 5 characters has length 6, so the caret
    // goes at most to offset 5, just behind the last character.
    const qsizetype column = std::min(typed->column - 1, qsizetype(block.length() - 1));
    editor.setSelStart(block.position() + column);
    editor.centerCursor();
    editor.setFocus(Qt::OtherFocusReason);
}

} // namespace quillmark
