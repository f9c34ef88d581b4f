#include "draft/opaquefiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace quillmark {

DraftFolder ReadDraftFolder(const QString &folder)
{
    DraftFolder result;
    // Paths are relative to the folder's root, also for a relative argument.
    const QString root = folder.isEmpty() ? folder : QDir(folder).absolutePath();
    SourceTreeReadResult read = ReadSourceTree(root);
    if (!read.ok) {
        result.error = read.error;
        return result;
    }
    result.tree = std::move(read.tree);
    const QDir dir(root);
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = dir.relativeFilePath(path);
        if (result.tree.contains(relative))
            continue;
        QFile file(path);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (file.open(QIODevice::ReadOnly) && hash.addData(&file))
            result.opaque.insert(relative, hash.result());
        else
            result.opaque.insert(relative, QByteArray()); // unreadable: listed, never equal
    }
    result.ok = true;
    return result;
}

} // namespace quillmark
