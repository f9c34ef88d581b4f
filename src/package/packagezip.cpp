/*
 * Packs a mod package into a release zip through libzip. PackageZipEntries settles the names and
 * their order, and WritePackageZip adds them in that order, then sets each entry's time,
 * compression and mode by the index it was given. A failure at any step discards the archive and
 * returns the error in the result.
 */
#include "package/packagezip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

namespace quillmark {

namespace {

bool IsArchiveAtRoot(const QString &path)
{
    if (path.contains(u'/'))
        return false;
    // "mod.zip" and "old.tar.gz" at the root are dropped, the latter by its ".gz", while
    // "files/data.zip" stays.
    for (const char16_t *suffix :
         {u".zip", u".tar", u".gz", u".tgz", u".bz2", u".xz", u".7z", u".rar"})
        if (path.endsWith(QStringView(suffix), Qt::CaseInsensitive))
            return true;
    return false;
}

// SOURCE_DATE_EPOCH, the reproducible-builds convention, when set and valid.
std::optional<qint64> SourceDateEpoch()
{
    bool ok = false;
    // An unset, empty or non-numeric variable fails the conversion and sets no limit; 0 is a valid
    // time.
    const qint64 epoch = qEnvironmentVariable("SOURCE_DATE_EPOCH").toLongLong(&ok);
    if (!ok || epoch < 0)
        return std::nullopt;
    return epoch;
}

QString ZipError(zip_t *archive)
{
    // The error belongs to the archive, so this must be called before zip_discard frees it.
    return QString::fromLocal8Bit(zip_error_strerror(zip_get_error(archive)));
}

} // namespace

QStringList PackageZipEntries(const ModPackage &package, const QString &leaveOut)
{
    // Entries are relative to the package folder, so the zip's path is made relative too. A zip
    // outside the folder gives a path that matches no entry.
    const QString left =
        leaveOut.isEmpty()
            ? QString()
            : QDir(package.folder).relativeFilePath(QFileInfo(leaveOut).absoluteFilePath());
    QStringList entries;
    for (const QStringList *list : {&package.files, &package.documents})
        for (const QString &path : *list)
            if (!IsArchiveAtRoot(path) && path != left)
                entries.append(path);
    // Byte order of the UTF-8 names, the same on every machine.
    std::sort(entries.begin(), entries.end(),
              [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });
    return entries;
}

PackageZipResult WritePackageZip(const ModPackage &package, const QString &zipPath)
{
    PackageZipResult result;
    const QStringList entries = PackageZipEntries(package, zipPath);
    int code = 0;
    zip_t *archive =
        zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        // Without an archive to ask, the message is built from the code that zip_open returned.
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        result.error = QStringLiteral("Cannot write \"%1\": %2")
                           .arg(zipPath, QString::fromLocal8Bit(zip_error_strerror(&error)));
        zip_error_fini(&error);
        return result;
    }
    const std::optional<qint64> epoch = SourceDateEpoch();
    for (const QString &entry : entries) {
        const QString file = package.folder + u'/' + entry;
        const QFileInfo info(file);
        // Length -1 means up to the end of the file. libzip reads the data in zip_close, so a read
        // error may only show there.
        zip_source_t *source = zip_source_file(archive, QFile::encodeName(file).constData(), 0, -1);
        const zip_int64_t index =
            source ? zip_file_add(archive, entry.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8)
                   : -1;
        if (index < 0) {
            // zip_file_add takes over the source only when it succeeds; after a failure it must be
            // freed here.
            if (source)
                zip_source_free(source);
            result.error =
                QStringLiteral("Cannot add \"%1\" to the zip: %2").arg(entry, ZipError(archive));
            zip_discard(archive);
            return result;
        }
        qint64 mtime = info.lastModified().toSecsSinceEpoch();
        // With an epoch of 1000, a time of 1500 becomes 1000 and one of 800 stays.
        if (epoch && mtime > *epoch)
            mtime = *epoch;
        const auto index64 = zip_uint64_t(index);
        // Unix attributes keep the mode in the upper 16 bits: octal 0100644, a regular file,
        // becomes 0x81A40000. The unsigned cast keeps the shift from overflowing an int.
        if (zip_file_set_mtime(archive, index64, time_t(mtime), 0) != 0 ||
            zip_set_file_compression(archive, index64, ZIP_CM_DEFLATE, 9) != 0 ||
            zip_file_set_external_attributes(archive, index64, 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(0100644) << 16) != 0) {
            result.error =
                QStringLiteral("Cannot add \"%1\" to the zip: %2").arg(entry, ZipError(archive));
            zip_discard(archive);
            return result;
        }
        result.entries.append(entry);
    }
    // The archive is written to a temporary file and renamed into place here.
    if (zip_close(archive) != 0) {
        // A failed zip_close leaves the archive open, so its error can still be read and
        // zip_discard has to free it.
        result.error = QStringLiteral("Cannot write \"%1\": %2").arg(zipPath, ZipError(archive));
        result.entries.clear();
        zip_discard(archive);
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace quillmark
