/*
 * Loads a forum folder's text files into a SourceTree, either all of them or just those a readme
 * may touch. A SourceFolder holds one listing of the folder; treeFor and everything choose paths
 * from it, and read does the loading for both. Decoded text is kept between calls, so a later call
 * on the same object gets the text as first read. The free functions use a temporary SourceFolder
 * and keep nothing.
 */
#include "sourcecheck/sourcetree.h"

#include "document/readmesteps.h"
#include "sourcecheck/sourcepath.h"
#include "sourcecheck/treeversion.h"

#include <algorithm>

namespace quillmark {

namespace {

QString FileNameKey(QStringView path)
{
    // Without a slash the index is -1 and the whole path is used. Lower case lets names match
    // whatever case the readme uses.
    const qsizetype slash = qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.sliced(slash + 1).toString().toLower();
}

// The file names an OPEN's first line could mean: of the line, and of each
// word of it, without quotes and closing punctuation.
void AddNamedKeys(const QString &line, QSet<QString> &keys)
{
    // Collects too much on purpose: the words serve a name followed by remarks, the whole line a
    // name with spaces in it. A stray word costs nothing unless a file bears that name.
    QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    words.append(line.trimmed());
    for (QString word : std::as_const(words)) {
        word = word.trimmed();
        // The loops peel nested marks: "include/functions.php" in quotes with a comma after it
        // loses the comma, then both quotes, and gives the key "functions.php".
        while (!word.isEmpty() && QStringView(u"\"'`,;:)").contains(word.back()))
            word.chop(1);
        while (!word.isEmpty() && QStringView(u"\"'`(").contains(word.front()))
            word.remove(0, 1);
        if (!word.isEmpty())
            keys.insert(FileNameKey(word));
    }
}

} // namespace

// A failed listing is not reported here; read returns its error.
SourceFolder::SourceFolder(const QString &folder) : m_listing(ListTree(folder)) {}

SourceFolder::SourceFolder(TreeListing listing) : m_listing(std::move(listing)) {}

SourceTreeReadResult SourceFolder::treeFor(QStringView readme)
{
    QSet<QString> keys;
    QStringList folders; // that a DELETE may name whole, as "include/old/"
    for (const ReadmeStep &step : ParseReadmeSteps(readme)) {
        if (step.role == StepRole::Open && !step.body.isEmpty())
            AddNamedKeys(step.body.first(), keys);
        if (step.role == StepRole::DeleteFile)
            for (const QString &line : step.body) {
                AddNamedKeys(line, keys);
                const QString folder = CleanSourcePath(line.trimmed().section(u' ', 0, 0));
                // The slash added back keeps "img/old" from also taking in "img/older/a.png". For
                // a line that names a file, the entry simply matches nothing.
                if (!folder.isEmpty())
                    folders.append(folder + u'/');
            }
    }
    QStringList named;
    // Selecting by file name brings in same-named files from other folders too, so
    // ResolveSourcePath can still see that a bare name is not unique. Names are compared as text,
    // but the listing's own path is what gets read.
    for (const TreeEntry &entry : std::as_const(m_listing.files)) {
        const QString path = TreePathAsText(entry.path);
        if (keys.contains(FileNameKey(path)) ||
            std::any_of(folders.cbegin(), folders.cend(),
                        [&](const QString &folder) { return path.startsWith(folder); }))
            named.append(entry.path);
    }
    // These files are needed: one over the size limit ends the read with an error instead of being
    // left out, which would look like a missing file.
    SourceTreeReadResult result = read(named, true);
    if (!result.ok)
        return result;
    // The version is read where it can be; a file too large for it is left out.
    SourceTreeReadResult declaring = read(VersionDeclaringFiles(), false);
    if (!declaring.ok)
        return declaring;
    // A file in both reads is harmless: its text comes from the same store, so the insert replaces
    // it with equal text.
    result.tree.insert(declaring.tree);
    result.encodings.insert(declaring.encodings);
    return result;
}

SourceTreeReadResult SourceFolder::everything()
{
    QStringList paths;
    paths.reserve(m_listing.files.size());
    for (const TreeEntry &entry : std::as_const(m_listing.files))
        paths.append(entry.path);
    return read(paths, false);
}

SourceTreeReadResult SourceFolder::read(const QStringList &paths, bool needed)
{
    SourceTreeReadResult result;
    if (!m_listing.ok) {
        result.error = m_listing.error;
        return result;
    }
    for (const QString &path : paths) {
        // Paths that are missing, too large or not text are marked as tried as well, so they are
        // not looked at again. The error returns below leave before the mark is set, so a failed
        // path is tried afresh on the next call.
        if (!m_tried.contains(path)) {
            const TreeEntry *entry = m_listing.find(path);
            if (needed && entry && entry->size > m_listing.limits.maxTextBytes) {
                result.error = QStringLiteral("\"%1/%2\" is larger than %3 MB, the limit for a "
                                              "file read as text.")
                                   .arg(m_listing.root, path)
                                   .arg(m_listing.limits.maxTextBytes / (qint64(1024) * 1024));
                return result;
            }
            if (entry && entry->size <= m_listing.limits.maxTextBytes) {
                const TreeFileRead bytes =
                    ReadTreeFile(m_listing, path, m_listing.limits.maxTextBytes);
                if (!bytes.ok) {
                    result.error = bytes.error;
                    return result;
                }
                TreeText text = DecodeTreeText(bytes.bytes);
                if (text.isText) {
                    m_read.insert(path, text.text);
                    // Only other encodings are recorded, so a path in the tree without an entry
                    // here is UTF-8.
                    if (text.encoding != TextEncoding::Utf8)
                        m_encodings.insert(path, text.encoding);
                }
            }
            m_tried.insert(path);
        }
        // A path with no stored text is passed over without an error; callers have to check the
        // tree for it.
        if (const auto it = m_read.constFind(path); it != m_read.constEnd()) {
            result.tree.insert(path, *it);
            if (const auto enc = m_encodings.constFind(path); enc != m_encodings.constEnd())
                result.encodings.insert(path, *enc);
        }
    }
    // Set only once the whole list is done. After an error the tree may hold the files read so
    // far, so check ok first.
    result.ok = true;
    return result;
}

SourceTreeReadResult ReadSourceTree(const QString &folder)
{
    return SourceFolder(folder).everything();
}

SourceTreeReadResult ReadSourceTreeFor(const QString &folder, QStringView readme)
{
    return SourceFolder(folder).treeFor(readme);
}

} // namespace quillmark
