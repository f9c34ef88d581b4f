/*
 * Turns the bytes of file names into QString and back. PathFromNative() takes a whole valid
 * sequence where Utf8SequenceAt() finds one and escapes a single byte where it does not;
 * NativePath() reverses both. The round trip relies on the decoder rejecting encoded surrogates,
 * so that an escape in a QString can only have come from a raw byte.
 */
#include "files/nativepath.h"

namespace quillmark {

namespace {

// Only bytes from 0x80 up need escaping, as a lower one is valid by itself: 0xE9 becomes U+DCE9.
constexpr char16_t kEscapeBase = 0xDC00;

// Length of the valid UTF-8 sequence starting at i (shortest form, no
// surrogates, at most U+10FFFF), or 0 when there is none.
qsizetype Utf8SequenceAt(QByteArrayView bytes, qsizetype i, char32_t &cp)
{
    const auto b = uchar(bytes[i]);
    qsizetype more = 0;
    char32_t min = 0;
    if (b < 0x80) {
        cp = b;
        return 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
        more = 1, min = 0x80, cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        more = 2, min = 0x800, cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        more = 3, min = 0x10000, cp = b & 0x07;
    } else {
        // 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 could only begin an overlong one,
        // and 0xF5 and up would pass U+10FFFF.
        return 0;
    }
    if (i + more >= bytes.size())
        return 0;
    for (qsizetype k = 1; k <= more; ++k) {
        const auto c = uchar(bytes[i + k]);
        if ((c & 0xC0) != 0x80)
            return 0;
        // Each following byte adds six bits: C3 A9 gives 0x03, then 0x03 << 6 | 0x29 = 0xE9.
        cp = cp << 6 | (c & 0x3F);
    }
    // E0 80 AF yields 0x2F, below the minimum 0x800 for three bytes; accepted, it would come back
    // as the single byte 2F.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return more + 1;
}

} // namespace

QString PathFromNative(QByteArrayView native)
{
    QString path;
    path.reserve(native.size());
    for (qsizetype i = 0; i < native.size();) {
        char32_t cp = 0;
        if (const qsizetype n = Utf8SequenceAt(native, i, cp)) {
            path += QChar::fromUcs4(cp);
            i += n;
        } else {
            path += QChar(char16_t(kEscapeBase + uchar(native[i])));
            // Moves on by one byte only, since the next may begin a valid sequence.
            ++i;
        }
    }
    return path;
}

QByteArray NativePath(const QString &path)
{
    QByteArray native;
    native.reserve(path.size());
    const qsizetype n = path.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = path[i].unicode();
        char32_t cp = c;
        // Pairs must be tested first: the low half of a real one may lie in U+DC80 to U+DCFF and
        // would be written as a raw byte.
        if (QChar::isHighSurrogate(c) && i + 1 < n && path[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(c, path[i + 1].unicode());
            ++i;
        } else if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF) {
            native += char(c - kEscapeBase);
            continue;
        } else if (QChar::isSurrogate(c)) {
            cp = QChar::ReplacementCharacter;
        }
        if (cp < 0x80) {
            native += char(cp);
        } else if (cp < 0x800) {
            native += char(0xC0 | cp >> 6);
            native += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            native += char(0xE0 | cp >> 12);
            native += char(0x80 | (cp >> 6 & 0x3F));
            native += char(0x80 | (cp & 0x3F));
        } else {
            native += char(0xF0 | cp >> 18);
            native += char(0x80 | (cp >> 12 & 0x3F));
            native += char(0x80 | (cp >> 6 & 0x3F));
            native += char(0x80 | (cp & 0x3F));
        }
    }
    return native;
}

} // namespace quillmark
