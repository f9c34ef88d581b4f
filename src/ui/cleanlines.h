#pragma once

#include "document/checkreadmesession.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <limits>
#include <optional>
#include <vector>

namespace quillmark {

class EditorControl;

// Whether an editor's text is again the text of its file (opened or saved)
// after changes that brought it back to the file's length, such as a key
// typed and taken back: told from the lines changed since, each compared
// with a hash of the file's line there, without a copy of the whole text.
class CleanLines : public QObject
{
    Q_OBJECT

public:
    explicit CleanLines(EditorControl &editor);

    // The file was opened or saved with the editor's text as it is now,
    // given (text() shares it). Its lines' hashes are made shortly after, a
    // slice at a time, or at the first change.
    void markClean(const QString &text);
    // Whether the editor's text is the clean text again, when the lines
    // changed since the last mark tell it.
    std::optional<bool> isClean() const;

private:
    // Hashes up to that many lines more of the clean text.
    void hashLines(qsizetype most = std::numeric_limits<qsizetype>::max());

    EditorControl &m_editor;
    QTimer m_hashLater;
    QString m_toHash;                    // the clean text until its lines are hashed
    qsizetype m_hashedTo = 0;            // where its next line starts
    std::vector<size_t> m_lines;         // a hash of each line of the clean text
    std::optional<LineChange> m_changed; // since the last markClean
};

} // namespace quillmark
