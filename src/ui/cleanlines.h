#pragma once

#include "document/checkreadmesession.h"

#include <QObject>

#include <optional>

namespace quillmark {

class EditorControl;

// Which lines of an editor's text changed since it was last the text of the
// file (opened or saved), from the document's change ranges; so that the
// window can tell whether the text is the file's again (a key typed and taken
// back) by comparing those lines, not a copy of the whole text.
class CleanLines : public QObject
{
    Q_OBJECT

public:
    explicit CleanLines(EditorControl &editor);

    // The file was opened or saved: the clean text from now on, the same as
    // the editor's text() or not (then the changes since tell nothing).
    void markClean(bool sameAsEditor);
    // Whether the editor's text is the clean text, when the lines changed
    // since the last mark tell it.
    std::optional<bool> isClean(QStringView clean) const;

private:
    EditorControl &m_editor;
    bool m_sameAtMark = false;
    std::optional<LineChange> m_changed; // since the last markClean
};

} // namespace quillmark
