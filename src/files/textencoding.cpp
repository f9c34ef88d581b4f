#include "files/textencoding.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <optional>

namespace quillmark {

namespace {

constexpr QByteArrayView kUtf8Bom = "\xEF\xBB\xBF";

// Qt without ICU has no Windows-1252; Latin-1 then still keeps every byte.
const char *SingleByteCodec()
{
    static const char *const name =
        QStringDecoder("windows-1252").isValid() ? "windows-1252" : "ISO-8859-1";
    return name;
}

// Stateless, so that a sequence cut off at the end is an error instead of
// being kept back (and lost); ConvertInitialBom, so that a second BOM after
// the one we strip stays part of the text.
constexpr QStringConverter::Flags kDecodeFlags =
    QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

bool IsAscii(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// The bytes as UTF-8, or nothing when they are not UTF-8 that comes back
// byte for byte.
std::optional<QString> DecodeUtf8Exactly(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, kDecodeFlags);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QByteArray back = encoder.encode(text);
    if (encoder.hasError() || QByteArrayView(back) != bytes)
        return std::nullopt;
    return text;
}

QString DecodeSingleByte(QByteArrayView bytes)
{
    QStringDecoder decoder(SingleByteCodec(), kDecodeFlags);
    return decoder.decode(bytes);
}

// Turns lone CR and lone LF into CR LF; a text that has none is returned as is.
QString NormaliseLineEnds(const QString &text)
{
    const qsizetype n = text.size();
    qsizetype lone = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            if (i + 1 < n && text[i + 1] == u'\n')
                ++i;
            else
                ++lone;
        } else if (c == u'\n') {
            ++lone;
        }
    }
    if (lone == 0)
        return text;
    QString out;
    out.reserve(n + lone);
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            out += u"\r\n";
            if (i + 1 < n && text[i + 1] == u'\n')
                ++i;
        } else if (c == u'\n') {
            out += u"\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

// One element per code point: a surrogate pair is one, so is an unpaired surrogate.
template <typename Visit> void ForEachCodePoint(QStringView text, Visit visit)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            visit(text.sliced(i, 2), true);
            ++i;
        } else {
            visit(text.sliced(i, 1), c.isSurrogate());
        }
    }
}

struct Encoded
{
    QByteArray bytes;
    qsizetype unencodable = 0;
};

// Replaces every unpaired surrogate with U+FFFD, which no single-byte code page
// holds either, so that the encoder gives exactly one byte per code point.
QString WithoutUnpairedSurrogates(QStringView text)
{
    QString out;
    out.reserve(text.size());
    ForEachCodePoint(text, [&](QStringView cp, bool surrogate) {
        if (surrogate && cp.size() == 1)
            out += QChar(QChar::ReplacementCharacter);
        else
            out += cp;
    });
    return out;
}

// A character is held only when its byte decodes back to it: this catches the
// encoder's substitute byte as well as any best-fit mapping.
Encoded EncodeSingleByte(QStringView text)
{
    Encoded result;
    {
        QStringEncoder encoder(SingleByteCodec(), QStringConverter::Flag::Stateless);
        result.bytes = encoder.encode(text);
        if (!encoder.hasError() && DecodeSingleByte(result.bytes) == text)
            return result;
    }

    const QString clean = WithoutUnpairedSurrogates(text);
    QStringEncoder encoder(SingleByteCodec(), QStringConverter::Flag::Stateless);
    result.bytes = encoder.encode(clean);
    const QString back = DecodeSingleByte(result.bytes);
    qsizetype codePoints = 0;
    ForEachCodePoint(clean, [&](QStringView, bool) { ++codePoints; });

    if (result.bytes.size() == codePoints && back.size() == codePoints) {
        qsizetype i = 0;
        ForEachCodePoint(clean, [&](QStringView cp, bool) {
            if (cp.size() != 1 || back[i] != cp[0]) {
                result.bytes[i] = '?';
                ++result.unencodable;
            }
            ++i;
        });
        return result;
    }

    // The encoder did not give one byte per code point: encode them one by one.
    result.bytes.clear();
    result.bytes.reserve(codePoints);
    result.unencodable = 0;
    ForEachCodePoint(clean, [&](QStringView cp, bool) {
        QStringEncoder one(SingleByteCodec(), QStringConverter::Flag::Stateless);
        const QByteArray byte = one.encode(cp);
        if (!one.hasError() && byte.size() == 1 && DecodeSingleByte(byte) == cp) {
            result.bytes += byte;
        } else {
            result.bytes += '?';
            ++result.unencodable;
        }
    });
    return result;
}

// UTF-8 holds every character; only an unpaired surrogate is no character at all.
Encoded EncodeUtf8(QStringView text)
{
    Encoded result;
    {
        QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        result.bytes = encoder.encode(text);
        if (!encoder.hasError())
            return result;
    }
    result.bytes.clear();
    QString clean;
    clean.reserve(text.size());
    ForEachCodePoint(text, [&](QStringView cp, bool surrogate) {
        if (surrogate && cp.size() == 1) {
            clean += u'?';
            ++result.unencodable;
        } else {
            clean += cp;
        }
    });
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    result.bytes = encoder.encode(clean);
    return result;
}

Encoded Encode(QStringView text, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
    case TextEncoding::Utf8WithBom:
        return EncodeUtf8(text);
    case TextEncoding::Windows1252:
        break;
    }
    return EncodeSingleByte(text);
}

} // namespace

DecodedText DecodeReadme(const QByteArray &bytes)
{
    const QByteArrayView all(bytes);
    if (all.startsWith(kUtf8Bom)) {
        if (auto text = DecodeUtf8Exactly(all.sliced(kUtf8Bom.size())))
            return {NormaliseLineEnds(*text), TextEncoding::Utf8WithBom};
    } else if (!IsAscii(all)) {
        if (auto text = DecodeUtf8Exactly(all))
            return {NormaliseLineEnds(*text), TextEncoding::Utf8};
    }
    // Also a file that starts with a BOM but is not UTF-8: its bytes all stay.
    return {NormaliseLineEnds(DecodeSingleByte(all)), TextEncoding::Windows1252};
}

qsizetype CountUnencodable(const QString &text, TextEncoding encoding)
{
    return Encode(text, encoding).unencodable;
}

QByteArray EncodeReadme(const QString &text, TextEncoding encoding)
{
    QByteArray bytes = Encode(text, encoding).bytes;
    if (encoding == TextEncoding::Utf8WithBom)
        bytes.prepend(kUtf8Bom.data(), kUtf8Bom.size());
    return bytes;
}

} // namespace quillmark
