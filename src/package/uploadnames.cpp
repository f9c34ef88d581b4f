#include "package/uploadnames.h"

#include "document/lintmarker.h"
#include "document/steptypes.h"

#include <QRegularExpression>
#include <QSet>

namespace quillmark {

namespace {

// Words that stand between a name and its destination.
bool IsArrow(QStringView word)
{
    for (const char16_t *arrow : {u"to", u"->", u"=>", u"-->", u"vers", u"dans", u"into"})
        if (word.compare(QStringView(arrow), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A list bullet or a number in front of a name.
bool IsBullet(QStringView word)
{
    static const QRegularExpression number(QStringLiteral("^\\d+[.)]$"));
    return word == u"-" || word == u"*" || word == u"+" || word == u"\u2022" ||
           number.match(word.toString()).hasMatch();
}

// The name with "\" as "/", quotes and a trailing ":" or "," taken off.
QString CleanWord(QStringView word)
{
    QString w = word.toString();
    w.replace(u'\\', u'/');
    while (!w.isEmpty() && (w.endsWith(u':') || w.endsWith(u',') || w.endsWith(u';')))
        w.chop(1);
    static const QString quotes = QStringLiteral("\"'`");
    while (w.size() >= 2 && quotes.contains(w.front()) && w.back() == w.front())
        w = w.mid(1, w.size() - 2);
    return w;
}

// The path a name or destination stands for: no "./" or "/" in front, no
// "*" or "/" behind. *contents is set for "folder/*".
QString NormalPath(QString path, bool *contents = nullptr)
{
    path.replace(u'\\', u'/');
    static const QRegularExpression doubled(QStringLiteral("/{2,}"));
    path.replace(doubled, QStringLiteral("/"));
    bool wild = false;
    for (;;) {
        if (path.endsWith(u"*.*")) {
            path.chop(3);
            wild = true;
        } else if (path.endsWith(u'*')) {
            path.chop(1);
            wild = true;
        } else if (path.endsWith(u'/')) {
            path.chop(1);
        } else {
            break;
        }
    }
    while (path.startsWith(u"./"))
        path.remove(0, 2);
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    if (path == u".")
        path.clear();
    if (contents)
        *contents = wild;
    return path;
}

QStringView LastName(QStringView path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

bool LooksLikePath(QStringView word, const ModPackage &package)
{
    if (word.isEmpty() || word.contains(u"://") || word.startsWith(u'|') || word.startsWith(u'('))
        return false;
    if (word.contains(u'/') || word.contains(u'*'))
        return true;
    static const QRegularExpression fileName(
        QStringLiteral("^[\\w.+\\-]+\\.[A-Za-z][A-Za-z0-9]{0,5}$"));
    if (fileName.match(word.toString()).hasMatch())
        return true;
    // A bare word the package has as a file or folder, at its root or the layout's.
    const QString w = word.toString();
    for (const QString &base : {QString(), package.layoutRoot}) {
        const QString path = base.isEmpty() ? w : base + u'/' + w;
        if (package.files.contains(path) || package.hasFolder(path))
            return true;
    }
    return false;
}

bool TreeHasFolder(const SourceTree &tree, const QString &folder)
{
    if (folder.isEmpty())
        return true;
    const QString prefix = folder + u'/';
    const auto it = tree.lowerBound(prefix);
    return it != tree.cend() && it.key().startsWith(prefix);
}

// "your_forum_folder", "[forum root]", "PUN_ROOT", "fluxbb": the forum's
// root written as a folder, when the tree has no folder of that name.
bool StandsForRoot(const QString &first, const SourceTree &tree)
{
    if (TreeHasFolder(tree, first))
        return false;
    for (const char16_t *word : {u"forum", u"root", u"fluxbb", u"punbb", u"your"})
        if (first.contains(QStringView(word), Qt::CaseInsensitive))
            return true;
    return false;
}

QString Joined(const QString &folder, QStringView name)
{
    return folder.isEmpty() ? name.toString() : folder + u'/' + name.toString();
}

bool IsLayoutRootName(QStringView name)
{
    for (const char16_t *root : {u"files", u"upload", u"uploads"})
        if (name.compare(QStringView(root), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Where the name stands in the package: a file or a folder, as written,
// under the layout root, or without a layout root the package does not use.
bool Locate(const QString &path, const ModPackage &package, QString *at, bool *folder)
{
    QStringList candidates{path};
    if (!package.layoutRoot.isEmpty() && !path.startsWith(package.layoutRoot + u'/') &&
        path != package.layoutRoot)
        candidates.append(Joined(package.layoutRoot, path));
    const qsizetype slash = path.indexOf(u'/');
    const QStringView first = slash < 0 ? QStringView(path) : QStringView(path).left(slash);
    if (IsLayoutRootName(first) && first != package.layoutRoot)
        candidates.append(slash < 0 ? QString() : path.mid(slash + 1));
    for (const QString &candidate : std::as_const(candidates)) {
        // A document is not required to be uploaded, but may be (a licence).
        if (!candidate.isEmpty() &&
            (package.files.contains(candidate) || package.documents.contains(candidate))) {
            *at = candidate;
            *folder = false;
            return true;
        }
        if (package.hasFolder(candidate)) {
            *at = candidate;
            *folder = true;
            return true;
        }
    }
    return false;
}

// The nearest file or folder of the package to a name that is not there:
// the same but for letter case, or a letter or two apart.
QString NearestName(const QString &path, const ModPackage &package)
{
    QStringList names;
    QSet<QString> folders;
    for (const QString &file : package.files) {
        names.append(file);
        for (qsizetype slash = file.indexOf(u'/'); slash > 0; slash = file.indexOf(u'/', slash + 1))
            if (!folders.contains(file.left(slash))) {
                folders.insert(file.left(slash));
                names.append(file.left(slash));
            }
    }
    const bool bare = !path.contains(u'/');
    const QString lower = path.toLower();
    QString best;
    qsizetype bestDistance = 3;
    for (const QString &name : std::as_const(names)) {
        QStringList forms{name, package.placeOf(name)};
        const qsizetype slash = name.indexOf(u'/');
        if (slash > 0 && IsLayoutRootName(QStringView(name).left(slash)))
            forms.append(name.mid(slash + 1));
        if (bare)
            forms.append(LastName(name).toString());
        for (const QString &form : std::as_const(forms)) {
            // The distance is at least the difference of the lengths.
            if (qAbs(form.size() - lower.size()) >= bestDistance)
                continue;
            const qsizetype distance = EditDistance(form.toLower(), lower);
            // A one-letter name is near anything; demand a little length.
            if (distance < bestDistance && distance * 4 <= qMax(path.size(), qsizetype(4))) {
                best = name;
                bestDistance = distance;
            }
        }
    }
    return best;
}

// A word of a line and where it stands; a quoted word ("my file.php")
// holds its spaces.
struct Word
{
    QString text;
    qsizetype start = 0;
    qsizetype end = 0; // one past its last character
};

QList<Word> SplitWords(const QString &line)
{
    QList<Word> words;
    static const QString quotes = QStringLiteral("\"'`");
    for (qsizetype i = 0; i < line.size();) {
        if (line.at(i).isSpace()) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        const qsizetype close =
            quotes.contains(line.at(i)) ? line.indexOf(line.at(i), i + 1) : qsizetype(-1);
        if (close > i && (close + 1 == line.size() || line.at(close + 1).isSpace() ||
                          QStringView(u":,;").contains(line.at(close + 1))))
            end = close + 1;
        while (end < line.size() && !line.at(end).isSpace())
            ++end;
        words.append({line.mid(i, end - i), i, end});
        i = end;
    }
    return words;
}

// The words first..last-1 as the line writes them, spaces included.
QString Span(const QString &line, const QList<Word> &words, qsizetype first, qsizetype last)
{
    return line.mid(words.at(first).start, words.at(last - 1).end - words.at(first).start);
}

bool HasExtension(QStringView word)
{
    static const QRegularExpression extension(QStringLiteral("\\.[A-Za-z][A-Za-z0-9]{0,5}$"));
    return extension.match(word.toString()).hasMatch();
}

// Where the name stands in the package (see Locate), or a bare name that
// one file of the package has.
bool InPackage(const QString &named, const ModPackage &package)
{
    const QString path = NormalPath(named);
    QString at;
    bool folder = false;
    if (!path.isEmpty() && Locate(path, package, &at, &folder))
        return true;
    if (path.isEmpty() || path.contains(u'/'))
        return false;
    qsizetype having = 0;
    for (const QString &file : package.files)
        having += LastName(file) == path ? 1 : 0;
    return having == 1;
}

// The name of a line whose name words are words[0..end): the most of them
// that the package has ("my notes.php", "img/My Logo.png"); else the first
// word when it looks like a name, as most names are written; else all of
// them when they read as one path with spaces (a first word with a folder
// and no extension, a last word with one: "img/My Logo.png" that the
// package lacks) or when the package has a name a letter or two from them.
// Empty for a line that names nothing.
QString NameOf(const QString &line, const QList<Word> &words, qsizetype end,
               const ModPackage &package)
{
    for (qsizetype last = end; last > 1; --last) {
        QString named = CleanWord(Span(line, words, 0, last));
        if (InPackage(named, package))
            return named;
    }
    QString first = CleanWord(words.first().text);
    QString all = CleanWord(Span(line, words, 0, end));
    if (end > 1 && first.contains(u'/') && !HasExtension(first) && HasExtension(all))
        return all;
    if (LooksLikePath(first, package))
        return first;
    if (end > 1 && HasExtension(all) && !NearestName(NormalPath(all), package).isEmpty())
        return all;
    return {};
}

// Where a name goes: the words from first on, up to a remark or another "to". A folder or
// a file name is one word, or several that read as one path ("/my dir/",
// "img/My Logo.png"); "to include" names a folder; "to your forum's root"
// is the root, in words.
QString DestinationOf(const QString &line, const QList<Word> &words, qsizetype first,
                      const ModPackage &package)
{
    qsizetype end = first + 1;
    while (end < words.size() && !words.at(end).text.startsWith(u'(') &&
           !IsArrow(words.at(end).text))
        ++end;
    const QString to = CleanWord(words.at(first).text);
    if (end - first > 1 && LooksLikePath(to, package)) {
        QString all = CleanWord(Span(line, words, first, end));
        if (all.endsWith(u'/') || HasExtension(all))
            return all;
    }
    const bool last = first + 1 == words.size() && !words.at(first).text.endsWith(u':');
    return LooksLikePath(to, package) || last ? to : QStringLiteral("/");
}

} // namespace

qsizetype EditDistance(QStringView a, QStringView b)
{
    QList<qsizetype> row(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const qsizetype above = row[j];
            row[j] = std::min(
                {row[j] + 1, row[j - 1] + 1, diagonal + (a.at(i - 1) == b.at(j - 1) ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

bool IsUploadMarker(QStringView markerLine)
{
    return ClassifyStepType(SplitMarker(markerLine).type).role == StepRole::Upload;
}

QList<UploadName> ReadUploadNames(const QStringList &body, qint32 bodyLine,
                                  const ModPackage &package)
{
    QList<UploadName> names;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QString &line = body.at(i);
        QList<Word> words = SplitWords(line);
        while (!words.isEmpty() && IsBullet(words.first().text))
            words.removeFirst();
        if (words.isEmpty())
            continue;
        // The name is the words before "to" (or "->", "dans" ...) or a remark.
        qsizetype nameEnd = 1;
        while (nameEnd < words.size() && !IsArrow(words.at(nameEnd).text) &&
               !words.at(nameEnd).text.startsWith(u'('))
            ++nameEnd;
        const QString named = NameOf(line, words, nameEnd, package);
        if (named.isEmpty())
            continue; // prose, a drawing of the tree, an address
        UploadName name;
        name.line = bodyLine + qint32(i);
        name.named = named;
        if (nameEnd + 1 < words.size() && IsArrow(words.at(nameEnd).text))
            name.destination = DestinationOf(line, words, nameEnd + 1, package);
        names.append(name);
    }
    return names;
}

ResolvedUpload ResolveUploadName(const UploadName &name, const ModPackage &package,
                                 const SourceTree &tree)
{
    ResolvedUpload resolved;
    resolved.name = name;
    bool contents = false;
    const QString path = NormalPath(name.named, &contents);
    QString at;
    bool folder = false;
    bool found = Locate(path, package, &at, &folder);
    if (!found && !path.contains(u'/') && !path.isEmpty()) {
        // A bare name: the one file that has it.
        QStringList having;
        for (const QString &file : package.files)
            if (LastName(file) == path)
                having.append(file);
        if (having.size() == 1) {
            at = having.first();
            found = true;
        } else if (having.size() > 1) {
            resolved.several = having;
        }
    }
    if (!found) {
        if (resolved.several.isEmpty())
            resolved.suggestion = NearestName(path, package);
        return resolved;
    }
    resolved.found = true;
    resolved.packagePath = at;

    const bool hasDestination = !name.destination.isEmpty();
    QString destination = NormalPath(name.destination);
    if (destination.split(u'/').contains(u"..")) {
        resolved.leavesTheForum = true;
        return resolved;
    }
    const bool destinationIsFolder =
        name.destination.endsWith(u'/') || name.destination.endsWith(u'*') || destination.isEmpty();
    {
        const qsizetype slash = destination.indexOf(u'/');
        const QString first = slash < 0 ? destination : destination.left(slash);
        if (!first.isEmpty() && StandsForRoot(first, tree))
            destination = slash < 0 ? QString() : destination.mid(slash + 1);
    }

    if (!folder) {
        QString target = package.placeOf(at);
        if (hasDestination) {
            const QStringView file = LastName(at);
            if (destinationIsFolder || destination.isEmpty() || TreeHasFolder(tree, destination))
                target = Joined(destination, file);
            else
                target = destination; // the name it is given there
        }
        resolved.targets.append({at, target});
        return resolved;
    }

    // A folder: its files, each at its place under the destination.
    QString base;
    if (!hasDestination)
        base = package.placeOf(at);
    else if (contents || at == package.layoutRoot ||
             LastName(destination).compare(LastName(at), Qt::CaseInsensitive) == 0)
        base = destination;
    else
        base = Joined(destination, LastName(at));
    if (at == package.layoutRoot && !hasDestination)
        base.clear();
    for (const QString &file : package.filesUnder(at))
        resolved.targets.append({file, Joined(base, QStringView(file).mid(at.size() + 1))});
    return resolved;
}

} // namespace quillmark
