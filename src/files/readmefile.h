#pragma once

#include "files/textencoding.h"

namespace quillmark {

// Largest file Open accepts.
inline constexpr qint64 kMaxOpenBytes = 64ll * 1024 * 1024;
// Most line ends Open accepts, counted as `wc -l` counts them. Measured on the
// main window (quillmark-bench-window's 4,000,000-line rows): it shows 4,000,000
// short lines in about the time a bare QPlainTextEdit takes (12 s on the
// offscreen platform) and then answers a key in 5 ms; far more lines take
// longer than that to show (see docs/reliability-notes.md).
inline constexpr qsizetype kMaxOpenLines = 4'000'000;

// Paths are used as given: a path that came from the system's bytes through
// PathFromNative (files/nativepath.h) reaches exactly that file, whatever its
// name's encoding.

struct OpenResult
{
    bool ok = false;
    DecodedText decoded;
    QString error;  // when !ok: "Cannot open "PATH": why." for the user, naming the file
    QString reason; // when !ok: the same why as a sentence, without the file name
};

// Reads and decodes a readme file. Never shows anything.
OpenResult OpenReadme(const QString &path);

struct SaveResult
{
    bool ok = false;
    QString error;  // when !ok: "Cannot save "PATH": why." for the user, naming the file
    QString reason; // when !ok: why in plain words as a sentence, without the file name
                    // ("The disk is full.", "You do not have permission to change it.",
                    // "The folder does not exist (any more)."), to show beneath a message
};

// The bytes of a readme file: the text in the encoding, followed by CR LF
// unless it already ends with one, so that a file opened and saved again
// comes back unchanged.
QByteArray ReadmeFileBytes(const QString &text, TextEncoding encoding);

// Writes ReadmeFileBytes atomically: on any failure the file that was there
// stays byte for byte as it was. An existing target must be a regular file or
// a link to one.
SaveResult SaveReadme(const QString &path, const QString &text, TextEncoding encoding);

} // namespace quillmark
