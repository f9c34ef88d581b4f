#pragma once

#include "sourcecheck/player.h"

#include <QByteArray>

namespace quillmark {

// What an install did to a file: its diff's old side is /dev/null for a
// created file, its new side for a deleted one.
enum class FileChange { None, Modified, Created, Deleted };

// The unified diff of one file ("--- a/PATH", "+++ b/PATH", hunks with three
// lines of context), as text to read: lines ended by "\n", a CR before a line
// end left out; empty when a modified file's texts are equal. A name with a
// space or a quote is quoted as git quotes it ("a/my file.php").
QString UnifiedDiff(const QString &path, const QString &before, const QString &after,
                    FileChange change = FileChange::Modified);

// The unified diffs of every file the play edited, in the order edited, to read.
QString InstallDiff(const SourceTree &tree, const PlayResult &result);

// The unified diff of one file's bytes, as patch(1) and git apply read it:
// git's "diff --git" line first, with "new file mode 100644" or "deleted file
// mode 100644" for a created or deleted file (whose other side is /dev/null;
// an empty one has no hunk), then the hunks. Lines are cut at LF only, so
// every line keeps its own CR (CR LF files, mixed files), and a last line
// without a line end is marked "\ No newline at end of file".
QByteArray UnifiedDiffBytes(const QString &path, const QByteArray &before, const QByteArray &after,
                            FileChange change = FileChange::Modified);

struct InstallDiffBytesResult
{
    QByteArray diff;
    QStringList lossyFiles; // Windows-1252 files that cannot hold a character the steps put in
};

// The unified diffs of every file the play edited, each in the file's own
// bytes (its encoding from the tree's reading): patch -p1 applied to the tree
// gives the files the play produced, new files created and deleted ones
// removed; so does git apply.
InstallDiffBytesResult InstallDiffBytes(const SourceTree &tree, const SourceEncodings &encodings,
                                        const PlayResult &result);

} // namespace quillmark
