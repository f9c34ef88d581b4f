/*
 * Reads, writes and snapshots files as raw bytes, without Qt's text mode, so line ends stay as
 * they are.
 */
#include "support/testfiles.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace quillmark::test {

QByteArray ReadFileBytes(const QString &path, const QByteArray &missing)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : missing;
}

bool WriteFileBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A short write is a failure as well: write returns the count of bytes written, or -1.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QMap<QString, QByteArray> SnapshotFolder(const QString &folder)
{
    QMap<QString, QByteArray> files;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();) {
        QFile file(it.next());
        // A file that cannot be opened is left out of the map.
        if (file.open(QIODevice::ReadOnly))
            files.insert(file.fileName(), file.readAll());
    }
    return files;
}

} // namespace quillmark::test
