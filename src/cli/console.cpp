/*
 * Writes text and bytes to the standard streams, reads standard input up to a limit, and escapes
 * text for terminals, tab-separated fields and JSON. The print functions all go through WriteAll,
 * which flushes at once and keeps the first failure on standard output in g_outputError until
 * TakeStandardOutputFailure fetches it. OccupyClosedStandardStreams belongs before anything opens
 * a file, FinishStandardOutput after the last write.
 */
#include "cli/console.h"

#include "files/nativepath.h"
#include "files/systemreason.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace quillmark {

namespace {

// The errno of the first failed write to standard output not yet taken; 0 when none.
int g_outputError = 0;

bool WriteAll(std::FILE *stream, const QByteArray &bytes)
{
    // Cleared so that an old error is not taken for this write's; a failure that sets no errno is
    // recorded as EIO below.
    errno = 0;
    const bool written = bytes.isEmpty() || std::fwrite(bytes.constData(), 1, size_t(bytes.size()),
                                                        stream) == size_t(bytes.size());
    // The flush comes first in the condition so that it runs even after a short write.
    const bool ok = std::fflush(stream) == 0 && written;
    if (!ok && stream == stdout && g_outputError == 0)
        g_outputError = errno != 0 ? errno : EIO;
    return ok;
}

// The index must lie inside the text. A high surrogate at the very end or a low one at the very
// start has no partner and counts as lone.
bool IsLoneSurrogate(QStringView text, qsizetype i)
{
    const QChar c = text[i];
    if (c.isHighSurrogate())
        return i + 1 >= text.size() || !text[i + 1].isLowSurrogate();
    return c.isLowSurrogate() && (i == 0 || !text[i - 1].isHighSurrogate());
}

// UTF-8, but with a file name's escaped bytes written back as they were.
QByteArray OutputBytes(QStringView text)
{
    for (const QChar c : text) {
        // A valid pair, such as an emoji's, takes this way too; text without surrogates is spared
        // the copy.
        if (c.isSurrogate())
            return NativePath(text.toString());
    }
    return text.toUtf8();
}

// The C0 and C1 controls, DEL, and the Unicode line and paragraph separators; `tab` says whether a
// tab counts as one.
bool IsControl(char16_t c, bool tab)
{
    return (c < 0x20 && (tab || c != u'\t')) || (c >= 0x7F && c < 0xA0) || c == 0x2028 ||
           c == 0x2029;
}

// A file name's escaped byte that Latin-1 reads as a control character.
bool IsEscapedControlByte(char16_t c)
{
    return c >= 0xDC80 && c < 0xDCA0;
}

QString Escaped(QStringView text, bool tab)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Tested first because IsControl does not cover this range and would let the unit through.
        // 0xDC9B less 0xDC00 is 0x9B, shown as \x9b.
        if (IsEscapedControlByte(u)) {
            out += QStringLiteral("\\x%1").arg(uint(u - 0xDC00), 2, 16, QLatin1Char('0'));
        } else if (!IsControl(u, tab)) {
            out += c;
        } else if (u < 0x100) {
            out += QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0'));
        } else {
            out += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
        }
    }
    return out;
}

} // namespace

bool PrintOut(QStringView text)
{
    return WriteAll(stdout, OutputBytes(text));
}

bool PrintError(QStringView text)
{
    return WriteAll(stderr, OutputBytes(text));
}

bool WriteStandardOutput(const QByteArray &bytes)
{
    return WriteAll(stdout, bytes);
}

std::optional<QString> TakeStandardOutputFailure()
{
    if (g_outputError == 0)
        return std::nullopt;
    const int error = g_outputError;
    g_outputError = 0;
    if (error == EBADF)
        return QStringLiteral("it is not open");
    return SystemReason(error);
}

void FinishStandardOutput()
{
    WriteAll(stdout, {});
    errno = 0;
    // EINTR is not counted as a failure, and an earlier error is kept because it is nearer the
    // cause.
    if (::close(STDOUT_FILENO) != 0 && errno != EINTR && g_outputError == 0)
        g_outputError = errno;
}

void OccupyClosedStandardStreams()
{
    // Open for the other direction, so that using it fails with EBADF.
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // open() returns the lowest free number, and the loop fills the streams from 0 upwards, so
        // this is normally fd already; dup2 handles the other case.
        const int standIn = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (standIn >= 0 && standIn != fd) {
            ::dup2(standIn, fd);
            ::close(standIn);
        }
    }
}

StandardInput ReadStandardInput(qint64 limit)
{
    StandardInput input;
    char buffer[64 * 1024];
    // With a limit of 100000, the first 65536 bytes call for a second read; 131072 then ends the
    // loop and is cut to 100001, which tells the caller that the input is too large.
    while (input.bytes.size() <= limit) {
        const size_t got = std::fread(buffer, 1, sizeof buffer, stdin);
        input.bytes.append(buffer, qsizetype(got));
        if (got < sizeof buffer)
            break;
    }
    input.ok = !std::ferror(stdin);
    if (input.bytes.size() > limit + 1)
        input.bytes.truncate(limit + 1);
    return input;
}

QString PlainText(QStringView text)
{
    return Escaped(text, false);
}

QString PlainField(QStringView text)
{
    return Escaped(text, true);
}

void AppendJsonString(QString &out, QStringView text)
{
    out += u'"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (u == u'"' || u == u'\\') {
            out += u'\\';
            out += c;
        } else if (u < 0x20 || (c.isSurrogate() && IsLoneSurrogate(text, i))) {
            out += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    out += u'"';
}

} // namespace quillmark
