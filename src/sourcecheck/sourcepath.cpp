/*
 * Finds the tree's key for a file name as a readme writes it. ResolveSourcePath builds a short
 * list of candidate spellings and runs it through ever looser passes: exact, ignoring case, then
 * file name alone. What it returns is a key of the tree, so the caller can look the file up with
 * it.
 */
#include "sourcecheck/sourcepath.h"

#include "files/treereader.h"

#include <QRegularExpression>

namespace quillmark {

namespace {

QString WithLanguage(QString path)
{
    // "lang/[your language]/common.php" becomes "lang/English/common.php". The pattern excludes
    // "/", so a bracket pair cannot span two folders.
    static const QRegularExpression placeholder(
        QStringLiteral("\\[[^\\]/]*(language|langue|lang)[^\\]/]*\\]"),
        QRegularExpression::CaseInsensitiveOption);
    return path.replace(placeholder, QStringLiteral("English"));
}

// A name whose bytes are not UTF-8 is compared as the readme writes it.
QString FindIgnoringCase(const QString &path, const SourceTree &tree)
{
    for (auto it = tree.keyBegin(); it != tree.keyEnd(); ++it)
        if (TreePathAsText(*it).compare(path, Qt::CaseInsensitive) == 0)
            return *it;
    return {};
}

QString FileName(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace

QString CleanSourcePath(QString path)
{
    // Backslashes go first, so that a leading ".\" is then dropped as "./".
    path.replace(u'\\', u'/');
    while (path.startsWith(u"./") || path.startsWith(u'/'))
        path.remove(0, path.startsWith(u'/') ? 1 : 2);
    while (path.endsWith(u'/'))
        path.chop(1);
    return path;
}

QString ResolveSourcePath(const QString &named, const SourceTree &tree)
{
    if (named.isEmpty())
        return {};
    if (tree.contains(named))
        return named;
    QStringList candidates;
    const QString clean = CleanSourcePath(named.trimmed());
    candidates << clean << WithLanguage(clean);
    const qsizetype space = clean.indexOf(QRegularExpression(QStringLiteral("\\s")));
    if (space > 0)
        candidates << WithLanguage(clean.left(space));
    for (const QString &candidate : std::as_const(candidates))
        if (tree.contains(candidate))
            return candidate;
    // Starts only when no candidate matched exactly, so a file in the right case wins over one
    // that differs in case.
    for (const QString &candidate : std::as_const(candidates)) {
        QString found = FindIgnoringCase(candidate, tree);
        if (!found.isEmpty())
            return found;
    }
    for (const QString &candidate : std::as_const(candidates)) {
        const QString name = FileName(candidate);
        if (name.isEmpty())
            continue;
        QString only;
        int count = 0;
        for (auto it = tree.keyBegin(); it != tree.keyEnd(); ++it)
            if (FileName(TreePathAsText(*it)).compare(name, Qt::CaseInsensitive) == 0) {
                only = *it;
                ++count;
            }
        // With two files named "index.php" in different folders the count is 2, and neither is
        // guessed at; the next candidate is tried.
        if (count == 1)
            return only;
    }
    return {};
}

} // namespace quillmark
