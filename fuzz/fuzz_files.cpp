// Feeds arbitrary bytes through Open's decoding and Save's encoding, and
// through OpenReadme and SaveReadme on a scratch folder. Whatever the bytes,
// decoding then encoding in the encoding that was detected gives them back,
// with every line end as CR LF (or they are refused, for looking like UTF-16
// or UTF-32 that cannot be read); a file opened and saved comes back as those
// bytes with a final line end, and a second round changes nothing; a file name
// made of the input's bytes is written under exactly those bytes; and for any
// text (the same bytes read as UTF-16 code units) the count of characters an
// encoding cannot hold agrees with what encoding it changes.

#include "files/nativepath.h"
#include "files/readmefile.h"
#include "files/textencoding.h"
#include "fuzzcheck.h"

#include <QDir>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

using namespace quillmark;
using namespace quillmark::fuzz;

namespace {

constexpr QByteArrayView kBom = "\xEF\xBB\xBF";

bool IsWide(TextEncoding encoding)
{
    return encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE ||
           encoding == TextEncoding::Utf32LE || encoding == TextEncoding::Utf32BE;
}

bool StartsLikeWide(QByteArrayView bytes)
{
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") ||
           bytes.startsWith(QByteArrayView("\0\0\xFE\xFF", 4));
}

// Every CR LF, lone CR and lone LF as CR LF.
template <typename Text, typename Unit> Text WithCrLf(const Text &text, Unit cr, Unit lf)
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

QByteArray WithCrLf(const QByteArray &bytes)
{
    return WithCrLf(bytes, '\r', '\n');
}

QString WithCrLf(const QString &text)
{
    return WithCrLf(text, QChar(u'\r'), QChar(u'\n'));
}

bool OnlyCrLfLineEnds(QStringView text)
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
bool IsUtf8(QByteArrayView bytes)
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

bool IsAscii(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (uchar(c) >= 0x80)
            return false;
    }
    return true;
}

qsizetype CodePoints(QStringView text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++n) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
    }
    return n;
}

QStringConverter::Encoding ConverterOf(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf16LE:
        return QStringConverter::Utf16LE;
    case TextEncoding::Utf16BE:
        return QStringConverter::Utf16BE;
    case TextEncoding::Utf32LE:
        return QStringConverter::Utf32LE;
    case TextEncoding::Utf32BE:
        return QStringConverter::Utf32BE;
    default:
        return QStringConverter::Utf8;
    }
}

qsizetype BomSize(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Windows1252:
    case TextEncoding::Utf8:
        return 0;
    case TextEncoding::Utf8WithBom:
        return 3;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
        return 2;
    case TextEncoding::Utf32LE:
    case TextEncoding::Utf32BE:
        return 4;
    }
    return 0;
}

// Decodes with one fixed encoding, keeping a leading U+FEFF as a character.
QString DecodeAs(QByteArrayView bytes, TextEncoding encoding)
{
    constexpr auto flags =
        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;
    if (encoding == TextEncoding::Windows1252) {
        QStringDecoder decoder("windows-1252", flags);
        return decoder.decode(bytes);
    }
    QStringDecoder decoder(ConverterOf(encoding), flags);
    return decoder.decode(bytes);
}

// The bytes a save of this text writes: a final CR LF added when it has none.
QByteArray SavedBytes(const DecodedText &decoded)
{
    const QString text =
        decoded.text.endsWith(u"\r\n") ? decoded.text : decoded.text + QStringLiteral("\r\n");
    return EncodeReadme(text, decoded.encoding);
}

