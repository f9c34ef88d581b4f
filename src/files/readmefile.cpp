#include "files/readmefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

namespace quillmark {

namespace {

QString Quoted(const QString &path)
{
    return u'"' + QDir::toNativeSeparators(path) + u'"';
}

OpenResult OpenFailed(const QString &path, const QString &why)
{
    OpenResult result;
    result.error = QStringLiteral("Cannot open %1: %2").arg(Quoted(path), why);
    return result;
}

OpenResult TooLarge(const QString &path)
{
    return OpenFailed(path,
                      QStringLiteral("it is larger than %1 MB, more than the editor can hold.")
                          .arg(kMaxOpenBytes / (1024 * 1024)));
}

OpenResult NotRegular(const QString &path)
{
    return OpenFailed(path, QStringLiteral("it is not an ordinary file (it may be a device or a "
                                           "pipe)."));
}

// Lines as the editor will hold them: CR LF ends a line, and so do the
// characters with which the text widget starts a new paragraph.
qsizetype CountLines(QStringView text)
{
    if (text.isEmpty())
        return 0;
    qsizetype lines = 1;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') {
            ++lines;
            ++i;
        } else if (c == u'\x2029' || c == u'\xFDD0' || c == u'\xFDD1') {
            ++lines;
        }
    }
    return lines;
}

// Reads at most kMaxOpenBytes + 1 bytes, whatever size the file claims: enough
// to tell that a file is too large without holding more of it.
bool ReadBounded(QFile &file, qint64 sizeHint, QByteArray &bytes)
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
        const qint64 got = file.read(bytes.data() + total, capacity - total);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        total += got;
    }
    bytes.truncate(total);
    return true;
}

} // namespace

OpenResult OpenReadme(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return OpenFailed(path, QStringLiteral("there is no such file."));
    if (info.isDir())
        return OpenFailed(path, QStringLiteral("it is a folder, not a file."));
    // Checked before opening: opening a pipe would wait for a writer.
    if (!info.isFile())
        return NotRegular(path);
    if (info.size() > kMaxOpenBytes)
        return TooLarge(path);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        if (!info.isReadable())
            return OpenFailed(path, QStringLiteral("you do not have permission to read it."));
        return OpenFailed(path,
                          QStringLiteral("it could not be opened (%1).").arg(file.errorString()));
    }
    // It may have been replaced by a device since it was looked at.
    if (file.isSequential())
        return NotRegular(path);

    QByteArray bytes;
    if (!ReadBounded(file, info.size(), bytes))
        return OpenFailed(path, QStringLiteral("an error occurred while reading it."));
    if (bytes.size() > kMaxOpenBytes)
        return TooLarge(path);

    OpenResult result;
    result.decoded = DecodeReadme(bytes);
    bytes = QByteArray();
    if (CountLines(result.decoded.text) > kMaxOpenLines) {
        return OpenFailed(path,
                          QStringLiteral("it has more than %1 lines, more than the editor can "
                                         "hold.")
                              .arg(QLocale(QLocale::English).toString(kMaxOpenLines)));
    }
    result.ok = true;
    return result;
}

SaveResult SaveReadme(const QString &path, const QString &text, TextEncoding encoding)
{
    QByteArray bytes = EncodeReadme(text, encoding);
    bytes.append("\r\n");

    // QSaveFile writes a temporary file beside the target and renames it over
    // the target only once everything is written and synced, so a failure at
    // any point leaves the old file whole. No direct-write fallback: it would
    // write in place.
    QSaveFile file(path);
    const auto failed = [&](const QString &why) {
        return SaveResult{false, QStringLiteral("Cannot save %1: %2").arg(Quoted(path), why)};
    };
    if (path.isEmpty())
        return failed(QStringLiteral("no file name was given."));
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        // The reason is gone once the write is cancelled.
        const QString why = file.errorString();
        file.cancelWriting();
        return failed(why);
    }
    if (!file.commit()) {
        const QString why = file.errorString();
        return failed(why.isEmpty() ? QStringLiteral("the file could not be written.") : why);
    }
    return {true, {}};
}

} // namespace quillmark
