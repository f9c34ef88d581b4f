/*
 * Computes the no-wrap right margin as padded character width times longest display line, each
 * step done in 64 bits and saturated to qint32.
 */
#include "editor/nowrapmargin.h"

#include "editor/editorcontrol.h"

#include <algorithm>
#include <limits>

namespace quillmark {

namespace {

qint32 ClampToInt32(qint64 value)
{
    return qint32(std::clamp<qint64>(value, std::numeric_limits<qint32>::min(),
                                     std::numeric_limits<qint32>::max()));
}

} // namespace

qint32 LongestLineLength(const EditorControl &editor)
{
    return ClampToInt32(editor.longestDisplayLineLength());
}

qint32 CharWidthTwips(const EditorControl &editor)
{
    return ClampToInt32(qint64(editor.maxCharWidthTwips()) + 60);
}

qint32 MarginWidthFor(qint32 charWidth, qint32 longest)
{
    // One factor is widened first, so 200 x 20,000,000 gives 4,000,000,000 and clamps to
    // 2,147,483,647.
    return ClampToInt32(qint64(charWidth) * longest);
}

qint32 RefitNoWrapMargin(EditorControl &editor)
{
    const qint32 charWidth = CharWidthTwips(editor);
    const qint32 longest = LongestLineLength(editor);
    const qint32 margin = MarginWidthFor(charWidth, longest);
    // Float is exact for integers only up to 16,777,216; larger margins may be rounded here,
    // unlike the returned value.
    editor.setRightMargin(float(margin));
    return margin;
}

} // namespace quillmark
