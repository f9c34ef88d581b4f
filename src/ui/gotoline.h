#pragma once

#include <QStringView>

#include <optional>

class QWidget;

namespace quillmark {

class EditorControl;
class Prompts;

// A place typed as "57", "57:3" or "57,3" (line, then column, both from 1);
// spaces around the numbers are allowed. Nothing for anything else.
struct TypedPosition
{
    qsizetype line = 0;
    qsizetype column = 1;
};
std::optional<TypedPosition> ParseTypedPosition(QStringView answer);

// Go to Line: asks for a line (and column), puts the caret there, in the
// middle of the view. A line past the end goes to the last line and a column
// past the line's end to its end; what is not a number is told.
void GoToLine(QWidget *parent, Prompts &prompts, EditorControl &editor);

} // namespace quillmark
