#pragma once

#include "files/lineends.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace quillmark {

// How a readme's bytes stand for its text. New documents are Windows-1252.
// The UTF-16 and UTF-32 encodings (what Windows editors call "Unicode") are
// always read and written with their BOM.
enum class TextEncoding { Windows1252, Utf8, Utf8WithBom, Utf16LE, Utf16BE, Utf32LE, Utf32BE };

struct DecodedText
{
    QString text; // lines separated by CR LF
    TextEncoding encoding = TextEncoding::Windows1252;
    // Set when the bytes are not taken as text at all (the text is then
    // empty): why, in plain words and lower case.
    QString problem;
    // The line ends of the bytes, before they became CR LF (DecodeReadme).
    LineEndCounts lineEnds = {};
};

// A BOM followed by bytes that decode and encode back unchanged in its
// encoding means that encoding (the BOM is not part of the text). Without a
// BOM, valid UTF-8 holding a multi-byte sequence is UTF-8, and everything else
// is Windows-1252, so every byte survives. Refused, with a problem: a UTF-16 or
// UTF-32 BOM followed by bytes that are not that encoding, and bytes without a
// BOM whose NULs fall in the pattern of UTF-16 text, which would show as garbage.
// CR LF, lone CR and lone LF all become CR LF.
DecodedText DecodeReadme(const QByteArray &bytes);

// The same decision with the text's own line ends kept: for the files of a
// forum's tree (files/treereader.h), which come back byte for byte.
DecodedText DecodeText(const QByteArray &bytes);

// What DecodeText tells of bytes before it decodes them. `bytewise`: it reads
// them as UTF-8 or Windows-1252, so that their line ends are their own CR and
// LF bytes. A problem: it refuses them before decoding (UTF-16 or UTF-32 text
// without a byte-order mark). Neither: they begin with a UTF-16 or UTF-32
// byte-order mark, and only decoding tells. Without a NUL (`mayHoldNul`
// false when the caller knows there is none) bytes never look like UTF-16.
struct BeforeDecoding
{
    bool bytewise = false;
    QString problem;
};
BeforeDecoding LookBeforeDecoding(QByteArrayView bytes, bool mayHoldNul = true);

// Number of characters of the text that the encoding cannot hold; a surrogate
// pair is one character. For UTF-8, UTF-16 and UTF-32 only unpaired surrogates,
// which are no characters at all.
qsizetype CountUnencodable(const QString &text, TextEncoding encoding);

// The text in the encoding, with the BOM first for Utf8WithBom and the UTF-16
// and UTF-32 encodings; characters the encoding cannot hold become "?".
QByteArray EncodeReadme(const QString &text, TextEncoding encoding);

} // namespace quillmark
