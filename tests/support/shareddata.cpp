#include "support/shareddata.h"

#include <QDir>

namespace quillmark::test {

QString SharedDataDir()
{
    return QDir::cleanPath(QStringLiteral(QUILLMARK_SHARED_DIR));
}

QString CorpusDir()
{
    return SharedDataDir() + QStringLiteral("/corpus");
}

QString ForumSourceDir()
{
    return SharedDataDir() + QStringLiteral("/forum-src");
}

QString ModsDir()
{
    return SharedDataDir() + QStringLiteral("/mods");
}

QStringList CorpusReadmes()
{
    const QDir dir(CorpusDir());
    QStringList paths;
    for (const QString &name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

QString SharedDataMissing(const QString &part)
{
    const QDir dir(SharedDataDir() + u'/' + part);
    if (!dir.exists() || dir.isEmpty())
        return QStringLiteral("needs the test data %1 (scripts/fetch-test-data.sh)")
            .arg(dir.path());
    return {};
}

} // namespace quillmark::test
