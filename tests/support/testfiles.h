#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

namespace quillmark::test {

// The file's bytes; `missing` when it cannot be read, so that a comparison
// with expected bytes fails visibly instead of matching an empty file.
QByteArray ReadFileBytes(const QString &path, const QByteArray &missing = QByteArray());

// Writes the bytes whole, making the folders on the way; false when the file
// cannot be written.
bool WriteFileBytes(const QString &path, const QByteArray &bytes);

// Every file below the folder, by its full path, with its bytes.
QMap<QString, QByteArray> SnapshotFolder(const QString &folder);

} // namespace quillmark::test
