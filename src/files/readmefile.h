#pragma once

#include "files/textencoding.h"

namespace quillmark {

// Largest file Open accepts: the text widget cannot lay out much more.
inline constexpr qint64 kMaxOpenBytes = 64ll * 1024 * 1024;
inline constexpr qsizetype kMaxOpenLines = 1'000'000;

struct OpenResult
{
    bool ok = false;
    DecodedText decoded;
    QString error; // plain words for the user, naming the file, when !ok
};

// Reads and decodes a readme file. Never shows anything.
OpenResult OpenReadme(const QString &path);

struct SaveResult
{
    bool ok = false;
    QString error; // why it failed, when !ok
};

// Writes the text followed by one CR LF, atomically: on any failure the file
// that was there stays whole.
SaveResult SaveReadme(const QString &path, const QString &text, TextEncoding encoding);

} // namespace quillmark
