/*
 * Maps the current document and a kind of folder to one remembered path. Reading and writing both
 * go through key(), which asks the callback for the document each time, so one object follows the
 * window from file to file. Paths are kept in QSettings as native bytes once setSettings() has
 * supplied it, and until then in a hash.
 */
#include "ui/foldermemory.h"

#include "files/nativepath.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QSettings>

namespace quillmark {

namespace {

// These names are part of the stored keys: renaming one loses the folders remembered under it.
const char *KindName(FolderMemory::Kind kind)
{
    switch (kind) {
    case FolderMemory::Kind::Source:
        return "source";
    case FolderMemory::Kind::Package:
        return "package";
    case FolderMemory::Kind::DraftStock:
        return "draftStock";
    case FolderMemory::Kind::DraftModded:
        return "draftModded";
    }
    return "";
}

} // namespace

FolderMemory::FolderMemory(std::function<QString()> documentPath, QObject *parent)
    : QObject(parent), m_documentPath(std::move(documentPath))
{
}

void FolderMemory::setSettings(QSettings *settings)
{
    m_settings = settings;
}

QString FolderMemory::key(Kind kind) const
{
    // A settings key cannot hold every file name: the document is named by
    // the hash of its absolute name's bytes.
    const QString document = m_documentPath();
    const QByteArray name =
        document.isEmpty() ? QByteArray() : NativePath(QFileInfo(document).absoluteFilePath());
    // While the document is untitled this hashes an empty array, so untitled documents share one
    // entry per kind.
    const QByteArray hash = QCryptographicHash::hash(name, QCryptographicHash::Sha1).toHex();
    return QStringLiteral("documentFolders/%1/%2")
        .arg(QString::fromLatin1(hash), QLatin1String(KindName(kind)));
}

QString FolderMemory::folder(Kind kind) const
{
    if (!m_settings)
        return m_session.value(key(kind));
    return PathFromNative(m_settings->value(key(kind)).toByteArray());
}

void FolderMemory::remember(Kind kind, const QString &folder)
{
    if (!m_settings)
        m_session.insert(key(kind), folder);
    else
        m_settings->setValue(key(kind), NativePath(folder));
}

} // namespace quillmark
