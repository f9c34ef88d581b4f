#pragma once

#include <QtGlobal>

namespace quillmark {

class EditorControl;

// Length in characters of the editor's longest display line.
qint32 LongestLineLength(const EditorControl &editor);

// Character width in twips the margin rule uses: the maximum character width
// of the system's default window font plus 60.
qint32 CharWidthTwips(const EditorControl &editor);

// charWidth x longest, clamped to the signed 32-bit range instead of wrapping
// around.
qint32 MarginWidthFor(qint32 charWidth, qint32 longest);

// Sets the editor's right margin to CharWidthTwips x LongestLineLength and
// returns that margin; a product beyond 32 bits is clamped.
qint32 RefitNoWrapMargin(EditorControl &editor);

} // namespace quillmark
