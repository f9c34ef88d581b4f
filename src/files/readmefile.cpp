#include "files/readmefile.h"

#include "files/atomicwrite.h"
#include "files/nativepath.h"
#include "files/rawlineends.h"
#include "files/systemreason.h"

#include <QDir>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmark {

namespace {

QString Quoted(const QString &path)
{
    return u'"' + QDir::toNativeSeparators(path) + u'"';
}

OpenResult OpenFailed(const QString &path, const QString &why)
{
    OpenResult result;
    result.error = QStringLiteral("Cannot open %1: %2.").arg(Quoted(path), why);
    result.reason = AsSentence(why);
    return result;
}

OpenResult TooLarge(const QString &path)
{
    return OpenFailed(path, QStringLiteral("it is larger than %1 MB, more than the editor can hold")
                                .arg(kMaxOpenBytes / (1024ll * 1024)));
}

OpenResult NotRegular(const QString &path)
{
    return OpenFailed(path, QStringLiteral("it is not an ordinary file (it may be a device or a "
                                           "pipe)"));
}

QString ReadReason(int error)
{
    switch (error) {
    case ENOENT:
        return QStringLiteral("there is no such file");
    case EACCES:
    case EPERM:
        return QStringLiteral("you do not have permission to read it");
    default:
        return SystemReason(error);
    }
}

QString TooManyLinesReason()
{
    return QStringLiteral("it has more than %1 lines, more than the editor can hold")
        .arg(QLocale(QLocale::English).toString(kMaxOpenLines));
}

OpenResult TooManyLines(const QString &path)
{
    return OpenFailed(path, TooManyLinesReason());
}

// Why the file is refused from its bytes before they are decoded, when it can
// be told then: the decoder's refusal of text that looks like UTF-16 without a
// byte-order mark, or too many lines in bytes it reads byte for byte. One pass
// over the bytes, and a second only when they hold a NUL.
std::optional<QString> RefusalBeforeDecoding(QByteArrayView bytes)
{
    const RawLineEnds ends = CountRawLineEnds(bytes, kMaxOpenLines);
    const BeforeDecoding look = LookBeforeDecoding(bytes, ends.nul);
    if (!look.problem.isEmpty())
        return look.problem;
    if (look.bytewise && ends.count > kMaxOpenLines)
        return TooManyLinesReason();
    return std::nullopt;
}

// Reads at most kMaxOpenBytes + 1 bytes, whatever size the file claims: enough
// to tell that a file is too large without holding more of it.
bool ReadBounded(int fd, qint64 sizeHint, QByteArray &bytes)
{
    constexpr qint64 limit = kMaxOpenBytes + 1;
    qint64 capacity = qBound<qint64>(64 * 1024, sizeHint + 1, limit);
    bytes.resize(capacity);
    qint64 total = 0;
    while (total < limit) {
        if (total == capacity) {
            capacity = qMin(capacity * 2, limit);
            bytes.resize(capacity);
        }
        const ssize_t got = ::read(fd, bytes.data() + total, size_t(capacity - total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        total += got;
    }
    bytes.truncate(total);
    return true;
}

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

OpenResult OpenReadme(const QString &path)
{
    const QByteArray native = NativePath(path);
    struct stat info = {};
    if (path.isEmpty() || ::stat(native.constData(), &info) != 0)
        return OpenFailed(path, path.isEmpty() ? ReadReason(ENOENT) : ReadReason(errno));
    if (S_ISDIR(info.st_mode))
        return OpenFailed(path, QStringLiteral("it is a folder, not a file"));
    // Checked before opening: opening a pipe for reading would wait for a writer.
    if (!S_ISREG(info.st_mode))
        return NotRegular(path);
    if (info.st_size > kMaxOpenBytes)
        return TooLarge(path);

    // O_NONBLOCK, in case it was replaced by a pipe since it was looked at.
    const FileDescriptor file(
        ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0)
        return OpenFailed(path, ReadReason(errno));
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return NotRegular(path);

    // A large file of too many lines, or one the decoder would refuse before
    // decoding, is refused from its pages as the system holds them, before
    // any copy; only a file of more bytes than that many lines can have too
    // many.
    bool looked = false;
    if (info.st_size > kMaxOpenLines && info.st_size <= kMaxOpenBytes) {
        void *pages = ::mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE,
                             file.get(), 0);
        if (pages != MAP_FAILED) {
            const std::optional<QString> refusal = RefusalBeforeDecoding(
                QByteArrayView(static_cast<const char *>(pages), qsizetype(info.st_size)));
            ::munmap(pages, size_t(info.st_size));
            if (refusal)
                return OpenFailed(path, *refusal);
            looked = true;
        }
    }

    QByteArray bytes;
    if (!ReadBounded(file.get(), info.st_size, bytes))
        return OpenFailed(
            path,
            QStringLiteral("an error occurred while reading it (%1)").arg(SystemReason(errno)));
    if (bytes.size() > kMaxOpenBytes)
        return TooLarge(path);

    if (!looked) {
        if (const std::optional<QString> refusal = RefusalBeforeDecoding(bytes))
            return OpenFailed(path, *refusal);
    }
    OpenResult result;
    result.decoded = DecodeReadme(bytes);
    result.stamp = StampOf(info, bytes);
    bytes = QByteArray();
    if (!result.decoded.problem.isEmpty())
        return OpenFailed(path, result.decoded.problem);
    // Line ends as `wc -l` counts them, a lone CR included.
    if (result.decoded.lineEnds.total() > kMaxOpenLines)
        return TooManyLines(path);
    result.ok = true;
    return result;
}

ReadmeFormat FormatOf(const DecodedText &decoded)
{
    return {decoded.encoding, MostUsedLineEnd(decoded.lineEnds), false};
}

ReadmeFormat NewDocumentFormat(TextEncoding encoding)
{
    return {encoding, LineEnd::CrLf, true};
}

QByteArray ReadmeFileBytes(const QString &text, const ReadmeFormat &format)
{
    const bool add = format.addFinalLineEnd && !text.endsWith(u"\r\n");
    return EncodeReadme(WithLineEnds(add ? text + QStringLiteral("\r\n") : text, format.lineEnd),
                        format.encoding);
}

QByteArray ReadmeFileBytes(const QString &text, TextEncoding encoding)
{
    return ReadmeFileBytes(text, NewDocumentFormat(encoding));
}

SaveResult SaveReadme(const QString &path, const QString &text, const ReadmeFormat &format,
                      const FileStamp *expected)
{
    const QByteArray bytes = ReadmeFileBytes(text, format);
    WriteOutcome written;
    if (path.isEmpty())
        written.why = QStringLiteral("no file name was given");
    else
        written = WriteFileAtomically(NativePath(path), bytes, expected);
    SaveResult result;
    result.ok = written.ok;
    result.changedOnDisk = written.changedOnDisk;
    result.stamp = written.written;
    if (!written.ok) {
        result.error = QStringLiteral("Cannot save %1: %2.").arg(Quoted(path), written.why);
        result.reason = AsSentence(written.why);
    }
    return result;
}

SaveResult SaveReadme(const QString &path, const QString &text, TextEncoding encoding)
{
    return SaveReadme(path, text, NewDocumentFormat(encoding));
}

} // namespace quillmark
