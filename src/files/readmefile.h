#pragma once

#include "files/filestamp.h"
#include "files/lineends.h"
#include "files/textencoding.h"

namespace quillmark {

// Largest file Open accepts.
inline constexpr qint64 kMaxOpenBytes = 64ll * 1024 * 1024;
// Most line ends Open accepts, counted as `wc -l` counts them. Measured on the
// main window (quillmark-bench-window's 4,000,000-line rows): it shows 4,000,000
// short lines in about the time a bare QPlainTextEdit takes (13 s on the
// offscreen platform) and then answers a key in 1–2 ms; far more lines take
// longer than that to show (see docs/reliability-notes.md).
inline constexpr qsizetype kMaxOpenLines = 4'000'000;

// Paths are used as given: a path that came from the system's bytes through
// PathFromNative (files/nativepath.h) reaches exactly that file, whatever its
// name's encoding.

struct OpenResult
{
    bool ok = false;
    DecodedText decoded;
    FileStamp stamp; // when ok: the file as read
    QString error;   // when !ok: "Cannot open "PATH": why." for the user, naming the file
    QString reason;  // when !ok: the same why as a sentence, without the file name
};

// Reads and decodes a readme file. Never shows anything.
OpenResult OpenReadme(const QString &path);

// How a document's text becomes a file's bytes.
struct ReadmeFormat
{
    TextEncoding encoding = TextEncoding::Windows1252;
    LineEnd lineEnd = LineEnd::CrLf;
    // A new document's file ends with a line end, added unless its text ends
    // with one; an opened file keeps its ending as its text has it.
    bool addFinalLineEnd = true;
};

// The format an opened file is written back in: its encoding, the line end
// most of its lines use, and its ending as it was.
ReadmeFormat FormatOf(const DecodedText &decoded);

// A new document's format in the encoding: CR LF, and one at the end.
ReadmeFormat NewDocumentFormat(TextEncoding encoding = TextEncoding::Windows1252);

struct SaveResult
{
    bool ok = false;
    QString error;  // when !ok: "Cannot save "PATH": why." for the user, naming the file
    QString reason; // when !ok: why in plain words as a sentence, without the file name
                    // ("The disk is full.", "You do not have permission to change it.",
                    // "The folder does not exist (any more)."), to show beneath a message
    bool changedOnDisk = false; // when !ok: another program changed the file
    FileStamp stamp;            // when ok: the file as written
};

// The bytes of a readme file: the text in the format's encoding, its line ends
// as the format says.
QByteArray ReadmeFileBytes(const QString &text, const ReadmeFormat &format);
// The same for a new document in the encoding.
QByteArray ReadmeFileBytes(const QString &text, TextEncoding encoding);

// Writes ReadmeFileBytes atomically: on any failure the file that was there
// stays byte for byte as it was. An existing target must be a regular file or
// a link to one. With an expected stamp, a file that no longer holds the
// bytes it describes is left as it is (changedOnDisk).
SaveResult SaveReadme(const QString &path, const QString &text, const ReadmeFormat &format,
                      const FileStamp *expected = nullptr);
SaveResult SaveReadme(const QString &path, const QString &text, TextEncoding encoding);

} // namespace quillmark
