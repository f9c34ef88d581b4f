#include "cli/console.h"

#include <cstdio>

namespace quillmark {

namespace {

bool WriteAll(std::FILE *stream, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return true;
    const bool written =
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) == size_t(bytes.size());
    return std::fflush(stream) == 0 && written;
}

bool IsControl(char16_t c)
{
    return (c < 0x20 && c != u'\t') || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029;
}

} // namespace

void PrintOut(QStringView text)
{
    WriteAll(stdout, text.toUtf8());
}

void PrintError(QStringView text)
{
    WriteAll(stderr, text.toUtf8());
}

bool WriteStandardOutput(const QByteArray &bytes)
{
    return WriteAll(stdout, bytes);
}

StandardInput ReadStandardInput(qint64 limit)
{
    StandardInput input;
    char buffer[64 * 1024];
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
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!IsControl(u)) {
            out += c;
        } else if (u < 0x100) {
            out += QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0'));
        } else {
            out += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
        }
    }
    return out;
}

void AppendJsonString(QString &out, QStringView text)
{
    out += u'"';
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'"' || u == u'\\') {
            out += u'\\';
            out += c;
        } else if (u < 0x20) {
            out += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    out += u'"';
}

} // namespace quillmark
