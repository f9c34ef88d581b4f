#include "files/textencoding.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>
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

bool HasUnpairedSurrogate(QStringView text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

// The bytes in one of the Unicode encodings, or nothing when they are not text
// in it that comes back byte for byte. Qt's UTF-16 and UTF-32 decoders report
// no errors (they pass lone surrogates on and turn bad units into U+FFFD), so
// exactness is what tells.
std::optional<QString> DecodeExactly(QByteArrayView bytes, QStringConverter::Encoding encoding)
{
    QStringDecoder decoder(encoding, kDecodeFlags);
    QString text = decoder.decode(bytes);
    if (decoder.hasError() || HasUnpairedSurrogate(text))
        return std::nullopt;
    QStringEncoder encoder(encoding, QStringConverter::Flag::Stateless);
    const QByteArray back = encoder.encode(text);
    if (encoder.hasError() || QByteArrayView(back) != bytes)
        return std::nullopt;
    return text;
}

struct ByteOrderMark
{
    TextEncoding encoding;
    QStringConverter::Encoding converter;
    QByteArrayView bytes;
};

// UTF-32 LE before UTF-16 LE: its BOM begins with UTF-16 LE's.
constexpr ByteOrderMark kByteOrderMarks[] = {
    {TextEncoding::Utf32LE, QStringConverter::Utf32LE, QByteArrayView("\xFF\xFE\0\0", 4)},
    {TextEncoding::Utf32BE, QStringConverter::Utf32BE, QByteArrayView("\0\0\xFE\xFF", 4)},
    {TextEncoding::Utf8WithBom, QStringConverter::Utf8, kUtf8Bom},
    {TextEncoding::Utf16LE, QStringConverter::Utf16LE, QByteArrayView("\xFF\xFE", 2)},
    {TextEncoding::Utf16BE, QStringConverter::Utf16BE, QByteArrayView("\xFE\xFF", 2)},
};

const ByteOrderMark *MarkOf(TextEncoding encoding)
{
    for (const ByteOrderMark &mark : kByteOrderMarks) {
        if (mark.encoding == encoding)
            return &mark;
    }
    return nullptr;
}

// UTF-16 text without a BOM: in many of its code units one byte is NUL and
// the other is not (ASCII characters, of which every readme has plenty),
// always the same one of the two. UTF-32 shows the same pattern. Other text
// holds NULs, if at all, here and there. Counted over the bytes as Save writes
// them back, every line end as CR LF, and only for an even count, so that a
// file Open accepts is accepted again once saved (the CR LF Save may add at
// the end is no such unit: it only lowers the share).
bool LooksLikeUtf16(QByteArrayView bytes)
{
    qsizetype size = 0;
    qsizetype littleEndian = 0;
    qsizetype bigEndian = 0;
    char low = 0;
    const auto take = [&](char byte) {
        if (size % 2 == 0) {
            low = byte;
        } else {
            littleEndian += byte == 0 && low != 0;
            bigEndian += low == 0 && byte != 0;
        }
        ++size;
    };
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            take('\r');
            take('\n');
            if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n')
                ++i;
        } else {
            take(c);
        }
    }
    const qsizetype patterned = qMax(littleEndian, bigEndian);
    return size % 2 == 0 && patterned >= 2 && 4 * patterned >= size / 2;
}

DecodedText Refused(const QString &problem)
{
    DecodedText refused;
    refused.problem = problem;
    return refused;
}

// The single-byte code decodes each byte on its own: the character the
// codec itself gives each of the 256, or nothing if one of them does not
// come out as one UTF-16 unit.
const std::optional<std::array<char16_t, 256>> &SingleByteTable()
{
    static const std::optional<std::array<char16_t, 256>> table =
        []() -> std::optional<std::array<char16_t, 256>> {
        std::array<char16_t, 256> characters{};
        for (int b = 0; b < 256; ++b) {
            QStringDecoder decoder(SingleByteCodec(), kDecodeFlags);
            const char byte = static_cast<char>(b);
            const QString one = decoder.decode(QByteArrayView(&byte, 1));
            if (one.size() != 1)
                return std::nullopt;
            characters[size_t(b)] = one[0].unicode();
        }
        return characters;
    }();
    return table;
}

