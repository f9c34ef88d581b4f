#include "files/textencoding.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cstring>
#include <optional>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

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
//
// Looked at 64 bytes at a time, as bit masks, without writing that copy out:
// a lone CR or LF (one byte that becomes two) moves every later byte's place
// in it by one, so a byte's place is odd when its offset plus the lone line
// ends before it is. A unit ends in NUL after a byte that is not (a NUL at an
// odd place whose byte before is no NUL; a line end is written ending in LF),
// or begins with NUL before one that is not.
struct BlockMasks
{
    quint64 nul = 0;
    quint64 cr = 0;
    quint64 lf = 0;
};

BlockMasks MasksOf64(const char *block)
{
    BlockMasks masks;
#if defined(__SSE2__)
    for (int k = 0; k < 4; ++k) {
        const __m128i v =
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + qsizetype(16) * k));
        const auto bits = [&](char c) {
            return quint64(quint16(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c)))))
                   << (16 * k);
        };
        masks.nul |= bits('\0');
        masks.cr |= bits('\r');
        masks.lf |= bits('\n');
    }
#else
    for (int k = 0; k < 64; ++k) {
        masks.nul |= quint64(block[k] == '\0') << k;
        masks.cr |= quint64(block[k] == '\r') << k;
        masks.lf |= quint64(block[k] == '\n') << k;
    }
#endif
    return masks;
}

// Bit k: the XOR of bits 0 to k.
quint64 PrefixParity(quint64 bits)
{
    for (int shift = 1; shift < 64; shift *= 2)
        bits ^= bits << shift;
    return bits;
}

