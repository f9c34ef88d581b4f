// Reading and writing readme files: encodings, line ends, and saves that fail.

#include "files/atomicwrite.h"
#include "files/document.h"
#include "files/nativepath.h"
#include "files/rawlineends.h"
#include "files/readmefile.h"
#include "files/textencoding.h"
#include "support/shareddata.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <functional>
#include <iterator>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quillmark;
using namespace std::literals;

namespace {

QByteArray Bytes(std::string_view s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

// Not QString::fromUtf16, which would drop a leading U+FEFF.
QString Text(std::u16string_view s)
{
    return QString(reinterpret_cast<const QChar *>(s.data()), qsizetype(s.size()));
}

const char *Name(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Windows1252:
        return "Windows1252";
    case TextEncoding::Utf8:
        return "Utf8";
    case TextEncoding::Utf8WithBom:
        return "Utf8WithBom";
    case TextEncoding::Utf16LE:
        return "Utf16LE";
    case TextEncoding::Utf16BE:
        return "Utf16BE";
    case TextEncoding::Utf32LE:
        return "Utf32LE";
    case TextEncoding::Utf32BE:
        return "Utf32BE";
    }
    return "?";
}

QByteArray ReadAll(const QString &path)
{
    return test::ReadFileBytes(path, "<unreadable>");
}

using test::WriteFileBytes;

// Every line end (CR LF, lone CR, lone LF) as CR LF.
QByteArray ToCrLf(QByteArray bytes)
{
    bytes.replace("\r\n", "\n");
    bytes.replace('\r', '\n');
    bytes.replace("\n", "\r\n");
    return bytes;
}

// What Open then Save gives for a single-byte or UTF-8 file: every line end as
// CR LF, and one at the end when the file has none there.
QByteArray AsSaved(const QByteArray &bytes)
{
    QByteArray saved = ToCrLf(bytes);
    if (!saved.endsWith("\r\n"))
        saved += "\r\n";
    return saved;
}

// Text in UTF-16 or UTF-32 with its BOM, from ASCII with \n standing for CR LF.
QByteArray Wide(std::string_view ascii, int width, bool bigEndian)
{
    QByteArray out;
    const auto unit = [&](char32_t c) {
        for (int i = 0; i < width; ++i) {
            const int shift = 8 * (bigEndian ? width - 1 - i : i);
            out += char(c >> shift & 0xFF);
        }
    };
    unit(0xFEFF);
    for (const char c : ascii) {
        if (c == '\n')
            unit('\r');
        unit(char32_t(uchar(c)));
    }
    return out;
}

// Runs fn in a child process; returns the child's wait status.
int StatusInChild(const std::function<int()> &fn)
{
    fflush(stdout);
    fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0)
        _exit(fn());
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

constexpr int kCannotDropRoot = 77;

// Runs fn as an ordinary user and returns its result. Root passes every
// permission check, so then fn runs in a child that has given root up.
int AsOrdinaryUser(const std::function<int()> &fn)
{
    if (geteuid() != 0)
        return fn();
    const int status = StatusInChild([&] {
        const uid_t nobody = 65534;
        if (setgid(nobody) != 0 || setuid(nobody) != 0)
            return kCannotDropRoot;
        return fn();
    });
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The names in a folder, not counting "." and "..".
QStringList Entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// The names in a folder as the system's bytes (QDir leaves out names that are
// not UTF-8).
QList<QByteArray> NativeEntries(const QByteArray &folder)
{
    QList<QByteArray> names;
    if (DIR *dir = opendir(folder.constData())) {
        while (const dirent *entry = readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names += name;
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

class TestFiles : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir *m_dir = nullptr;
    QString path(const QString &name) const { return m_dir->filePath(name); }

private slots:
    void init()
    {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
    }
    void cleanup()
    {
        // A test may have taken permissions away; give them back so the folder can go.
        QFile::setPermissions(m_dir->path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (const QString &name : Entries(m_dir->path()))
            QFile::setPermissions(path(name), QFile::ReadOwner | QFile::WriteOwner);
        delete m_dir;
        m_dir = nullptr;
    }

    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<TextEncoding>("encoding");
        const auto w1252 = TextEncoding::Windows1252;
        const auto utf8 = TextEncoding::Utf8;
        const auto bom = TextEncoding::Utf8WithBom;

        QTest::newRow("empty") << QByteArray() << QString() << w1252;
        QTest::newRow("ASCII") << Bytes("plain text") << Text(u"plain text") << w1252;
        QTest::newRow("Windows-1252 French") << Bytes("caf\xe9") << Text(u"caf\u00e9") << w1252;
        QTest::newRow("Windows-1252, not Latin-1: euro and an undefined byte")
            << Bytes("\x80\x81\x9f") << Text(u"\u20ac\u0081\u0178") << w1252;
        QTest::newRow("NUL is an ordinary character")
            << Bytes("a\0b"sv) << Text(u"a\0b"sv) << w1252;
        QTest::newRow("UTF-8 French") << Bytes("caf\xc3\xa9") << Text(u"caf\u00e9") << utf8;
        QTest::newRow("UTF-8 Russian")
            << Bytes("\xd0\xbc\xd0\xbe\xd0\xb4") << Text(u"\u043c\u043e\u0434") << utf8;
        QTest::newRow("UTF-8 four-byte sequence")
            << Bytes("a\xf0\x9f\x98\x80") << Text(u"a\U0001F600") << utf8;
        QTest::newRow("BOM: not part of the text") << Bytes("\xef\xbb\xbf"
                                                            "caf\xc3\xa9")
                                                   << Text(u"caf\u00e9") << bom;
        QTest::newRow("BOM with ASCII") << Bytes("\xef\xbb\xbfok") << Text(u"ok") << bom;
        QTest::newRow("BOM alone") << Bytes("\xef\xbb\xbf") << QString() << bom;
        QTest::newRow("a second BOM is text") << Bytes("\xef\xbb\xbf\xef\xbb\xbf"
                                                       "a")
                                              << Text(u"\ufeffa") << bom;
        QTest::newRow("UTF-16 LE") << Bytes("\xff\xfe"
                                            "A\0\xe9\0"sv)
                                   << Text(u"A\u00e9") << TextEncoding::Utf16LE;
        QTest::newRow("UTF-16 BE")
            << Bytes("\xfe\xff\0A\x04\x36"sv) << Text(u"A\u0436") << TextEncoding::Utf16BE;
        QTest::newRow("UTF-16 LE surrogate pair")
            << Bytes("\xff\xfe\x3d\xd8\x00\xde"sv) << Text(u"\U0001F600") << TextEncoding::Utf16LE;
        QTest::newRow("UTF-16 BOM alone")
            << Bytes("\xfe\xff") << QString() << TextEncoding::Utf16BE;
        QTest::newRow("UTF-16: a second BOM is text") << Bytes("\xff\xfe\xff\xfe"
                                                               "A\0"sv)
                                                      << Text(u"\ufeffA") << TextEncoding::Utf16LE;
        QTest::newRow("UTF-32 LE") << Bytes("\xff\xfe\0\0A\0\0\0\xe9\0\0\0"sv) << Text(u"A\u00e9")
                                   << TextEncoding::Utf32LE;
        QTest::newRow("UTF-32 BE")
            << Bytes("\0\0\xfe\xff\0\x01\xf6\0"sv) << Text(u"\U0001F600") << TextEncoding::Utf32BE;
        QTest::newRow("robustness: BOM then invalid UTF-8 keeps every byte")
            << Bytes("\xef\xbb\xbf"
                     "caf\xe9")
            << Text(u"\u00ef\u00bb\u00bf"
                    u"caf\u00e9")
            << w1252;
        QTest::newRow("robustness: UTF-8 sequence cut off at the end")
            << Bytes("caf\xc3") << Text(u"caf\u00c3") << w1252;
        QTest::newRow("robustness: overlong form")
            << Bytes("\xc0\xaf") << Text(u"\u00c0\u00af") << w1252;
        QTest::newRow("robustness: encoded surrogate")
            << Bytes("\xed\xa0\x80") << Text(u"\u00ed\u00a0\u20ac") << w1252;
        QTest::newRow("robustness: UTF-8 mixed with Windows-1252")
            << Bytes("\xc3\xa9\xe9") << Text(u"\u00c3\u00a9\u00e9") << w1252;
    }
    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(TextEncoding, encoding);
        const DecodedText decoded = DecodeReadme(bytes);
        QCOMPARE(decoded.text, text);
        QCOMPARE(Name(decoded.encoding), Name(encoding));
        QCOMPARE(CountUnencodable(decoded.text, decoded.encoding), qsizetype(0));
        QCOMPARE(EncodeReadme(decoded.text, decoded.encoding), bytes);
    }

    // Bytes that would show as garbage are refused, with a reason, not shown.
    void decodeRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("words");
        const QString noBom = "without the byte-order mark";
        const QString damaged = "what follows is not";
        QTest::newRow("UTF-16 LE without BOM") << Bytes("#\0#\0 \0x\0"sv) << noBom;
        QTest::newRow("UTF-16 BE without BOM") << Bytes("\0#\0#\0 \0x"sv) << noBom;
        QTest::newRow("UTF-32 LE without BOM") << Bytes("#\0\0\0#\0\0\0"sv) << noBom;
        QTest::newRow("UTF-16 without BOM, a quarter ASCII")
            << Bytes("A\0 \0"sv) + Bytes("\x36\x04").repeated(6) << noBom;
        QTest::newRow("UTF-16 BOM, odd length") << Bytes("\xff\xfe"
                                                         "A\0B"sv)
                                                << damaged;
        QTest::newRow("UTF-16 BOM, lone surrogate") << Bytes("\xff\xfe\x00\xd8"
                                                             "A\0"sv)
                                                    << damaged;
        QTest::newRow("UTF-16 LE beginning with NUL, which would read as UTF-32 once saved")
            << Bytes("\xff\xfe\0\0A\0"sv) << damaged;
        QTest::newRow("UTF-32 BOM, beyond U+10FFFF")
            << Bytes("\0\0\xfe\xff\0\x11\0\0"sv) << damaged;
    }
    // NULs here and there, or a UTF-16 pattern too weak or cut short, are text.
    void decodeAcceptsNuls_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("one unit like UTF-16") << Bytes("a\0"sv);
        QTest::newRow("less than a quarter ASCII")
            << Bytes("A\0 \0"sv) + Bytes("\x36\x04").repeated(7);
        QTest::newRow("odd length") << Bytes("A\0B\0C\0D"sv);
    }
    void decodeAcceptsNuls()
    {
        QFETCH(QByteArray, bytes);
        const DecodedText decoded = DecodeReadme(bytes);
        QVERIFY2(decoded.problem.isEmpty(), qPrintable(decoded.problem));
        QCOMPARE(EncodeReadme(decoded.text, decoded.encoding), bytes);
    }

    void decodeRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, words);
        const DecodedText decoded = DecodeReadme(bytes);
        QVERIFY2(decoded.problem.contains(words), qPrintable(decoded.problem));
        QVERIFY(decoded.text.isEmpty());
    }

    // Open reads every line end as CR LF; Save puts the file's own kind
    // back, the one most lines use when it mixes them (a tie: CR LF, then LF).
    void lineEnds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("saved");
        const auto same = [](const char *name, const QByteArray &bytes, const QString &text) {
            QTest::newRow(name) << bytes << text << bytes;
        };
        same("CR LF", Bytes("a\r\nb\r\n"), Text(u"a\r\nb\r\n"));
        same("Unix LF", Bytes("a\nb\n"), Text(u"a\r\nb\r\n"));
        same("old Mac CR", Bytes("a\rb\r"), Text(u"a\r\nb\r\n"));
        same("no line end at the end", Bytes("a\nb"), Text(u"a\r\nb"));
        same("only line ends", Bytes("\n\n\n"), Text(u"\r\n\r\n\r\n"));
        same("UTF-8 with LF", Bytes("\xc3\xa9\n"), Text(u"\u00e9\r\n"));
        same("UTF-8 BOM with CR",
             Bytes("\xef\xbb\xbf"
                   "a\rb"),
             Text(u"a\r\nb"));
        same("UTF-16 LE line ends are characters, not bytes", Wide("a\nb\n", 2, false),
             Text(u"a\r\nb\r\n"));
        same("UTF-32 BE lone LF", Bytes("\0\0\xfe\xff\0\0\0a\0\0\0\n"sv), Text(u"a\r\n"));
        QTest::newRow("mixed, mostly LF")
            << Bytes("a\r\nb\nc\nd") << Text(u"a\r\nb\r\nc\r\nd") << Bytes("a\nb\nc\nd");
        QTest::newRow("mixed, mostly CR")
            << Bytes("a\rb\rc\n") << Text(u"a\r\nb\r\nc\r\n") << Bytes("a\rb\rc\r");
        QTest::newRow("mixed, all three once")
            << Bytes("a\r\nb\nc\rd") << Text(u"a\r\nb\r\nc\r\nd") << Bytes("a\r\nb\r\nc\r\nd");
        QTest::newRow("CR before CR LF")
            << Bytes("a\r\r\nb") << Text(u"a\r\n\r\nb") << Bytes("a\r\n\r\nb");
        QTest::newRow("LF CR is two line ends")
            << Bytes("a\n\rb") << Text(u"a\r\n\r\nb") << Bytes("a\n\nb");
    }
    void lineEnds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QByteArray, saved);
        const DecodedText decoded = DecodeReadme(bytes);
        QCOMPARE(decoded.text, text);
        QCOMPARE(decoded.lineEnds.mixed(), saved != bytes);
        QCOMPARE(ReadmeFileBytes(decoded.text, FormatOf(decoded)), saved);
    }

    void everyByteSurvives()
    {
        QByteArray bytes;
        for (int b = 0; b < 256; ++b) {
            if (b != '\r' && b != '\n')
                bytes += char(b);
        }
        const QString file = path("bytes.txt");
        QVERIFY(WriteFileBytes(file, bytes));
        const OpenResult opened = OpenReadme(file);
        QVERIFY2(opened.ok, qPrintable(opened.error));
        QCOMPARE(Name(opened.decoded.encoding), Name(TextEncoding::Windows1252));
        QCOMPARE(opened.decoded.text.size(), bytes.size());
        QCOMPARE(CountUnencodable(opened.decoded.text, opened.decoded.encoding), qsizetype(0));
        QVERIFY(SaveReadme(file, opened.decoded.text, opened.decoded.encoding).ok);
        QCOMPARE(ReadAll(file), bytes + "\r\n");
    }

    // Whatever the bytes, the encoding Open finds writes them back unchanged.
    void randomBytesRoundTrip()
    {
        const QByteArray pieces[] = {"a",
                                     "\xc3",
                                     "\xa9",
                                     "\xc3\xa9",
                                     "\xe2\x82\xac",
                                     "\xe2\x82",
                                     "\xef\xbb",
                                     "\xbf",
                                     "\x80",
                                     "\xff",
                                     "\xf0\x9f\x98\x80",
                                     "\xed\xa0\x80",
                                     "\xff\xfe",
                                     "\xfe\xff",
                                     QByteArray("\0", 1),
                                     QByteArray("\0\0", 2)};
        QRandomGenerator random(4);
        for (int round = 0; round < 5000; ++round) {
            QByteArray bytes;
            if (random.bounded(4) == 0)
                bytes = "\xef\xbb\xbf";
            const int count = random.bounded(12);
            for (int i = 0; i < count; ++i)
                bytes += pieces[random.bounded(int(std::size(pieces)))];
            const DecodedText decoded = DecodeReadme(bytes);
            if (!decoded.problem.isEmpty()) {
                // Only what looks like UTF-16 or UTF-32 is refused.
                QVERIFY(bytes.contains('\0') || bytes.startsWith("\xff\xfe") ||
                        bytes.startsWith("\xfe\xff"));
                continue;
            }
            QCOMPARE(EncodeReadme(decoded.text, decoded.encoding).toHex(' '), bytes.toHex(' '));
        }
    }

    void unencodable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("count");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qsizetype>("utf8Count");
        QTest::newRow("ASCII") << Text(u"abc") << qsizetype(0) << Bytes("abc") << qsizetype(0);
        QTest::newRow("Windows-1252 beyond Latin-1")
            << Text(u"\u20ac\u2026\u0081\u00e9") << qsizetype(0) << Bytes("\x80\x85\x81\xe9")
            << qsizetype(0);
        QTest::newRow("SUB is a character of its own")
            << Text(u"a\x1a") << qsizetype(0) << Bytes("a\x1a") << qsizetype(0);
        QTest::newRow("Cyrillic") << Text(u"\u043c\u043e\u0434 ok") << qsizetype(3)
                                  << Bytes("??? ok") << qsizetype(0);
        QTest::newRow("surrogate pair is one character")
            << Text(u"a\U0001F600b") << qsizetype(1) << Bytes("a?b") << qsizetype(0);
        QTest::newRow("U+0080 has no byte of its own")
            << Text(u"\u0080") << qsizetype(1) << Bytes("?") << qsizetype(0);
        QTest::newRow("replacement character")
            << Text(u"\ufffd") << qsizetype(1) << Bytes("?") << qsizetype(0);
        // Text long enough to be looked at in runs before it is encoded.
        QTest::newRow("U+0080 among ASCII") << Text(u"\u0080") + QString(40, u'a') << qsizetype(1)
                                            << "?" + QByteArray(40, 'a') << qsizetype(0);
        QTest::newRow("Windows-1252 beyond Latin-1 among ASCII")
            << Text(u"\u20ac\u0081\u00e9") + QString(40, u'a') << qsizetype(0)
            << Bytes("\x80\x81\xe9") + QByteArray(40, 'a') << qsizetype(0);
        QTest::newRow("robustness: unpaired surrogates")
            << Text(u"\xdc00"
                    u"a\xd800"
                    u"b\xd800")
            << qsizetype(3) << Bytes("?a?b?") << qsizetype(3);
        QTest::newRow("mixed") << Text(u"\u00e9 \u0436 \U0001F600 x") << qsizetype(2)
                               << Bytes("\xe9 ? ? x") << qsizetype(0);
    }
    void unencodable()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, count);
        QFETCH(QByteArray, bytes);
        QFETCH(qsizetype, utf8Count);
        QCOMPARE(CountUnencodable(text, TextEncoding::Windows1252), count);
        QCOMPARE(EncodeReadme(text, TextEncoding::Windows1252), bytes);
        QCOMPARE(CountUnencodable(text, TextEncoding::Utf8), utf8Count);
        QCOMPARE(CountUnencodable(text, TextEncoding::Utf8WithBom), utf8Count);
        // Qt's UTF-16 encoder writes an unpaired surrogate without an error.
        for (const TextEncoding wide : {TextEncoding::Utf16LE, TextEncoding::Utf16BE,
                                        TextEncoding::Utf32LE, TextEncoding::Utf32BE}) {
            QCOMPARE(CountUnencodable(text, wide), utf8Count);
            if (utf8Count == 0)
                QCOMPARE(DecodeReadme(EncodeReadme(text, wide)).text, text);
        }
        if (utf8Count == 0)
            QCOMPARE(DecodeReadme(EncodeReadme(text, TextEncoding::Utf8WithBom)).text, text);
    }

    // Exactly the 256 characters that Windows-1252 bytes decode to are held;
    // every other one is counted and written as "?", none mapped to a look-alike.
    void everyCharacterHeldOrCounted()
    {
        QString all;
        // Line ends left out: Open would turn them into CR LF.
        for (char32_t c = 0; c <= 0x10FFFF; c += (c < 0x10000 ? 1 : 0x1000)) {
            if ((c < 0xD800 || c > 0xDFFF) && c != '\r' && c != '\n')
                all += QChar::fromUcs4(c);
        }
        const qsizetype characters = 0x10000 - 0x800 - 2 + (0x110000 - 0x10000) / 0x1000;
        QCOMPARE(CountUnencodable(all, TextEncoding::Windows1252), characters - 254);

        const QByteArray bytes = EncodeReadme(all, TextEncoding::Windows1252);
        QCOMPARE(bytes.size(), characters);
        const QString back = DecodeReadme(bytes).text;
        qsizetype held = 0;
        for (qsizetype i = 0, j = 0; i < all.size(); ++i, ++j) {
            const bool pair = all[i].isHighSurrogate();
            if (!pair && back[j] == all[i] && bytes[j] != '?')
                ++held;
            else
                QCOMPARE(bytes[j], '?');
            i += pair;
        }
        QCOMPARE(held, qsizetype(253)); // and "?" itself
    }

    void save_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<QByteArray>("bytes");
        const auto w1252 = TextEncoding::Windows1252;
        QTest::newRow("empty text: CR LF only") << QString() << w1252 << Bytes("\r\n");
        QTest::newRow("text ending in CR LF gets no second one")
            << Text(u"a\r\n") << w1252 << Bytes("a\r\n");
        QTest::newRow("empty last line kept") << Text(u"a\r\n\r\n") << w1252 << Bytes("a\r\n\r\n");
        QTest::newRow("lone CR at the end is no line end")
            << Text(u"a\r") << w1252 << Bytes("a\r\r\n");
        QTest::newRow("lines and NUL unchanged")
            << Text(u"a\r\n\0\r\n\u00e9\u20ac"sv) << w1252 << Bytes("a\r\n\0\r\n\xe9\x80\r\n"sv);
        QTest::newRow("unencodable written as ?") << Text(u"\u0436!") << w1252 << Bytes("?!\r\n");
        QTest::newRow("UTF-8") << Text(u"\u0436") << TextEncoding::Utf8 << Bytes("\xd0\xb6\r\n");
        QTest::newRow("UTF-8 with BOM")
            << Text(u"\u0436") << TextEncoding::Utf8WithBom << Bytes("\xef\xbb\xbf\xd0\xb6\r\n");
        QTest::newRow("UTF-8 with BOM, empty text")
            << QString() << TextEncoding::Utf8WithBom << Bytes("\xef\xbb\xbf\r\n");
        QTest::newRow("UTF-16 LE: BOM, and CR LF as two characters")
            << Text(u"a\r\nb") << TextEncoding::Utf16LE << Wide("a\nb\n", 2, false);
        QTest::newRow("UTF-16 BE")
            << Text(u"a\r\n") << TextEncoding::Utf16BE << Wide("a\n", 2, true);
        QTest::newRow("UTF-32 LE") << Text(u"a") << TextEncoding::Utf32LE << Wide("a\n", 4, false);
        QTest::newRow("UTF-32 BE") << QString() << TextEncoding::Utf32BE << Wide("\n", 4, true);
    }
    void save()
    {
        QFETCH(QString, text);
        QFETCH(TextEncoding, encoding);
        QFETCH(QByteArray, bytes);
        // A name without extension stays as it is.
        const QString file = path("readme");
        const SaveResult saved = SaveReadme(file, text, encoding);
        QVERIFY2(saved.ok, qPrintable(saved.error));
        QCOMPARE(ReadAll(file), bytes);
        QCOMPARE(Entries(m_dir->path()), QStringList{"readme"});
    }

    void saveShorterOverLonger()
    {
        const QString file = path("r.txt");
        QVERIFY(WriteFileBytes(file, QByteArray(10000, 'x')));
        QVERIFY(SaveReadme(file, "ab", TextEncoding::Windows1252).ok);
        QCOMPARE(ReadAll(file), Bytes("ab\r\n"));
    }

    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("Windows-1252") << Bytes("## Title: caf\xe9\r\n#\r\nx");
        QTest::newRow("UTF-8") << Bytes("## \xd0\xbc\xd0\xbe\xd0\xb4\r\n#\r\n");
        QTest::newRow("UTF-8 with BOM") << Bytes("\xef\xbb\xbf## caf\xc3\xa9\r\n#");
        QTest::newRow("Unix line ends") << Bytes("a\n\nb\n");
        QTest::newRow("old Mac line ends") << Bytes("caf\xe9\r\rb\r");
        QTest::newRow("binary") << Bytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe"sv);
        QTest::newRow("ends with CR LF") << Bytes("a\r\n");
        QTest::newRow("ends with an empty line") << Bytes("a\r\n\r\n");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("NUL after a character, as UTF-16 would have it") << Bytes("a\0"sv);
    }
    // Open then Save gives the bytes back (line ends as CR LF, a missing final
    // one added); doing it again changes nothing.
    void roundTrip()
    {
        QFETCH(QByteArray, bytes);
        const QString file = path("r.txt");
        QVERIFY(WriteFileBytes(file, bytes));
        for (int round = 0; round < 2; ++round) {
            const OpenResult opened = OpenReadme(file);
            QVERIFY2(opened.ok, qPrintable(opened.error));
            QVERIFY(SaveReadme(file, opened.decoded.text, opened.decoded.encoding).ok);
            QCOMPARE(ReadAll(file), AsSaved(bytes));
        }
    }

    // UTF-16 and UTF-32 files come back in their own encoding and BOM, byte
    // for byte; each line end is one character there, not two bytes.
    void roundTripWide_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("saved");
        QTest::addColumn<QString>("encoding");
        constexpr std::string_view readme = "## Mod title: x\n#\n#---------[ 1. OPEN ]---\n";
        const QString text = Text(u"## Mod title: x\r\n#\r\n#---------[ 1. OPEN ]---\r\n");
        const auto row = [&](const char *name, const char *encoding, int width, bool big) {
            QTest::newRow(name) << Wide(readme, width, big) << text << Wide(readme, width, big)
                                << QString(encoding);
        };
        row("UTF-16 LE", "Utf16LE", 2, false);
        row("UTF-16 BE", "Utf16BE", 2, true);
        row("UTF-32 LE", "Utf32LE", 4, false);
        row("UTF-32 BE", "Utf32BE", 4, true);
        QTest::newRow("UTF-16 LE, no final line end, beyond Latin-1")
            << Bytes("\xff\xfe"
                     "a\0\r\0\n\0\x36\x04\x3d\xd8\x00\xde"sv)
            << Text(u"a\r\n\u0436\U0001F600")
            << Bytes("\xff\xfe"
                     "a\0\r\0\n\0\x36\x04\x3d\xd8\x00\xde\r\0\n\0"sv)
            << "Utf16LE";
    }
    void roundTripWide()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QByteArray, saved);
        QFETCH(QString, encoding);
        const QString file = path("r.txt");
        QVERIFY(WriteFileBytes(file, bytes));
        const OpenResult opened = OpenReadme(file);
        QVERIFY2(opened.ok, qPrintable(opened.error));
        QCOMPARE(opened.decoded.text, text);
        QCOMPARE(Name(opened.decoded.encoding), qPrintable(encoding));
        for (int round = 0; round < 2; ++round) {
            const OpenResult reopened = OpenReadme(file);
            QVERIFY(SaveReadme(file, reopened.decoded.text, reopened.decoded.encoding).ok);
            QCOMPARE(ReadAll(file).toHex(' '), saved.toHex(' '));
        }
    }

    void corpus_data()
    {
        QTest::addColumn<QString>("file");
        const QDir corpus(QStringLiteral(QUILLMARK_CORPUS_DIR));
        const QStringList names = corpus.entryList(QDir::Files, QDir::Name);
        if (names.isEmpty())
            QUILLMARK_REQUIRE_SHARED_DATA(QStringLiteral("corpus"));
        for (const QString &name : names)
            QTest::newRow(qPrintable(name)) << corpus.filePath(name);
    }
    void corpus()
    {
        QFETCH(QString, file);
        const QByteArray original = ReadAll(file);
        const OpenResult opened = OpenReadme(file);
        QVERIFY2(opened.ok, qPrintable(opened.error));

        bool ascii = true;
        for (const char c : original)
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        const bool utf8 = !ascii && QByteArrayView(original).isValidUtf8();
        QCOMPARE(Name(opened.decoded.encoding),
                 Name(utf8 ? TextEncoding::Utf8 : TextEncoding::Windows1252));

        // Open then Save through the document gives the bytes back, twice over.
        const QString copy = path("copy.txt");
        QVERIFY(WriteFileBytes(copy, original));
        for (int round = 0; round < 2; ++round) {
            Document document;
            const OpenResult again = Document::read(copy);
            QVERIFY(again.ok);
            document.take(copy, again);
            const Document::SaveOutcome saved =
                document.save(again.decoded.text, copy, Document::SaveOptions());
            QCOMPARE(int(saved.status), int(Document::SaveStatus::Saved));
            QCOMPARE(ReadAll(copy), original);
        }
    }

    // Save notices what another program did to the file since Open or the
    // last Save, and replaces it only when told to; a file given the same
    // bytes again is no change, and a new name is nobody else's file.
    void documentNoticesChangesOnDisk_data()
    {
        QTest::addColumn<QByteArray>("meanwhile"); // "<removed>": the file is removed
        QTest::addColumn<bool>("changed");
        QTest::newRow("other bytes, same size") << Bytes("0ld\n") << true;
        QTest::newRow("other size") << Bytes("older\n") << true;
        QTest::newRow("removed") << Bytes("<removed>") << true;
        QTest::newRow("the same bytes written again") << Bytes("old\n") << false;
    }
    void documentNoticesChangesOnDisk()
    {
        QFETCH(QByteArray, meanwhile);
        QFETCH(bool, changed);
        const QString file = path("r.txt");
        QVERIFY(WriteFileBytes(file, "old\n"));
        Document document;
        document.take(file, Document::read(file));
        QVERIFY(!document.changedOnDisk());
        // A later time on the disk's clock, whatever its resolution.
        QTest::qWait(20);
        if (meanwhile == "<removed>")
            QVERIFY(QFile::remove(file));
        else
            QVERIFY(WriteFileBytes(file, meanwhile));
        QCOMPARE(document.changedOnDisk(), changed);

        const Document::SaveOutcome first = document.save("mine\r\n", file, {});
        if (!changed) {
            QCOMPARE(int(first.status), int(Document::SaveStatus::Saved));
            QCOMPARE(ReadAll(file), Bytes("mine\n"));
            return;
        }
        QCOMPARE(int(first.status), int(Document::SaveStatus::ChangedOnDisk));
        QVERIFY2(first.error.startsWith("Cannot save \"" + file + "\": another program"),
                 qPrintable(first.error));
        QCOMPARE(Entries(m_dir->path()),
                 meanwhile == "<removed>" ? QStringList() : QStringList{"r.txt"});
        if (meanwhile != "<removed>")
            QCOMPARE(ReadAll(file), meanwhile);
        // Another name is saved to as asked; the document's own file is not
        // compared with what it was any more.
        QCOMPARE(int(document.save("mine\r\n", path("other.txt"), {}).status),
                 int(Document::SaveStatus::Saved));
        QVERIFY(WriteFileBytes(path("other.txt"), "theirs"));
        QCOMPARE(int(document.save("mine\r\n", file, {}).status), int(Document::SaveStatus::Saved));
        QCOMPARE(ReadAll(file), Bytes("mine\n"));
        // Told to overwrite, it does.
        Document again;
        again.take(file, Document::read(file));
        QTest::qWait(20);
        QVERIFY(WriteFileBytes(file, "theirs"));
        QCOMPARE(int(again.save("ours", file, {}).status),
                 int(Document::SaveStatus::ChangedOnDisk));
        Document::SaveOptions overwrite;
        overwrite.overwriteChanges = true;
        QCOMPARE(int(again.save("ours", file, overwrite).status), int(Document::SaveStatus::Saved));
        QCOMPARE(ReadAll(file), Bytes("ours"));
        QVERIFY(!again.changedOnDisk());
    }

    // A Windows-1252 document with characters it lacks is saved only as the
    // choice says; as UTF-8 it stays UTF-8 from then on.
    void documentUnencodableChoice()
    {
        const QString file = path("r.txt");
        const QString text = Text(u"\u0416 \u20ac\r\n");
        Document document;
        const Document::SaveOutcome refused = document.save(text, file, {});
        QCOMPARE(int(refused.status), int(Document::SaveStatus::Unencodable));
        QCOMPARE(refused.unencodable, qsizetype(1));
        QVERIFY(!QFile::exists(file));
        Document::SaveOptions marks;
        marks.unencodable = UnencodableChoice::WriteQuestionMarks;
        QCOMPARE(int(document.save(text, file, marks).status), int(Document::SaveStatus::Saved));
        QCOMPARE(ReadAll(file), Bytes("? \x80\r\n"));
        Document::SaveOptions utf8;
        utf8.unencodable = UnencodableChoice::SaveAsUtf8;
        QCOMPARE(int(document.save(text, file, utf8).status), int(Document::SaveStatus::Saved));
        QCOMPARE(ReadAll(file), Bytes("\xd0\x96 \xe2\x82\xac\r\n"));
        QCOMPARE(int(document.save(text, file, {}).status), int(Document::SaveStatus::Saved));
        QCOMPARE(document.unencodableCount(text), qsizetype(0));
    }

    // A save's temporary file is hidden and named for the program; one left by
    // a killed save (no longer locked) goes at the next save of that file, one
    // that a save in progress holds stays, and nobody else's file is touched.
    void staleTemporariesRemoved()
    {
        const QString file = path("r.txt");
        QVERIFY(WriteFileBytes(file, "old"));
        for (const char *name :
             {".r.txt.quillmark-abc123", ".r.txt.quillmark-LOCKED", ".r.txt.quillmark-toolong1",
              "r.txt.abc123", ".other.txt.quillmark-abc123"})
            QVERIFY(WriteFileBytes(path(name), "partial"));
        const int held =
            ::open(QFile::encodeName(path(".r.txt.quillmark-LOCKED")).constData(), O_RDONLY);
        QVERIFY(held >= 0);
        QCOMPARE(::flock(held, LOCK_EX), 0);
        QVERIFY(SaveReadme(file, "new", TextEncoding::Windows1252).ok);
        ::close(held);
        QCOMPARE(Entries(m_dir->path()),
                 (QStringList{".other.txt.quillmark-abc123", ".r.txt.quillmark-LOCKED",
                              ".r.txt.quillmark-toolong1", "r.txt", "r.txt.abc123"}));
        // The same for a save through a link: beside the file it leads to.
        QVERIFY(QDir().mkpath(path("sub")));
        QVERIFY(QFile::link(file, path("sub/link.txt")));
        RemoveStaleTemporaries(QFile::encodeName(path("sub/link.txt")));
        QVERIFY(!QFile::exists(path(".r.txt.quillmark-LOCKED")));
    }

    // The kernel's protected-links rule, kept by the writer itself: in a
    // sticky folder anyone may write to, a link is followed only when it
    // belongs to the one saving or to the folder's owner.
    void linksInStickyFolders_data()
    {
        QTest::addColumn<bool>("sticky");
        QTest::addColumn<int>("linkOwner"); // 0: root, who saves; else that user
        QTest::addColumn<int>("folderOwner");
        QTest::addColumn<bool>("followed");
        QTest::newRow("another user's link in a sticky folder") << true << 65534 << 0 << false;
        QTest::newRow("our own link in a sticky folder") << true << 0 << 0 << true;
        QTest::newRow("the folder owner's link") << true << 65534 << 65534 << true;
        QTest::newRow("another user's link in an ordinary folder") << false << 65534 << 0 << true;
    }
    void linksInStickyFolders()
    {
        QFETCH(bool, sticky);
        QFETCH(int, linkOwner);
        QFETCH(int, folderOwner);
        QFETCH(bool, followed);
        if (geteuid() != 0)
            QSKIP("Needs root, to make links that belong to another user.");
        QVERIFY(QDir().mkpath(path("private")) && QDir().mkpath(path("pub")));
        const QString victim = path("private/victim.txt");
        QVERIFY(WriteFileBytes(victim, "victim"));
        const QByteArray pub = QFile::encodeName(path("pub"));
        QCOMPARE(::chmod(pub.constData(), sticky ? 01777 : 0777), 0);
        QCOMPARE(::chown(pub.constData(), uid_t(folderOwner), gid_t(folderOwner)), 0);
        const QByteArray link = pub + "/readme.txt";
        QCOMPARE(::symlink(QFile::encodeName(victim).constData(), link.constData()), 0);
        QCOMPARE(::lchown(link.constData(), uid_t(linkOwner), gid_t(linkOwner)), 0);

        const SaveResult saved =
            SaveReadme(path("pub/readme.txt"), "new", TextEncoding::Windows1252);
        QCOMPARE(saved.ok, followed);
        QCOMPARE(ReadAll(victim), followed ? Bytes("new\r\n") : Bytes("victim"));
        QVERIFY(QFileInfo(path("pub/readme.txt")).isSymLink());
        if (!followed)
            QVERIFY2(saved.error.contains("\"" + path("pub/readme.txt") + "\" is a link"),
                     qPrintable(saved.error));
        QCOMPARE(Entries(path("private")), QStringList{"victim.txt"});
        QCOMPARE(Entries(path("pub")), QStringList{"readme.txt"});
    }

    void saveErrors_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing folder") << "missing/r.txt"
                                        << "The folder does not exist (any more).";
        QTest::newRow("target is a folder") << "folder"
                                            << "It is a folder, not a file.";
        QTest::newRow("a file where a folder should be") << "folder/old.txt/r.txt"
                                                         << "A part of the path is not a folder.";
        QTest::newRow("no file name") << ""
                                      << "No file name was given.";
    }
    void saveErrors()
    {
        QFETCH(QString, target);
        QFETCH(QString, reason);
        QVERIFY(QDir(m_dir->path()).mkdir("folder"));
        QVERIFY(WriteFileBytes(path("folder/old.txt"), "old"));
        const QString file = target.isEmpty() ? QString() : path(target);

        const SaveResult failed = SaveReadme(file, "new", TextEncoding::Windows1252);
        QVERIFY(!failed.ok);
        QVERIFY2(failed.error.contains(QDir::toNativeSeparators(file)), qPrintable(failed.error));
        QCOMPARE(failed.reason, reason);
        QCOMPARE(Entries(m_dir->path()), QStringList{"folder"});
        QCOMPARE(Entries(path("folder")), QStringList{"old.txt"});
        QCOMPARE(ReadAll(path("folder/old.txt")), Bytes("old"));

        QVERIFY(SaveReadme(path("ok.txt"), "new", TextEncoding::Windows1252).ok);
        QCOMPARE(ReadAll(path("ok.txt")), Bytes("new\r\n"));
    }

    // A path typed by mistake must not turn a device or a pipe into a file
    // (the program may run as root); nor may a link that leads to one, or nowhere.
    void saveRefusesNonRegularTarget_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        const QString notOrdinary = "not an ordinary file";
        QTest::newRow("FIFO") << "fifo" << notOrdinary;
        QTest::newRow("character device") << "device" << notOrdinary;
        QTest::newRow("link to a FIFO") << "link to fifo" << notOrdinary;
        QTest::newRow("link to nothing") << "dangling link"
                                         << "link to a file that does not exist";
    }
    void saveRefusesNonRegularTarget()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString node = path("node");
        const QByteArray native = QFile::encodeName(node);
        if (kind == "device") {
            // The same device as /dev/null.
            if (mknod(native.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                QSKIP("Cannot make a device node here (not root).");
        } else if (kind != "dangling link") {
            QCOMPARE(mkfifo(native.constData(), 0600), 0);
        }
        QString target = node;
        if (kind.contains("link")) {
            target = path("link.txt");
            QVERIFY(QFile::link(node, target));
        }
        struct stat before = {};
        QCOMPARE(::lstat(native.constData(), &before), kind == "dangling link" ? -1 : 0);

        const SaveResult failed = SaveReadme(target, "new", TextEncoding::Windows1252);
        QVERIFY(!failed.ok);
        QVERIFY2(failed.error.contains(QDir::toNativeSeparators(target)), qPrintable(failed.error));
        QVERIFY2(failed.reason.contains(reason), qPrintable(failed.reason));
        struct stat after = {};
        if (kind == "dangling link") {
            QVERIFY(!QFileInfo::exists(node));
        } else {
            QCOMPARE(::lstat(native.constData(), &after), 0);
            QCOMPARE(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
            QCOMPARE(after.st_ino, before.st_ino);
        }
        QCOMPARE(Entries(m_dir->path()).size(), kind == "link to fifo" ? 2 : 1);
    }

    void saveOverReadOnlyFile()
    {
        const QString file = path("r.txt");
        QVERIFY(WriteFileBytes(file, "old"));
        QVERIFY(
            QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        // The folder is writable by anyone so that only the file's own mode stops the save.
        QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::Permissions(0x7777)));
        const int result = AsOrdinaryUser([&] {
            if (SaveReadme(file, "new", TextEncoding::Windows1252).ok)
                return 1;
            return SaveReadme(path("other.txt"), "new", TextEncoding::Windows1252).ok ? 0 : 2;
        });
        if (result == kCannotDropRoot)
            QSKIP("Cannot give up root to test permissions.");
        QCOMPARE(result, 0);
        QCOMPARE(ReadAll(file), Bytes("old"));
        QCOMPARE(ReadAll(path("other.txt")), Bytes("new\r\n"));
        QCOMPARE(Entries(m_dir->path()), (QStringList{"other.txt", "r.txt"}));
    }

    // In a folder where no file can be created, the save fails even over a
    // writable file (it would otherwise be rewritten in place, not atomically)
    // and the old file stays whole. The child can reach and write the file.
    void saveIntoReadOnlyFolder()
    {
        QVERIFY(QDir(m_dir->path()).mkdir("locked"));
        const QString file = path("locked/r.txt");
        QVERIFY(WriteFileBytes(file, "old"));
        QVERIFY(QFile::setPermissions(file, QFileDevice::Permissions(0x6666)));
        QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::Permissions(0x7755)));
        QVERIFY(QFile::setPermissions(path("locked"), QFileDevice::Permissions(0x5555)));
        const int result = AsOrdinaryUser([&] {
            const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_APPEND);
            if (fd < 0)
                return 3;
            ::close(fd);
            const SaveResult saved = SaveReadme(file, "new", TextEncoding::Windows1252);
            if (saved.ok)
                return 1;
            return saved.reason.contains("permission") ? 0 : 2;
        });
        QFile::setPermissions(path("locked"), QFileDevice::Permissions(0x7777));
        if (result == kCannotDropRoot)
            QSKIP("Cannot give up root to test permissions.");
        QCOMPARE(result, 0);
        QCOMPARE(ReadAll(file), Bytes("old"));
        QCOMPARE(Entries(path("locked")), QStringList{"r.txt"});
    }

    // A save that does not fit fails, whatever its size, and leaves the old
    // file byte for byte; one that fits is written whole. The file size limit
    // stands in for a full disk: past it the system refuses a write as it does
    // past the end of free space, and it reaches below Qt's 16 KB write buffer.
    // SIGXFSZ keeps its default action, which would end the child.
    void saveAtFileSizeLimit_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("fits");
        QTest::newRow("1 KB, limit 512 bytes") << 1024 << 512 << false;
        QTest::newRow("5 KB, limit 4 KB") << 5 * 1024 << 4096 << false;
        QTest::newRow("16 KB, limit 4 KB") << 16 * 1024 << 4096 << false;
        QTest::newRow("16 KB, limit one byte short") << 16 * 1024 << 16 * 1024 - 1 << false;
        QTest::newRow("1 KB, limit 1 MB") << 1024 << 1024 * 1024 << true;
        QTest::newRow("5 KB, limit 1 MB") << 5 * 1024 << 1024 * 1024 << true;
        QTest::newRow("16 KB, limit 1 MB") << 16 * 1024 << 1024 * 1024 << true;
        QTest::newRow("16 KB, limit exactly 16 KB") << 16 * 1024 << 16 * 1024 << true;
    }
    void saveAtFileSizeLimit()
    {
        QFETCH(int, size);
        QFETCH(int, limit);
        QFETCH(bool, fits);
        const QString file = path("r.txt");
        QByteArray old;
        for (int i = 0; old.size() < 32 * 1024; ++i)
            old += "old line " + QByteArray::number(i) + "\r\n";
        QVERIFY(WriteFileBytes(file, old));
        const QString text(size - 2, u'n');

        const int status = StatusInChild([&] {
            const rlimit small = {rlim_t(limit), rlim_t(limit)};
            if (setrlimit(RLIMIT_FSIZE, &small) != 0)
                return 3;
            const SaveResult saved = SaveReadme(file, text, TextEncoding::Windows1252);
            if (saved.ok)
                return 1;
            return saved.reason == "The file would be larger than this system allows." ? 0 : 2;
        });
        QVERIFY2(WIFEXITED(status), "the save ended the program");
        QCOMPARE(WEXITSTATUS(status), fits ? 1 : 0);
        QCOMPARE(ReadAll(file), fits ? text.toLatin1() + "\r\n" : old);
        QCOMPARE(Entries(m_dir->path()), QStringList{"r.txt"});
    }

    // The same on a disk that is really full: a small memory file system,
    // mounted in a child of its own (a mount namespace of its own, so that
    // nothing stays mounted whatever happens), filled up to what is left free.
    void saveOnFullDisk_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("freeBytes");
        QTest::newRow("1 KB, nothing free") << 1024 << 0;
        QTest::newRow("5 KB, 4 KB free") << 5 * 1024 << 4096;
        QTest::newRow("16 KB, 12 KB free") << 16 * 1024 << 12 * 1024;
        QTest::newRow("16 KB, 20 KB free") << 16 * 1024 << 20 * 1024;
    }
    void saveOnFullDisk()
    {
        QFETCH(int, size);
        QFETCH(int, freeBytes);
        const bool fits = size <= freeBytes;
        const QByteArray disk = QFile::encodeName(path("disk"));
        QVERIFY(QDir(m_dir->path()).mkdir("disk"));
        const QString file = path("disk/r.txt");
        QByteArray old;
        for (int i = 0; old.size() < 8 * 1024; ++i)
            old += "old line " + QByteArray::number(i) + "\r\n";
        const QString text(size - 2, u'n');

        enum { Passed, CannotMount = 77, Failed = 1 };
        const int status = StatusInChild([&]() -> int {
            if (unshare(CLONE_NEWNS) != 0 ||
                mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("tmpfs", disk.constData(), "tmpfs", 0, "size=64k") != 0)
                return CannotMount;
            if (!WriteFileBytes(file, old))
                return Failed;
            // Fill the disk, then give back what should stay free.
            const QByteArray filler = disk + "/filler";
            const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT, 0600);
            const QByteArray block(4096, 'f');
            qint64 filled = 0;
            while (::write(fd, block.constData(), size_t(block.size())) == block.size())
                filled += block.size();
            if (ftruncate(fd, filled - freeBytes) != 0)
                return Failed;
            ::close(fd);

            const SaveResult saved = SaveReadme(file, text, TextEncoding::Windows1252);
            if (saved.ok != fits)
                return Failed + 1;
            if (!fits && saved.reason != "The disk is full.")
                return Failed + 2;
            if (ReadAll(file) != (fits ? text.toLatin1() + "\r\n" : old))
                return Failed + 3;
            const QList<QByteArray> left = NativeEntries(disk);
            return left == QList<QByteArray>{"filler", "r.txt"} ? int(Passed) : Failed + 4;
        });
        QVERIFY2(WIFEXITED(status), "the save ended the program");
        if (WEXITSTATUS(status) == CannotMount)
            QSKIP("Cannot mount a small file system here (needs root).");
        QCOMPARE(WEXITSTATUS(status), int(Passed));
    }

    // Root may save a file of another user's: it stays theirs, with its
    // permission bits; set-user-ID and set-group-ID are not carried over.
    void saveKeepsOwnerDropsSetId()
    {
        if (geteuid() != 0)
            QSKIP("Only root can save a file that belongs to someone else.");
        const QString file = path("r.txt");
        const QByteArray native = QFile::encodeName(file);
        QVERIFY(WriteFileBytes(file, "old"));
        QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
        QCOMPARE(::chmod(native.constData(), 06754), 0);
        QVERIFY(SaveReadme(file, "new", TextEncoding::Windows1252).ok);
        struct stat info = {};
        QCOMPARE(::stat(native.constData(), &info), 0);
        QCOMPARE(info.st_uid, uid_t(65534));
        QCOMPARE(info.st_gid, gid_t(65534));
        QCOMPARE(info.st_mode & 07777, mode_t(0754));
        QCOMPARE(ReadAll(file), Bytes("new\r\n"));
    }

    void nativePaths_data()
    {
        QTest::addColumn<QByteArray>("native");
        QTest::newRow("ASCII") << Bytes("/tmp/r.txt");
        QTest::newRow("UTF-8") << Bytes("caf\xc3\xa9 \xf0\x9f\x98\x80.txt");
        QTest::newRow("Latin-1") << Bytes("caf\xe9.txt");
        QTest::newRow("UTF-8 and Latin-1") << Bytes("\xc3\xa9\xe9");
        QTest::newRow("sequence cut off") << Bytes("a\xc3");
        QTest::newRow("overlong") << Bytes("\xc0\xaf");
        QTest::newRow("encoded surrogate") << Bytes("\xed\xb2\x80");
        QByteArray high;
        for (int b = 0x80; b < 0x100; ++b)
            high += char(b);
        QTest::newRow("every high byte") << high;
    }
    // Every name the system can hold survives the round trip through QString;
    // a UTF-8 name is its ordinary text.
    void nativePaths()
    {
        QFETCH(QByteArray, native);
        const QString path = PathFromNative(native);
        QCOMPARE(NativePath(path).toHex(' '), native.toHex(' '));
        if (QByteArrayView(native).isValidUtf8())
            QCOMPARE(path, QString::fromUtf8(native));
        else
            QVERIFY(path != QString::fromUtf8(native));
    }

    // A name in Latin-1 (as old zip tools leave them) opens and saves.
    void latin1FileName()
    {
        const QByteArray folder = QFile::encodeName(m_dir->path());
        const QByteArray name = folder + "/caf\xe9.txt";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "old\n", 4), 4);
        ::close(fd);

        const OpenResult opened = OpenReadme(PathFromNative(name));
        QVERIFY2(opened.ok, qPrintable(opened.error));
        QCOMPARE(opened.decoded.text, Text(u"old\r\n"));
        QVERIFY(SaveReadme(PathFromNative(name), "new", TextEncoding::Windows1252).ok);
        const QByteArray other = folder + "/na\xefve";
        QVERIFY(SaveReadme(PathFromNative(other), "other", TextEncoding::Windows1252).ok);

        QCOMPARE(NativeEntries(folder), (QList<QByteArray>{"caf\xe9.txt", "na\xefve"}));
        QCOMPARE(OpenReadme(PathFromNative(name)).decoded.text, Text(u"new\r\n"));
        QCOMPARE(OpenReadme(PathFromNative(other)).decoded.text, Text(u"other\r\n"));
    }

    // The longest name the system allows still saves: the file written
    // beside it first has a name of its own that fits.
    void saveUnderLongestName()
    {
        const QString file = path(QString(255, u'n'));
        QVERIFY(WriteFileBytes(file, "old"));
        const SaveResult saved = SaveReadme(file, "new", TextEncoding::Windows1252);
        QVERIFY2(saved.ok, qPrintable(saved.error));
        QCOMPARE(ReadAll(file), Bytes("new\r\n"));
        QCOMPARE(Entries(m_dir->path()).size(), 1);
    }

    // In a sticky folder anyone may write to (such as /tmp), a file of
    // someone else's that anyone may write cannot be replaced: the new file
    // cannot take its place. The save must fail, not report success, and
    // leave the file and nothing else.
    void saveOverOthersFileInStickyFolder()
    {
        if (geteuid() != 0)
            QSKIP("Needs root, to save as another user than the file's owner.");
        const QString file = path("r.txt");
        QVERIFY(WriteFileBytes(file, "old"));
        QVERIFY(QFile::setPermissions(file, QFileDevice::Permissions(0x6666)));
        QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 01777), 0);
        const int result = AsOrdinaryUser([&] {
            const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_APPEND);
            if (fd < 0)
                return 3;
            ::close(fd);
            const SaveResult saved = SaveReadme(file, "new", TextEncoding::Windows1252);
            if (saved.ok)
                return 1;
            return saved.reason.contains("permission") ? 0 : 2;
        });
        if (result == kCannotDropRoot)
            QSKIP("Cannot give up root to test permissions.");
        QCOMPARE(result, 0);
        QCOMPARE(ReadAll(file), Bytes("old"));
        QCOMPARE(Entries(m_dir->path()), QStringList{"r.txt"});
    }

    void saveThroughSymbolicLink()
    {
        QVERIFY(WriteFileBytes(path("target.txt"), "old"));
        QVERIFY(QFile::link(path("target.txt"), path("link.txt")));
        QVERIFY(SaveReadme(path("link.txt"), "new", TextEncoding::Windows1252).ok);
        QVERIFY(QFileInfo(path("link.txt")).isSymLink());
        QCOMPARE(QFileInfo(path("link.txt")).symLinkTarget(), path("target.txt"));
        QCOMPARE(ReadAll(path("target.txt")), Bytes("new\r\n"));
    }

    void savePermissionsKept()
    {
        const QString file = path("r.txt");
        QVERIFY(WriteFileBytes(file, "old"));
        const auto mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup;
        QVERIFY(QFile::setPermissions(file, mode));
        QVERIFY(SaveReadme(file, "new", TextEncoding::Windows1252).ok);
        QCOMPARE(ReadAll(file), Bytes("new\r\n"));
        QCOMPARE(QFile::permissions(file) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 mode);
    }

    // A save that dies half-way, by a write error or by being killed, must
    // leave the old file as it was.
    void interruptedSaveKeepsOldFile_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("write fails at the file size limit") << false;
        QTest::newRow("killed in the middle of writing") << true;
    }
    void interruptedSaveKeepsOldFile()
    {
        QFETCH(bool, killed);
        constexpr rlim_t limit = 64 * 1024;
        const QString file = path("r.txt");
        QByteArray old;
        for (int i = 0; old.size() < 32 * 1024; ++i)
            old += "old line " + QByteArray::number(i) + "\r\n";
        QVERIFY(WriteFileBytes(file, old));
        const QString big = QString(1024 * 1024, u'n');

        const int status = StatusInChild([&] {
            const rlimit small = {limit, limit};
            if (setrlimit(RLIMIT_FSIZE, &small) != 0)
                return 3;
            if (killed) {
                // Going over the limit raises SIGXFSZ in the middle of the write.
                signal(SIGXFSZ, [](int) { raise(SIGKILL); });
            } else {
                signal(SIGXFSZ, SIG_IGN);
            }
            const SaveResult saved = SaveReadme(file, big, TextEncoding::Windows1252);
            return saved.ok ? 1 : saved.error.isEmpty() ? 2 : 0;
        });

        QCOMPARE(ReadAll(file), old);
        if (killed) {
            // Only a write past the limit raises the signal that kills it.
            QVERIFY(WIFSIGNALED(status));
            QCOMPARE(WTERMSIG(status), SIGKILL);
            // What it left is recognisably ours, and the next save removes it.
            const QStringList left = Entries(m_dir->path());
            QCOMPARE(left.size(), 2);
            QVERIFY2(left[0].startsWith(".r.txt.quillmark-"), qPrintable(left[0]));
            QVERIFY(SaveReadme(file, "next", TextEncoding::Windows1252).ok);
            QCOMPARE(Entries(m_dir->path()), QStringList{"r.txt"});
            return;
        } else {
            QVERIFY(WIFEXITED(status));
            QCOMPARE(WEXITSTATUS(status), 0);
            QCOMPARE(Entries(m_dir->path()), QStringList{"r.txt"});
        }
    }

    void openErrors_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("words");
        QTest::newRow("missing") << "missing"
                                 << "no such file";
        QTest::newRow("folder") << "folder"
                                << "folder";
        QTest::newRow("device") << "device"
                                << "not an ordinary file";
        QTest::newRow("pipe") << "pipe"
                              << "not an ordinary file";
        QTest::newRow("read error") << "read error"
                                    << "error occurred while reading";
        QTest::newRow("too large") << "too large"
                                   << "larger than 64 MB";
        QTest::newRow("too many lines") << "too many lines"
                                        << "more than 4,000,000 lines";
        // Counted in the bytes before decoding, as the decoded text has them.
        QTest::newRow("too many CR LF lines") << "too many CR LF lines"
                                              << "more than 4,000,000 lines";
        QTest::newRow("too many lone CRs") << "too many lone CRs"
                                           << "more than 4,000,000 lines";
        // NUL bytes: only the decoder finds the line ends.
        QTest::newRow("too many UTF-16 lines") << "too many UTF-16 lines"
                                               << "more than 4,000,000 lines";
        QTest::newRow("UTF-16 without BOM") << "UTF-16 without BOM"
                                            << "UTF-16 or UTF-32 text";
        // Files of more bytes than the most lines: refused from their pages.
        QTest::newRow("large UTF-16 without BOM") << "large UTF-16 without BOM"
                                                  << "UTF-16 or UTF-32 text";
        QTest::newRow("too many lines after a NUL") << "too many lines after a NUL"
                                                    << "more than 4,000,000 lines";
    }
    void openErrors()
    {
        QFETCH(QString, kind);
        QFETCH(QString, words);
        QString file = path("r.txt");
        if (kind == "folder") {
            QVERIFY(QDir(m_dir->path()).mkdir("r.txt"));
        } else if (kind == "device") {
            file = "/dev/zero";
        } else if (kind == "pipe") {
            QCOMPARE(mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        } else if (kind == "read error") {
            // A regular file of size 0 whose reading at offset 0 fails.
            file = "/proc/self/mem";
        } else if (kind == "too large") {
            QFile sparse(file);
            QVERIFY(sparse.open(QIODevice::WriteOnly));
            QVERIFY(sparse.resize(kMaxOpenBytes + 1));
        } else if (kind == "too many lines") {
            QVERIFY(WriteFileBytes(file, QByteArray(kMaxOpenLines + 1, '\n')));
        } else if (kind == "too many CR LF lines") {
            QVERIFY(WriteFileBytes(file, QByteArray("\r\n").repeated(kMaxOpenLines) + "x\r"));
        } else if (kind == "too many lone CRs") {
            QVERIFY(WriteFileBytes(file, QByteArray(kMaxOpenLines + 1, '\r')));
        } else if (kind == "too many UTF-16 lines") {
            QVERIFY(WriteFileBytes(file, Bytes("\xff\xfe"sv) +
                                             Bytes("\n\0"sv).repeated(kMaxOpenLines + 1)));
        } else if (kind == "UTF-16 without BOM") {
            QVERIFY(WriteFileBytes(file, Bytes("#\0#\0\r\0\n\0"sv)));
        } else if (kind == "large UTF-16 without BOM") {
            QVERIFY(WriteFileBytes(file, Bytes("#\0#\0\r\0\n\0"sv).repeated(kMaxOpenLines / 4)));
        } else if (kind == "too many lines after a NUL") {
            QVERIFY(WriteFileBytes(file, '\0' + QByteArray(kMaxOpenLines + 1, '\n')));
        }
        if (kind != "missing" && !QFileInfo::exists(file))
            QSKIP("No such file here.");

        const OpenResult opened = OpenReadme(file);
        QVERIFY(!opened.ok);
        QVERIFY2(opened.error.contains(QDir::toNativeSeparators(file)), qPrintable(opened.error));
        QVERIFY2(opened.error.contains(words), qPrintable(opened.error));
        QVERIFY2(opened.reason.contains(words, Qt::CaseInsensitive) &&
                     !opened.reason.contains(file),
                 qPrintable(opened.reason));
        QVERIFY(opened.decoded.text.isEmpty());
    }

    void openUnreadable()
    {
        const QString file = path("r.txt");
        QVERIFY(WriteFileBytes(file, "secret"));
        QVERIFY(QFile::setPermissions(file, {}));
        QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::Permissions(0x7755)));
        const int result = AsOrdinaryUser([&] {
            const OpenResult opened = OpenReadme(file);
            if (opened.ok)
                return 1;
            return opened.error.contains("permission") && opened.error.contains(file) ? 0 : 2;
        });
        if (result == kCannotDropRoot)
            QSKIP("Cannot give up root to test permissions.");
        QCOMPARE(result, 0);
    }

    void openAccepts_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("sparseSize");
        QTest::addColumn<qsizetype>("textSize");
        QTest::newRow("empty file") << QByteArray() << qint64(0) << qsizetype(0);
        QTest::newRow("exactly the most lines, as wc -l counts them")
            << QByteArray("x\n").repeated(kMaxOpenLines) << qint64(0) << 3 * kMaxOpenLines;
        QTest::newRow("exactly the most lines in CR LF and lone CRs")
            << QByteArray("x\r\n\r").repeated(kMaxOpenLines / 2) << qint64(0)
            << 5 * kMaxOpenLines / 2;
        QTest::newRow("the most lines and a last one without line end")
            << QByteArray(kMaxOpenLines, '\n') + 'x' << qint64(0) << 2 * kMaxOpenLines + 1;
        QTest::newRow("paragraph separators are characters, not line ends")
            << Bytes("\xe2\x80\xa9").repeated(2 * kMaxOpenLines) << qint64(0) << 2 * kMaxOpenLines;
        QTest::newRow("exactly the largest size")
            << QByteArray() << kMaxOpenBytes << qsizetype(kMaxOpenBytes);
    }
    void openAccepts()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, sparseSize);
        QFETCH(qsizetype, textSize);
        const QString file = path("r.txt");
        QVERIFY(WriteFileBytes(file, bytes));
        if (sparseSize > 0)
            QVERIFY(QFile::resize(file, sparseSize));
        const OpenResult opened = OpenReadme(file);
        QVERIFY2(opened.ok, qPrintable(opened.error));
        QVERIFY(opened.error.isEmpty());
        QCOMPARE(opened.decoded.text.size(), textSize);
        QCOMPARE(Name(opened.decoded.encoding),
                 Name(bytes.startsWith("\xe2") ? TextEncoding::Utf8 : TextEncoding::Windows1252));
    }
    // The count from the bytes is the count the decoded text has: random runs
    // of CR, LF, NUL and other bytes, long enough to cross every block the
    // count works in, with each size's last bytes left to the end of the loop.
    void rawLineEndsAgreeWithTheText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QRandomGenerator random(28);
        for (const QByteArray &alphabet : {Bytes("\r\nx"sv), Bytes("\r\nxxxxxxx\0"sv)}) {
            for (const qsizetype size :
                 {0, 1, 2, 15, 16, 17, 31, 32, 33, 100, 8160, 8161, 8193, 70000}) {
                QByteArray bytes(size, 'x');
                for (char &c : bytes)
                    c = alphabet[random.bounded(int(alphabet.size()))];
                QTest::addRow("%lld bytes of %d letters", qlonglong(size), int(alphabet.size()))
                    << bytes;
            }
        }
        // A CR LF split across two of the blocks, and a lone CR at the very end.
        QTest::newRow("CR LF across a block")
            << QByteArray(8159, 'x') + "\r\n" + QByteArray(99, 'x');
        QTest::newRow("CR last") << QByteArray(8160, '\n') + '\r';
    }
    void rawLineEndsAgreeWithTheText()
    {
        QFETCH(QByteArray, bytes);
        const RawLineEnds ends = CountRawLineEnds(bytes, bytes.size());
        QCOMPARE(ends.count, CountLineEnds(QString::fromLatin1(bytes)).total());
        QCOMPARE(ends.nul, bytes.contains('\0'));
    }

    // Past the limit the count stops, but a NUL after it is still found.
    void rawLineEndsPastTheLimit()
    {
        const QByteArray bytes = QByteArray(100000, '\n') + '\0';
        const RawLineEnds ends = CountRawLineEnds(bytes, 10);
        QVERIFY2(ends.count > 10 && ends.count <= 100000, qPrintable(QString::number(ends.count)));
        QVERIFY(ends.nul);
    }

    // How the decoder will read bytes, told before decoding them.
    void lookBeforeDecoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("look"); // "bytewise", "decoded" or the problem's words
        const QByteArray wide = Bytes("#\0#\0\r\0\n\0"sv).repeated(100);
        QTest::newRow("ASCII") << QByteArray("a\r\nb\n") << "bytewise";
        QTest::newRow("NULs here and there")
            << QByteArray("a\r\nb\n").repeated(50) + Bytes("\0\0"sv) << "bytewise";
        QTest::newRow("UTF-16 without BOM") << wide << "UTF-16 or UTF-32 text";
        // The decoder takes bytes after a UTF-8 BOM as UTF-8 or Windows-1252.
        QTest::newRow("UTF-8 BOM, then NULs") << Bytes("\xef\xbb\xbf"sv) + wide << "bytewise";
        // A UTF-16 text need not hold a NUL: U+0A41 is the bytes 41 0A.
        QTest::newRow("UTF-16 LE BOM")
            << Bytes("\xff\xfe"sv) + QByteArray("A\n").repeated(9) << "decoded";
        QTest::newRow("UTF-16 BE BOM")
            << Bytes("\xfe\xff"sv) + QByteArray("\nA").repeated(9) << "decoded";
        QTest::newRow("UTF-32 LE BOM") << Bytes("\xff\xfe\0\0"sv) + wide << "decoded";
        QTest::newRow("UTF-32 BE BOM") << Bytes("\0\0\xfe\xff"sv) + wide << "decoded";
    }
    void lookBeforeDecoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, look);
        const BeforeDecoding before = LookBeforeDecoding(bytes);
        if (look == "bytewise" || look == "decoded") {
            QVERIFY2(before.problem.isEmpty(), qPrintable(before.problem));
            QCOMPARE(before.bytewise, look == "bytewise");
        } else {
            QVERIFY2(before.problem.contains(look), qPrintable(before.problem));
            QCOMPARE(DecodeText(bytes).problem, before.problem);
        }
    }

    // Text without a BOM looks like UTF-16 by its units as Save writes them back
    // (every line end CR LF): checked against that copy itself, on random
    // bytes with fewer and more NULs, across the blocks the look works in.
    void looksLikeUtf16ByItsSavedUnits_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("looks");
        const auto asSaved = [](const QByteArray &bytes) {
            const QByteArray saved = ToCrLf(bytes);
            qsizetype little = 0;
            qsizetype big = 0;
            for (qsizetype i = 0; i + 1 < saved.size(); i += 2) {
                little += saved[i] != '\0' && saved[i + 1] == '\0';
                big += saved[i] == '\0' && saved[i + 1] != '\0';
            }
            const qsizetype patterned = std::max(little, big);
            return saved.size() % 2 == 0 && patterned >= 2 && 4 * patterned >= saved.size() / 2;
        };
        // UTF-16 LE units among line ends, lone bytes and units the other way
        // round, more and fewer of them, so that the share falls either side.
        QRandomGenerator random(16);
        const QByteArray pieces[] = {Bytes("\0a"sv),  Bytes("\r"sv), Bytes("\n"sv),
                                     Bytes("\r\n"sv), Bytes("x"sv),  Bytes("\0"sv)};
        for (const int unitsIn10 : {4, 6, 8}) {
            for (const qsizetype size : {65, 129, 1000, 4097}) {
                for (int round = 0; round < 4; ++round) {
                    QByteArray bytes;
                    while (bytes.size() < size) {
                        bytes += random.bounded(10) < unitsIn10
                                     ? Bytes("a\0"sv)
                                     : pieces[random.bounded(int(std::size(pieces)))];
                    }
                    QTest::addRow("%lld bytes, %d in 10 units, %d", qlonglong(size), unitsIn10,
                                  round)
                        << bytes << asSaved(bytes);
                }
            }
        }
        // Exactly at the share, with a CR LF across the first two blocks: taken
        // as two lone line ends, it would make the copy two bytes longer.
        const QByteArray atTheShare =
            QByteArray(63, 'x') + "\r\nx" + Bytes("a\0"sv).repeated(20) + QByteArray(54, 'x');
        // Exactly at the share too, with units after a lone LF (the copy has
        // them one place later) and one across the first two blocks, in both
        // byte orders; a unit fewer, and they would not look like UTF-16.
        const QByteArray lfThenLittle =
            "\n" + QByteArray(62, 'x') + Bytes("a\0"sv).repeated(20) + QByteArray(56, '\0');
        const QByteArray lfThenBig =
            "\n" + QByteArray(62, 'x') + Bytes("\0a"sv).repeated(20) + QByteArray(56, 'x');
        const std::pair<const char *, QByteArray> atTheShareRows[] = {
            {"at the share, CR LF across blocks", atTheShare},
            {"at the share, LE after a lone LF", lfThenLittle},
            {"at the share, BE after a lone LF", lfThenBig}};
        for (const auto &[name, row] : atTheShareRows) {
            QVERIFY(asSaved(row));
            QTest::newRow(name) << row << true;
        }
    }
    void looksLikeUtf16ByItsSavedUnits()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, looks);
        QCOMPARE(!LookBeforeDecoding(bytes).problem.isEmpty(), looks);
    }

    // A UTF-16 file whose code units hold more 0x0A bytes than the most lines,
    // all on one line, is no file of too many lines.
    void openUtf16OfManyLineFeedBytes()
    {
        const QString file = path("r.txt");
        QVERIFY(WriteFileBytes(file, Bytes("\xff\xfe"sv) +
                                         QByteArray("A\n").repeated(kMaxOpenLines + 1)));
        const OpenResult opened = OpenReadme(file);
        QVERIFY2(opened.ok, qPrintable(opened.error));
        QCOMPARE(Name(opened.decoded.encoding), "Utf16LE");
        QCOMPARE(opened.decoded.lineEnds.total(), 0);
    }
};

QTEST_APPLESS_MAIN(TestFiles)
#include "tst_files.moc"