// Through the table: the text's exact size (the codec's own decoding keeps
// room for twice the characters), the same characters.
QString DecodeSingleByte(QByteArrayView bytes)
{
    const std::optional<std::array<char16_t, 256>> &table = SingleByteTable();
    if (!table) {
        QStringDecoder decoder(SingleByteCodec(), kDecodeFlags);
        return decoder.decode(bytes);
    }
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (const char byte : bytes)
        *out++ = (*table)[static_cast<unsigned char>(byte)];
    return text;
}

// Whether the bytes decode to the text, without a decoded copy.
bool SingleByteDecodesTo(QByteArrayView bytes, QStringView text)
{
    const std::optional<std::array<char16_t, 256>> &table = SingleByteTable();
    if (!table)
        return DecodeSingleByte(bytes) == text;
    if (bytes.size() != text.size())
        return false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if ((*table)[static_cast<unsigned char>(bytes[i])] != text[i].unicode())
            return false;
    }
    return true;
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
        if (!encoder.hasError() && SingleByteDecodesTo(result.bytes, text))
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

// The Unicode encodings hold every character; only an unpaired surrogate is no
// character at all. Looked for here: the UTF-16 encoder writes one as it is,
// without an error, and the UTF-32 one writes U+FFFD.
Encoded EncodeUnicode(QStringView text, QStringConverter::Encoding converter)
{
    Encoded result;
    if (!HasUnpairedSurrogate(text)) {
        QStringEncoder encoder(converter, QStringConverter::Flag::Stateless);
        result.bytes = encoder.encode(text);
        return result;
    }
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
    QStringEncoder encoder(converter, QStringConverter::Flag::Stateless);
    result.bytes = encoder.encode(clean);
    return result;
}

Encoded Encode(QStringView text, TextEncoding encoding)
{
    if (encoding == TextEncoding::Windows1252)
        return EncodeSingleByte(text);
    if (encoding == TextEncoding::Utf8)
        return EncodeUnicode(text, QStringConverter::Utf8);
    return EncodeUnicode(text, MarkOf(encoding)->converter);
}

} // namespace

DecodedText DecodeText(const QByteArray &bytes)
{
    const QByteArrayView all(bytes);
    bool unfitMark = false; // a UTF-16 or UTF-32 BOM with bytes that are not that encoding
    for (const ByteOrderMark &mark : kByteOrderMarks) {
        if (!all.startsWith(mark.bytes))
            continue;
        auto text = DecodeExactly(all.sliced(mark.bytes.size()), mark.converter);
        // UTF-16 LE text that begins with NUL begins like UTF-32 LE: saved
        // again, it might read as that. No readme begins with NUL.
        if (text && mark.encoding == TextEncoding::Utf16LE && text->startsWith(QChar(0)))
            text.reset();
        if (text)
            return {*text, mark.encoding, {}};
        unfitMark = unfitMark || mark.encoding != TextEncoding::Utf8WithBom;
    }
    if (unfitMark) {
        return Refused(QStringLiteral("it begins like Unicode text (UTF-16 or UTF-32), but what "
                                      "follows is not (the file may be damaged or cut short)"));
    }
    if (!all.startsWith(kUtf8Bom) && LooksLikeUtf16(all)) {
        return Refused(QStringLiteral("it looks like UTF-16 or UTF-32 text (what Windows editors "
                                      "call \"Unicode\") without the byte-order mark that says "
                                      "which kind; save it again as UTF-8, or as Unicode with "
                                      "a byte-order mark"));
    }
    if (!all.startsWith(kUtf8Bom) && !IsAscii(all)) {
        if (auto text = DecodeExactly(all, QStringConverter::Utf8))
            return {*text, TextEncoding::Utf8, {}};
    }
    // Also a file that starts with a UTF-8 BOM but is not UTF-8: its bytes all stay.
    return {DecodeSingleByte(all), TextEncoding::Windows1252, {}};
}

DecodedText DecodeReadme(const QByteArray &bytes)
{
    DecodedText decoded = DecodeText(bytes);
    decoded.lineEnds = CountLineEnds(decoded.text);
    decoded.text = NormaliseLineEnds(decoded.text);
    return decoded;
}

qsizetype CountUnencodable(const QString &text, TextEncoding encoding)
{
    return Encode(text, encoding).unencodable;
}

QByteArray EncodeReadme(const QString &text, TextEncoding encoding)
{
    QByteArray bytes = Encode(text, encoding).bytes;
    if (const ByteOrderMark *mark = MarkOf(encoding))
        bytes.prepend(mark->bytes.data(), mark->bytes.size());
    return bytes;
}

} // namespace quillmark
