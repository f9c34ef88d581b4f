#pragma once

#include <QByteArray>
#include <QString>

namespace quillmark {

// How a readme's bytes stand for its text. New documents are Windows-1252.
enum class TextEncoding { Windows1252, Utf8, Utf8WithBom };

struct DecodedText
{
    QString text; // lines separated by CR LF
    TextEncoding encoding = TextEncoding::Windows1252;
};

// A BOM followed by valid UTF-8 means UTF-8 (the BOM is not part of the text);
// otherwise valid UTF-8 holding a multi-byte sequence is UTF-8; everything else
// is Windows-1252, so every byte survives. CR LF, lone CR and lone LF all become CR LF.
DecodedText DecodeReadme(const QByteArray &bytes);

// Number of characters of the text that the encoding cannot hold; a surrogate
// pair is one character. For UTF-8 only unpaired surrogates, which no encoding holds.
qsizetype CountUnencodable(const QString &text, TextEncoding encoding);

// The text in the encoding, with the BOM first for Utf8WithBom; characters the
// encoding cannot hold become "?".
QByteArray EncodeReadme(const QString &text, TextEncoding encoding);

} // namespace quillmark
