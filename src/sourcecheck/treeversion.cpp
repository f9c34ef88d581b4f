/*
 * Finds the forum version a source tree declares and tells whether a readme's "Works on" text
 * takes it in. CheckVersion drives the rest: it reads one version from the tree and one text from
 * the header, then turns the pair into a message and a mismatch flag. The flag is set only when
 * both sides give a version and they disagree; a version missing on either side yields a message
 * alone.
 */
#include "sourcecheck/treeversion.h"

#include "document/headerreadback.h"

#include <QRegularExpression>
#include <QVersionNumber>

namespace quillmark {

namespace {

QString Capture(const QString &text, const QRegularExpression &pattern)
{
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

// Whether a version written in a "Works on" list takes in the version.
bool EntryNames(QString entry, const QString &version)
{
    // The "+" comes off before the wildcards, so "1.4.x" and "1.4.*" both end as "1.4", and
    // "1.4.*+" as a lower bound of "1.4".
    entry = entry.trimmed();
    if (entry.isEmpty())
        return false;
    const bool atLeast = entry.endsWith(u'+');
    if (atLeast)
        entry.chop(1);
    while (entry.endsWith(u".*") || entry.endsWith(u".x") || entry.endsWith(u".X"))
        entry.chop(2);
    const QVersionNumber wanted = QVersionNumber::fromString(entry);
    const QVersionNumber have = QVersionNumber::fromString(version);
    // A word without a leading number parses as null. It must stop here, because a null version is
    // a prefix of every version.
    if (wanted.isNull() || have.isNull())
        return false;
    if (atLeast)
        return have >= wanted;
    // Compared number by number, not as text: "1.4" takes in 1.4.2 but not 1.40.
    return wanted.isPrefixOf(have);
}

} // namespace

QStringList VersionDeclaringFiles()
{
    // These must cover each file in the table of ReadDeclaredVersion, or a partial tree could lack
    // the one that declares the version.
    return {QStringLiteral("include/common.php"), QStringLiteral("cache/cache_config.php"),
            QStringLiteral("install.php")};
}

DeclaredVersion ReadDeclaredVersion(const SourceTree &tree)
{
    static const QRegularExpression forumVersion(
        QStringLiteral("define\\(\\s*'FORUM_VERSION'\\s*,\\s*'([^']+)'"));
    static const QRegularExpression curVersion(
        QStringLiteral("'o_cur_version'\\s*=>\\s*'([^']+)'"));
    static const QRegularExpression punbbVersion(
        QStringLiteral("\\$punbb_version\\s*=\\s*'([^']+)'"));
    // Tried in order, the first match wins. A file that is there but doesn't match falls through
    // to the next row.
    const struct
    {
        const char *file;
        const QRegularExpression &pattern;
    } places[] = {
        {"include/common.php", forumVersion},
        {"cache/cache_config.php", curVersion},
        {"install.php", punbbVersion},
        {"install.php", forumVersion},
    };
    for (const auto &place : places) {
        const QString file = QString::fromLatin1(place.file);
        const auto it = tree.constFind(file);
        if (it == tree.constEnd())
            continue;
        const QString version = Capture(*it, place.pattern);
        if (!version.isEmpty())
            return {version, file};
    }
    return {};
}

QString ReadWorksOn(QStringView readme)
{
    HeaderFields fields;
    ReadHeader(readme, fields);
    return fields.Versions;
}

bool WorksOnNames(const QString &worksOn, const QString &version)
{
    // Spaces separate too: "PunBB 1.4.2, 1.4.4" gives three entries, and "PunBB" names nothing.
    static const QRegularExpression separators(QStringLiteral(",|;|/|\\band\\b|\\bet\\b|\\s+"));
    const QStringList entries = worksOn.split(separators, Qt::SkipEmptyParts);
    for (const QString &entry : entries)
        if (EntryNames(entry, version))
            return true;
    return false;
}

VersionCheck CheckVersion(QStringView readme, const SourceTree &tree)
{
    VersionCheck check;
    check.declared = ReadDeclaredVersion(tree).version;
    check.worksOn = ReadWorksOn(readme);
    // Text such as "all versions" holds no number pair to compare, so it must not count as a
    // mismatch.
    static const QRegularExpression anyVersion(QStringLiteral("\\d+\\.\\d+"));
    if (check.declared.isEmpty()) {
        check.message = QStringLiteral("The tree declares no forum version");
    } else if (check.worksOn.isEmpty()) {
        check.message =
            QStringLiteral("The header has no \"Works on\" line; the tree is version %1")
                .arg(check.declared);
    } else if (!anyVersion.match(check.worksOn).hasMatch()) {
        check.message = QStringLiteral("\"Works on\" names no version; the tree is version %1")
                            .arg(check.declared);
    } else if (!WorksOnNames(check.worksOn, check.declared)) {
        check.mismatch = true;
        check.message =
            QStringLiteral("The tree is version %1, which \"Works on\" (%2) does not name")
                .arg(check.declared, check.worksOn);
    }
    return check;
}

} // namespace quillmark
