#include "sourcecheck/sourcetree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace quillmark {

namespace {

constexpr qint64 kMaxSourceFileBytes = 8ll * 1024 * 1024;

bool LooksBinary(const QByteArray &bytes)
{
    return bytes.contains('\0');
}

} // namespace

QString DecodeSourceFile(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
    QStringDecoder latin("windows-1252");
    return latin.decode(bytes);
}

SourceTreeReadResult ReadSourceTree(const QString &folder)
{
    SourceTreeReadResult result;
    // Relative to an absolute root, so that a folder given relative to the
    // working directory still gives paths relative to the tree.
    const QDir root(QFileInfo(folder).absoluteFilePath());
    if (folder.isEmpty() || !root.exists()) {
        result.error = QStringLiteral("The folder \"%1\" does not exist.").arg(folder);
        return result;
    }
    QDirIterator it(root.path(), QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.size() > kMaxSourceFileBytes || !file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        if (LooksBinary(bytes))
            continue;
        result.tree.insert(root.relativeFilePath(path), DecodeSourceFile(bytes));
    }
    result.ok = true;
    return result;
}

} // namespace quillmark
