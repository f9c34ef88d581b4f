#pragma once

#include "sourcecheck/player.h"

#include <QByteArray>

namespace quillmark {

// The unified diff of one file ("--- a/PATH", "+++ b/PATH", hunks with three
// lines of context), as text to read: lines ended by "\n", a CR before a line
// end left out; empty when the texts are equal.
QString UnifiedDiff(const QString &path, const QString &before, const QString &after);

// The unified diffs of every file the play edited, in the order edited, to read.
QString InstallDiff(const SourceTree &tree, const PlayResult &result);

// The unified diff of one file's bytes, as patch(1) reads it: lines are cut
// at LF only, so every line keeps its own CR (CR LF files, mixed files), and
// a last line without a line end is marked "\ No newline at end of file".
QByteArray UnifiedDiffBytes(const QString &path, const QByteArray &before, const QByteArray &after);

struct InstallDiffBytesResult
{
    QByteArray diff;
    QStringList lossyFiles; // Windows-1252 files that cannot hold a character the steps put in
};

// The unified diffs of every file the play edited, each in the file's own
// bytes (its encoding from the tree's reading): patch -p1 applied to the tree
// gives the files the play produced.
InstallDiffBytesResult InstallDiffBytes(const SourceTree &tree, const SourceEncodings &encodings,
                                        const PlayResult &result);

} // namespace quillmark