#if defined(__x86_64__)
// The same with AVX2, and the parity as one carry-less multiplication by all ones.
[[gnu::target("avx2,pclmul,popcnt")]] inline BlockMasks MasksOf64Avx2(const char *block)
{
    BlockMasks masks;
    for (int k = 0; k < 2; ++k) {
        const __m256i v =
            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(block + qsizetype(32) * k));
        const int shift = 32 * k;
        masks.nul |=
            quint64(quint32(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_setzero_si256()))))
            << shift;
        masks.cr |=
            quint64(quint32(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\r')))))
            << shift;
        masks.lf |=
            quint64(quint32(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n')))))
            << shift;
    }
    return masks;
}

[[gnu::target("avx2,pclmul,popcnt")]] inline quint64 PrefixParityClmul(quint64 bits)
{
    const __m128i product =
        _mm_clmulepi64_si128(_mm_set_epi64x(0, qint64(bits)), _mm_set1_epi8(char(0xFF)), 0);
    return quint64(_mm_cvtsi128_si64(product));
}
#endif

template <BlockMasks (*Masks)(const char *), quint64 (*Parity)(quint64)>
[[gnu::always_inline]] inline bool LooksLikeUtf16With(QByteArrayView bytes)
{
    const char *data = bytes.data();
    const qsizetype n = bytes.size();
    constexpr quint64 kOddPlaces = 0xAAAAAAAAAAAAAAAAull;
    qsizetype lone = 0;
    qsizetype littleEndian = 0;
    qsizetype bigEndian = 0;
    quint64 crBefore = 0;     // the byte before the block is CR
    quint64 nonNulBefore = 0; // there is a byte before the block and it is no NUL
    quint64 placeFlipped = 0; // all ones when the lone line ends so far are odd
    for (qsizetype at = 0; at < n; at += 64) {
        const qsizetype size = std::min<qsizetype>(64, n - at);
        BlockMasks masks;
        if (size == 64) {
            masks = Masks(data + at);
        } else {
            char last[64];
            std::memset(last, 'x', sizeof last);
            std::memcpy(last, data + at, size_t(size));
            masks = Masks(last);
        }
        const quint64 inBlock = size == 64 ? ~0ull : (1ull << size) - 1;
        const bool more = at + 64 < n;
        const quint64 lfAfter = more && data[at + 64] == '\n';
        const quint64 nonNulAfter = more && data[at + 64] != '\0';
        const quint64 nonNul = ~masks.nul & inBlock;
        const quint64 loneEnds = (masks.lf & ~((masks.cr << 1) | crBefore)) |
                                 (masks.cr & ~((masks.lf >> 1) | (lfAfter << 63)));
        const quint64 oddPlace = Parity(loneEnds << 1) ^ placeFlipped ^ kOddPlaces;
        const quint64 afterNonNul = (nonNul << 1) | nonNulBefore;
        const quint64 beforeNonNul = (nonNul >> 1) | (nonNulAfter << 63);
        littleEndian += std::popcount(masks.nul & afterNonNul & oddPlace);
        bigEndian += std::popcount(masks.nul & beforeNonNul & ~oddPlace);
        const int loneHere = std::popcount(loneEnds);
        lone += loneHere;
        placeFlipped ^= loneHere % 2 ? ~0ull : 0;
        crBefore = masks.cr >> 63;
        nonNulBefore = nonNul >> 63;
    }
    const qsizetype size = n + lone;
    const qsizetype patterned = qMax(littleEndian, bigEndian);
    return size % 2 == 0 && patterned >= 2 && 4 * patterned >= size / 2;
}

#if defined(__x86_64__)
[[gnu::target("avx2,pclmul,popcnt")]] bool LooksLikeUtf16Avx2(QByteArrayView bytes)
{
    return LooksLikeUtf16With<MasksOf64Avx2, PrefixParityClmul>(bytes);
}
#endif

bool LooksLikeUtf16(QByteArrayView bytes)
{
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("pclmul") &&
                             __builtin_cpu_supports("popcnt");
    if (avx2)
        return LooksLikeUtf16Avx2(bytes);
#endif
    return LooksLikeUtf16With<MasksOf64, PrefixParity>(bytes);
}

QString WithoutMarkProblem()
{
    return QStringLiteral("it looks like UTF-16 or UTF-32 text (what Windows editors call "
                          "\"Unicode\") without the byte-order mark that says which kind; save it "
                          "again as UTF-8, or as Unicode with a byte-order mark");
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

// The characters the single-byte code writes as one byte that reads back as
// that character: those of the table that the encoder gives their own byte.
const std::bitset<0x10000> &SingleByteRoundTrips()
{
    static const std::bitset<0x10000> held = [] {
        std::bitset<0x10000> characters;
        const std::optional<std::array<char16_t, 256>> &table = SingleByteTable();
        if (!table)
            return characters;
        for (int b = 0; b < 256; ++b) {
            QStringEncoder encoder(SingleByteCodec(), QStringConverter::Flag::Stateless);
            const char16_t c = (*table)[size_t(b)];
            const QByteArray byte = encoder.encode(QStringView(&c, 1));
            if (!encoder.hasError() && byte.size() == 1 && static_cast<unsigned char>(byte[0]) == b)
                characters.set(c);
        }
        return characters;
    }();
    return held;
}

// Whether every character of the text is one the single-byte code writes and
// reads back, without encoding it: ASCII a run of 32 at a time, the rest one
// by one. Only then is nothing to count.
bool AllWrittenBack(QStringView text)
{
    const std::bitset<0x10000> &held = SingleByteRoundTrips();
    const char16_t *units = text.utf16();
    const qsizetype n = text.size();
    constexpr qsizetype kRun = 32;
    qsizetype i = 0;
    for (; i + kRun <= n; i += kRun) {
        char16_t any = 0;
        for (qsizetype k = 0; k < kRun; ++k)
            any |= units[i + k];
        if (any < 0x80)
            continue;
        for (qsizetype k = 0; k < kRun; ++k) {
            if (!held[units[i + k]])
                return false;
        }
    }
    for (; i < n; ++i) {
        if (!held[units[i]])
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
    if (!all.startsWith(kUtf8Bom) && LooksLikeUtf16(all))
        return Refused(WithoutMarkProblem());
    if (!all.startsWith(kUtf8Bom) && !IsAscii(all)) {
        if (auto text = DecodeExactly(all, QStringConverter::Utf8))
            return {*text, TextEncoding::Utf8, {}};
    }
    // Also a file that starts with a UTF-8 BOM but is not UTF-8: its bytes all stay.
    return {DecodeSingleByte(all), TextEncoding::Windows1252, {}};
}

BeforeDecoding LookBeforeDecoding(QByteArrayView bytes, bool mayHoldNul)
{
    for (const ByteOrderMark &mark : kByteOrderMarks) {
        if (mark.encoding != TextEncoding::Utf8WithBom && bytes.startsWith(mark.bytes))
            return {};
    }
    if (mayHoldNul && !bytes.startsWith(kUtf8Bom) && LooksLikeUtf16(bytes))
        return {false, WithoutMarkProblem()};
    return {true, {}};
}

DecodedText DecodeReadme(const QByteArray &bytes)
{
    DecodedText decoded = DecodeText(bytes);
    decoded.lineEnds = CountLineEnds(decoded.text);
    // Most files end every line with CR LF: then there is nothing to turn.
    if (decoded.lineEnds.cr + decoded.lineEnds.lf > 0)
        decoded.text = NormaliseLineEnds(decoded.text);
    return decoded;
}

qsizetype CountUnencodable(const QString &text, TextEncoding encoding)
{
    if (encoding == TextEncoding::Windows1252 && AllWrittenBack(text))
        return 0;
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
