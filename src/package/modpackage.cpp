/*
 * Lists a mod's folder and divides its files into documents and files to upload, judging by name.
 * ReadModPackage walks the folder, refuses what is too large or badly named, sorts the paths,
 * splits them with IsPackageDocument and picks the layout root. hasFolder and filesUnder search by
 * that sort order. DefaultPackageFolder uses the same rule to find a package from its readme, and
 * PackageReadmes looks for readmes among the documents.
 */
#include "package/modpackage.h"

#include "files/treereader.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace quillmark {

namespace {

// The folder names that hold the uploaded files in the published layouts.
const QStringList &LayoutRoots()
{
    static const QStringList roots{QStringLiteral("files"), QStringLiteral("upload"),
                                   QStringLiteral("uploads")};
    return roots;
}

// Documents about the mod wherever they stand, by name (before the first
// full stop, any case).
bool IsDocumentAnywhere(QStringView base)
{
    // Prefixes take in variants: "licen" covers both licence and license, "readme" also README-fr.
    // "copying" must be the whole name.
    return base.startsWith(u"readme", Qt::CaseInsensitive) ||
           base.startsWith(u"lisezmoi", Qt::CaseInsensitive) ||
           base.startsWith(u"licen", Qt::CaseInsensitive) ||
           base.startsWith(u"screenshot", Qt::CaseInsensitive) ||
           base.compare(u"copying", Qt::CaseInsensitive) == 0;
}

// Notes about the mod beside its readme, by name.
bool IsNoteName(QStringView base)
{
    // Whole names only: "install" is a note, "install_mod" is not.
    for (const char16_t *name : {u"changelog", u"changes", u"history", u"todo", u"howto", u"done",
                                 u"credits", u"authors", u"notes", u"install", u"gpl"})
        if (base.compare(QStringView(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool HasSuffix(QStringView name, std::initializer_list<const char16_t *> suffixes)
{
    // Compared with the end of the full name, so "mod.tar.gz" is matched by ".gz".
    for (const char16_t *suffix : suffixes)
        if (name.endsWith(QStringView(suffix), Qt::CaseInsensitive))
            return true;
    return false;
}

// QDir lists no file whose name's bytes are not UTF-8; the tree reader does.
// Such a file would be left out of the zip and of the install without a word.
// The first one of the package (hidden files aside), or empty.
QString NameNotUtf8(const QString &folder)
{
    for (const TreeEntry &entry : ListTree(folder).files) {
        // The package listing leaves hidden files out, so their names must not cause a refusal.
        if (entry.path.startsWith(u'.') || entry.path.contains(u"/."))
            continue;
        for (const QChar c : entry.path)
            if (c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF)
                return entry.path;
    }
    return {};
}

} // namespace

bool IsPackageDocument(QStringView path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const QStringView name = path.mid(slash + 1);
    // The base ends at the first full stop: "readme.fr.txt" gives "readme".
    const qsizetype dot = name.indexOf(u'.');
    const QStringView base = dot < 0 ? name : name.left(dot);
    if (IsDocumentAnywhere(base))
        return true;
    // For a file at the root slash is -1, and left(-1) would return the whole name as if it were a
    // folder. With 0 the path is empty and nothing matches.
    for (QStringView folder : path.left(qMax(slash, qsizetype(0))).split(u'/'))
        if (folder.startsWith(u"screenshot", Qt::CaseInsensitive))
            return true;
    // Below the root, notes and archives are files to upload: "notes.txt" is a document,
    // "files/lang/notes.txt" is not.
    if (slash >= 0)
        return false;
    // At the root: notes and the author's released archives.
    return dot < 0 || IsNoteName(base) ||
           HasSuffix(name, {u".txt", u".md", u".markdown", u".rst", u".pdf", u".zip", u".tar",
                            u".gz", u".tgz", u".bz2", u".xz", u".7z", u".rar"});
}

bool ModPackage::hasFolder(QStringView path) const
{
    if (path.isEmpty())
        return !files.isEmpty();
    // The closing slash keeps "lang" from matching "language/en.php".
    const QString prefix = path.toString() + u'/';
    // The files are sorted: the first one at or after the prefix tells.
    const auto it = std::lower_bound(files.cbegin(), files.cend(), prefix);
    return it != files.cend() && it->startsWith(prefix);
}

QStringList ModPackage::filesUnder(QStringView under) const
{
    if (under.isEmpty())
        return files;
    const QString prefix = under.toString() + u'/';
    QStringList found;
    // Paths with the same prefix stand together in the sorted list, so the loop can stop at the
    // first that lacks it. With a.php, lang/en.php, lang/fr.php and lib.php, "lang" starts at
    // lang/en.php and ends at lib.php.
    for (auto it = std::lower_bound(files.cbegin(), files.cend(), prefix);
         it != files.cend() && it->startsWith(prefix); ++it)
        found.append(*it);
    return found;
}

QString ModPackage::placeOf(const QString &file) const
{
    // With the root "files", "files/lang/en.php" gives "lang/en.php" and "index.php" stays as it
    // is.
    if (!layoutRoot.isEmpty() && file.startsWith(layoutRoot + u'/'))
        return file.mid(layoutRoot.size() + 1);
    return file;
}

ModPackageReadResult ReadModPackage(const QString &folder)
{
    ModPackageReadResult result;
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.exists()) {
        result.error = QStringLiteral("The package folder \"%1\" does not exist.").arg(folder);
        return result;
    }
    if (!info.isDir()) {
        result.error = QStringLiteral("The package \"%1\" is not a folder.").arg(folder);
        return result;
    }
    // Made absolute, so that later reads do not depend on the current directory.
    const QDir root(info.absoluteFilePath());
    if (!root.isReadable()) {
        result.error = QStringLiteral("The package folder \"%1\" cannot be read.").arg(folder);
        return result;
    }
    QStringList all;
    qint64 bytes = 0;
    // Links are not followed: a package holds its own files.
    QDirIterator it(root.path(), QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo file = it.fileInfo();
        if (!file.isFile() || file.isSymLink())
            continue;
        all.append(root.relativeFilePath(file.filePath()));
        bytes += file.size();
        // Tested during the walk, so a huge folder is given up early; the numbers in the message
        // are those reached so far, not the totals. Exactly at a limit is still accepted.
        if (all.size() > kMaxPackageFiles || bytes > kMaxPackageBytes) {
            result.error = QStringLiteral("The package folder \"%1\" holds more than a mod could: "
                                          "over %2 files or %3 MB (limits %4 files, %5 MB).")
                               .arg(folder)
                               .arg(all.size())
                               .arg(bytes / (qint64(1024) * 1024))
                               .arg(kMaxPackageFiles)
                               .arg(kMaxPackageBytes / (qint64(1024) * 1024));
            return result;
        }
    }
    // This needs a second listing, because the walk above does not show such names.
    if (const QString name = NameNotUtf8(root.path()); !name.isEmpty()) {
        result.error = QStringLiteral("The package folder \"%1\" holds \"%2\", whose name is not "
                                      "UTF-8: a zip and a forum name their files in UTF-8. "
                                      "Rename it.")
                           .arg(folder, name);
        return result;
    }
    // Sorting before the split leaves both lists sorted. The binary searches in hasFolder and
    // filesUnder give wrong answers without it.
    all.sort();
    ModPackage &package = result.package;
    package.folder = root.path();
    for (const QString &path : std::as_const(all))
        (IsPackageDocument(path) ? package.documents : package.files).append(path);
    // The layout root: the published folder of uploads that holds the most files.
    qsizetype most = 0;
    for (const QString &name : LayoutRoots()) {
        for (const QString &entry : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            // The names on disk are compared in any case but kept as spelled, since placeOf
            // compares the root exactly.
            if (entry.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            const qsizetype count = package.filesUnder(entry).size();
            // Documents are not counted. A folder without files to upload is never chosen, and on
            // a tie the first in LayoutRoots order stays: 3 files under "files" and 7 under
            // "upload" give "upload".
            if (count > most) {
                most = count;
                package.layoutRoot = entry;
            }
        }
    }
    result.ok = true;
    return result;
}

QString DefaultPackageFolder(const QString &readmePath)
{
    if (readmePath.isEmpty() || readmePath == u"-")
        return {};
    const QFileInfo readme(readmePath);
    const QDir folder = readme.absoluteDir();
    // Looks at the top level only and stops at the first folder or non-document. A folder holding
    // just README.txt and LICENSE gives an empty result.
    QDirIterator it(folder.path(), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo entry = it.fileInfo();
        if (entry.isDir() || !IsPackageDocument(entry.fileName()))
            return folder.path();
    }
    return {};
}

QStringList PackageReadmes(const ModPackage &package)
{
    QStringList readmes;
    for (const QString &path : package.documents) {
        if (path.contains(u'/'))
            continue;
        // Marker lines are ASCII in every encoding a readme is written in.
        bool ok = false;
        const QByteArray bytes = ReadPackageFile(package, path, &ok);
        // A document that cannot be read, or has 16 MB or more, is passed over without an error.
        if (ok && bytes.size() < qsizetype(16) * 1024 * 1024 && bytes.contains("#---------"))
            readmes.append(path);
    }
    return readmes;
}

QByteArray ReadPackageFile(const ModPackage &package, const QString &file, bool *ok)
{
    QFile f(package.folder + u'/' + file);
    const bool opened = f.open(QIODevice::ReadOnly);
    QByteArray bytes = opened ? f.readAll() : QByteArray();
    // The error is looked at after reading, since a read can fail partway and leave some bytes. An
    // empty file also gives no bytes, so *ok is what tells it from a failure.
    if (ok)
        *ok = opened && f.error() == QFileDevice::NoError;
    return bytes;
}

} // namespace quillmark