void CheckBytesSurvive(const QByteArray &bytes)
{
    const DecodedText decoded = DecodeReadme(bytes);
    if (!decoded.problem.isEmpty()) {
        Check(decoded.text.isEmpty(), "refused bytes give no text");
        Check(bytes.contains('\0') || StartsLikeWide(bytes),
              "only bytes that look like UTF-16 or UTF-32 are refused");
        return;
    }
    Check(OnlyCrLfLineEnds(decoded.text), "decoding makes every line end CR LF");
    Check(CountUnencodable(decoded.text, decoded.encoding) == 0,
          "a decoded text holds only characters its encoding can hold");

    const bool bom = QByteArrayView(bytes).startsWith(kBom);
    const QByteArrayView afterBom = QByteArrayView(bytes).sliced(bom ? kBom.size() : 0);
    if (IsWide(decoded.encoding))
        Check(StartsLikeWide(bytes), "UTF-16 and UTF-32 only with their BOM");
    else if (bom && IsUtf8(afterBom))
        Check(decoded.encoding == TextEncoding::Utf8WithBom, "a BOM and UTF-8 is UTF-8 with BOM");
    else if (!bom && !IsAscii(bytes) && IsUtf8(bytes))
        Check(decoded.encoding == TextEncoding::Utf8, "non-ASCII valid UTF-8 is UTF-8");
    else
        Check(decoded.encoding == TextEncoding::Windows1252,
              "ASCII and what is not UTF-8 are Windows-1252");

    const QByteArray encoded = EncodeReadme(decoded.text, decoded.encoding);
    if (IsWide(decoded.encoding)) {
        // Line ends are characters there, not bytes: the bytes come back when
        // the text had only CR LF, and a second round changes nothing.
        if (!decoded.text.contains(u'\r') && !decoded.text.contains(u'\n'))
            CheckEqual(encoded, bytes, "UTF-16 and UTF-32 without line ends come back unchanged");
        const DecodedText again = DecodeReadme(encoded);
        Check(again.encoding == decoded.encoding && again.problem.isEmpty(),
              "UTF-16 and UTF-32 open again as themselves");
        CheckEqual(again.text, decoded.text, "UTF-16 and UTF-32 open again as their text");
    } else {
        CheckEqual(encoded, WithCrLf(bytes),
                   "decoding then encoding gives the bytes back (line ends as CR LF)");
    }
    // Written back in its own format (Save of an opened file), a file that
    // uses one kind of line end is its bytes again, in every encoding.
    if (!decoded.lineEnds.mixed())
        CheckEqual(ReadmeFileBytes(decoded.text, FormatOf(decoded)), bytes,
                   "Open then Save in the file's own format gives its bytes back");
}

// One scratch folder for the whole run, on a memory file system where there
// is one, since every save syncs.
const QByteArray &ScratchFolder()
{
    static QTemporaryDir *dir = [] {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm")
                                                                       : QDir::tempPath();
        auto *made = new QTemporaryDir(base + QStringLiteral("/fuzz_files-XXXXXX"));
        if (!made->isValid())
            Fail("cannot make a scratch folder");
        std::atexit([] { delete dir; });
        return made;
    }();
    static const QByteArray native = QFile::encodeName(dir->path());
    return native;
}

QByteArray ReadNative(const QByteArray &path)
{
    QByteArray bytes;
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0)
        return "<missing>";
    char buffer[65536];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, got);
    ::close(fd);
    return bytes;
}

void WriteNative(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
        Fail("cannot write the input file");
    ::close(fd);
}

