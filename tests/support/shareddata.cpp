/*
 * Locates test data below one folder fixed at build time, lists its readmes and picks a readme's
 * forum tree by version. The path functions only join names; SharedDataMissing is the one that
 * looks whether a part is there.
 */
#include "support/shareddata.h"

#include <QDir>
#include <QRegularExpression>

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

QString ForumTreeFor(const QString &readme)
{
    static const QRegularExpression worksOn(QStringLiteral("^##.*(works on|pour punbb)[^:]*:(.*)$"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::MultilineOption);
    // The word boundaries keep longer numbers out: "1.4.2" gives 4, while "1.25" and "11.4" give
    // nothing. The first match on the line wins, so "1.4, 1.2" picks fluxbb-1.4.9.
    static const QRegularExpression version(QStringLiteral("\\b1\\.([245])\\b"));
    const QRegularExpressionMatch line = worksOn.match(readme);
    const QRegularExpressionMatch v = version.match(line.captured(2));
    if (!line.hasMatch() || !v.hasMatch())
        return {};
    const QString minor = v.captured(1);
    return minor == u"2"   ? QStringLiteral("punbb-1.2.50")
           : minor == u"4" ? QStringLiteral("fluxbb-1.4.9")
                           : QStringLiteral("fluxbb-1.5.11");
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
    // An empty folder counts as missing too, as after a fetch that only made the folder.
    const QDir dir(SharedDataDir() + u'/' + part);
    if (!dir.exists() || dir.isEmpty())
        return QStringLiteral("needs the test data %1 (scripts/fetch-test-data.sh)")
            .arg(dir.path());
    return {};
}

} // namespace quillmark::test
