// Feeds arbitrary bytes through Open's decoding and Save's encoding. Whatever
// the bytes, decoding then encoding in the encoding that was detected gives
// them back, with every line end as CR LF; and for any text (the same bytes
// read as UTF-16 code units) the count of characters an encoding cannot hold
// agrees with what encoding it changes.

#include "files/textencoding.h"
#include "fuzzcheck.h"

#include <QStringDecoder>

#include <array>
#include <cstddef>
#include <cstdint>

using namespace quillmark;
using namespace quillmark::fuzz;

namespace {

constexpr QByteArrayView kBom = "\xEF\xBB\xBF";

// Every CR LF, lone CR and lone LF as CR LF.
template <typename Text, typename Unit> Text withCrLf(const Text &text, Unit cr, Unit lf)
{
    Text out;
    out.reserve(text.size() + text.size() / 8 + 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == cr) {
            out += cr;
            out += lf;
            if (i + 1 < text.size() && text[i + 1] == lf)
                ++i;
        } else if (text[i] == lf) {
            out += cr;
            out += lf;
        } else {
            out += text[i];
        }
    }
    return out;
}

QByteArray withCrLf(const QByteArray &bytes)
{
    return withCrLf(bytes, '\r', '\n');
}

QString withCrLf(const QString &text)
{
    return withCrLf(text, QChar(u'\r'), QChar(u'\n'));
}

bool onlyCrLfLineEnds(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n'))
            return false;
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r'))
            return false;
    }
    return true;
}

// Strict UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool isUtf8(QByteArrayView bytes)
{
    qsizetype i = 0;
    while (i < bytes.size()) {
        const auto b = uchar(bytes[i]);
        int more = 0;
        uint min = 0;
        uint cp = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            more = 1, min = 0x80, cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2, min = 0x800, cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3, min = 0x10000, cp = b & 0x07;
        } else {
            return false;
        }
        if (i + more >= bytes.size())
            return false;
        for (int k = 1; k <= more; ++k) {
            const auto c = uchar(bytes[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (c & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += more + 1;
    }
    return true;
}

bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (uchar(c) >= 0x80)
            return false;
    }
    return true;
}

qsizetype codePoints(QStringView text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++n) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
    }
    return n;
}

// Decodes with one fixed encoding, keeping a leading U+FEFF as a character.
QString decodeAs(QByteArrayView bytes, TextEncoding encoding)
{
    constexpr auto flags =
        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;
    if (encoding == TextEncoding::Windows1252) {
        QStringDecoder decoder("windows-1252", flags);
        return decoder.decode(bytes);
    }
    QStringDecoder decoder(QStringConverter::Utf8, flags);
    return decoder.decode(bytes);
}

void checkBytesSurvive(const QByteArray &bytes)
{
    const DecodedText decoded = DecodeReadme(bytes);
    check(onlyCrLfLineEnds(decoded.text), "decoding makes every line end CR LF");
    check(CountUnencodable(decoded.text, decoded.encoding) == 0,
          "a decoded text holds only characters its encoding can hold");

    const bool bom = QByteArrayView(bytes).startsWith(kBom);
    const QByteArrayView afterBom = QByteArrayView(bytes).sliced(bom ? kBom.size() : 0);
    if (bom && isUtf8(afterBom))
        check(decoded.encoding == TextEncoding::Utf8WithBom, "a BOM and UTF-8 is UTF-8 with BOM");
    else if (!bom && !isAscii(bytes) && isUtf8(bytes))
        check(decoded.encoding == TextEncoding::Utf8, "non-ASCII valid UTF-8 is UTF-8");
    else
        check(decoded.encoding == TextEncoding::Windows1252,
              "ASCII and what is not UTF-8 are Windows-1252");

    checkEqual(EncodeReadme(decoded.text, decoded.encoding), withCrLf(bytes),
               "decoding then encoding gives the bytes back (line ends as CR LF)");
}

void checkEncodings(const QString &text)
{
    constexpr std::array kEncodings = {TextEncoding::Windows1252, TextEncoding::Utf8,
                                       TextEncoding::Utf8WithBom};
    const QByteArray plainUtf8 = EncodeReadme(text, TextEncoding::Utf8);
    for (const TextEncoding encoding : kEncodings) {
        const QByteArray bytes = EncodeReadme(text, encoding);
        const qsizetype unencodable = CountUnencodable(text, encoding);
        check(unencodable >= 0 && unencodable <= codePoints(text),
              "CountUnencodable counts characters of the text");
        QByteArrayView body = bytes;
        if (encoding == TextEncoding::Utf8WithBom) {
            check(body.startsWith(kBom), "UTF-8 with BOM begins with the BOM");
            body = body.sliced(kBom.size());
            checkEqual(body.toByteArray(), plainUtf8, "after its BOM, UTF-8 with BOM is UTF-8");
        }
        if (encoding == TextEncoding::Windows1252)
            check(body.size() == codePoints(text), "Windows-1252 writes one byte per character");

        const QString back = decodeAs(body, encoding);
        check((unencodable == 0) == (back == text),
              "CountUnencodable is 0 exactly when the encoding keeps the text");
        check(back.count(u'?') == text.count(u'?') + unencodable,
              "each character the encoding cannot hold is written as one \"?\"");
    }

    // Saved with a BOM, a text opens again as itself (with CR LF line ends).
    if (CountUnencodable(text, TextEncoding::Utf8WithBom) == 0) {
        const DecodedText opened = DecodeReadme(EncodeReadme(text, TextEncoding::Utf8WithBom));
        check(opened.encoding == TextEncoding::Utf8WithBom,
              "a file saved with a BOM opens as such");
        checkEqual(opened.text, withCrLf(text), "a file saved with a BOM opens as its text");
    }
}

QString fromUtf16(const uint8_t *data, size_t size)
{
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(char16_t(data[2 * i] | data[2 * i + 1] << 8));
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    checkBytesSurvive(bytes);
    checkEncodings(fromUtf16(data, size));
    return 0;
}