// Open then Save through the file layer, twice; and a save under a name made
// of the input's first bytes.
void CheckFiles(const QByteArray &bytes)
{
    const QByteArray folder = ScratchFolder();
    const QByteArray input = folder + "/input.txt";
    WriteNative(input, bytes);
    const OpenResult opened = OpenReadme(PathFromNative(input));
    const DecodedText decoded = DecodeReadme(bytes);
    Check(opened.ok == decoded.problem.isEmpty(), "Open refuses exactly what decoding refuses");
    if (!opened.ok) {
        Check(!opened.reason.isEmpty() && opened.error.contains(PathFromNative(input)),
              "a refused file is named, with a reason");
        return;
    }
    CheckEqual(opened.decoded.text, decoded.text, "Open gives the decoded text");
    const QByteArray expected = SavedBytes(decoded);
    for (int round = 0; round < 2; ++round) {
        const OpenResult reopened = OpenReadme(PathFromNative(input));
        Check(reopened.ok && reopened.decoded.encoding == decoded.encoding,
              "a saved file opens again in its encoding");
        const SaveResult saved =
            SaveReadme(PathFromNative(input), reopened.decoded.text, reopened.decoded.encoding);
        Check(saved.ok, "a save to the scratch folder succeeds");
        CheckEqual(ReadNative(input), expected,
                   "Open then Save gives the bytes back with a final line end, every time");
    }

    // A name of the input's bytes, any of them but "/" and NUL.
    QByteArray name = bytes.left(24);
    name.replace('/', '_').replace('\0', '_');
    if (name.isEmpty() || name == "." || name == "..")
        name = "x";
    const QByteArray named = folder + '/' + name + ".q";
    const QString path = PathFromNative(named);
    CheckEqual(NativePath(path), named, "a native path survives QString");
    const SaveResult saved = SaveReadme(path, decoded.text, decoded.encoding);
    if (saved.ok) {
        CheckEqual(ReadNative(named), expected, "a save under any name writes exactly that name");
    } else {
        Check(saved.reason.contains(QStringLiteral("too long")),
              "a save fails only for a name too long");
    }
    ::unlink(named.constData());
}

void CheckEncodings(const QString &text)
{
    constexpr std::array kEncodings = {TextEncoding::Windows1252, TextEncoding::Utf8,
                                       TextEncoding::Utf8WithBom, TextEncoding::Utf16LE,
                                       TextEncoding::Utf16BE,     TextEncoding::Utf32LE,
                                       TextEncoding::Utf32BE};
    const QByteArray plainUtf8 = EncodeReadme(text, TextEncoding::Utf8);
    for (const TextEncoding encoding : kEncodings) {
        const QByteArray bytes = EncodeReadme(text, encoding);
        const qsizetype unencodable = CountUnencodable(text, encoding);
        Check(unencodable >= 0 && unencodable <= CodePoints(text),
              "CountUnencodable counts characters of the text");
        const QByteArrayView body = QByteArrayView(bytes).sliced(BomSize(encoding));
        if (encoding == TextEncoding::Utf8WithBom) {
            Check(bytes.startsWith(kBom), "UTF-8 with BOM begins with the BOM");
            CheckEqual(body.toByteArray(), plainUtf8, "after its BOM, UTF-8 with BOM is UTF-8");
        }
        if (encoding == TextEncoding::Windows1252)
            Check(body.size() == CodePoints(text), "Windows-1252 writes one byte per character");
        if (encoding != TextEncoding::Windows1252 && encoding != TextEncoding::Utf8)
            Check(unencodable == CountUnencodable(text, TextEncoding::Utf8),
                  "the Unicode encodings all hold the same characters");

        const QString back = DecodeAs(body, encoding);
        Check((unencodable == 0) == (back == text),
              "CountUnencodable is 0 exactly when the encoding keeps the text");
        Check(back.count(u'?') == text.count(u'?') + unencodable,
              "each character the encoding cannot hold is written as one \"?\"");

        // Saved with a BOM, a text opens again as itself (with CR LF line
        // ends). A UTF-16 LE text that begins with NUL may read as UTF-32 LE,
        // whose BOM begins like UTF-16 LE's and NUL.
        if (BomSize(encoding) > 0 && unencodable == 0 &&
            !(encoding == TextEncoding::Utf16LE && text.startsWith(QChar(0)))) {
            const DecodedText opened = DecodeReadme(bytes);
            Check(opened.encoding == encoding && opened.problem.isEmpty(),
                  "a file saved with a BOM opens as such");
            CheckEqual(opened.text, WithCrLf(text), "a file saved with a BOM opens as its text");
        }
    }
}

QString FromUtf16(const uint8_t *data, size_t size)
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
    CheckBytesSurvive(bytes);
    CheckFiles(bytes);
    CheckEncodings(FromUtf16(data, size));
    return 0;
}
