#include "draft/opaquefiles.h"

#include "sourcecheck/treeversion.h"

#include <QCryptographicHash>

namespace quillmark {

namespace {

struct Side
{
    DraftFolder &folder;
    TreeFileRead bytes; // the file's bytes when read as text, else its digest
    TreeText text;
};

// Reads one side of a changed file: as text when it is small enough,
// else only its digest.
bool ReadSide(Side &side, const TreeEntry &entry, QString *error)
{
    const TreeListing &listing = side.folder.listing;
    if (entry.size <= listing.limits.maxTextBytes) {
        side.bytes = ReadTreeFile(listing, entry.path, listing.limits.maxTextBytes);
        if (side.bytes.ok)
            side.text = DecodeTreeText(side.bytes.bytes);
    } else {
        side.bytes = HashTreeFile(listing, entry.path);
    }
    if (!side.bytes.ok && error)
        *error = side.bytes.error;
    return side.bytes.ok;
}

QByteArray Digest(const Side &side, const TreeEntry &entry)
{
    if (entry.size > side.folder.listing.limits.maxTextBytes)
        return side.bytes.bytes; // HashTreeFile's digest
    return QCryptographicHash::hash(side.bytes.bytes, QCryptographicHash::Sha256);
}

} // namespace

DraftFolder ListDraftFolder(const QString &folder)
{
    DraftFolder result;
    result.listing = ListTree(folder);
    result.ok = result.listing.ok;
    result.error = result.listing.error;
    return result;
}

DraftFolder ReadDraftFolder(const QString &folder)
{
    DraftFolder result = ListDraftFolder(folder);
    for (const TreeEntry &entry : std::as_const(result.listing.files)) {
        if (!result.ok)
            break;
        Side side{result, {}, {}};
        if (!ReadSide(side, entry, &result.error))
            result.ok = false;
        else if (side.text.isText)
            result.tree.insert(entry.path, side.text.text);
        else
            result.opaque.insert(entry.path, Digest(side, entry));
    }
    if (!result.ok) {
        result.tree.clear();
        result.opaque.clear();
    }
    return result;
}

bool ReadDraftDifferences(DraftFolder &stock, DraftFolder &modded, QString *error)
{
    stock.tree.clear();
    stock.opaque.clear();
    modded.tree.clear();
    modded.opaque.clear();
    const QStringList versionFiles = VersionDeclaringFiles();
    // A file on one side only is read as it is: the header and the package
    // look at what is uploaded.
    const auto readAlone = [error](DraftFolder &folder, const TreeEntry &entry) {
        Side side{folder, {}, {}};
        if (!ReadSide(side, entry, error))
            return false;
        if (side.text.isText)
            folder.tree.insert(entry.path, side.text.text);
        else
            folder.opaque.insert(entry.path, Digest(side, entry));
        return true;
    };
    for (const TreeEntry &entry : std::as_const(stock.listing.files)) {
        if (!modded.listing.find(entry.path) && !readAlone(stock, entry))
            return false;
    }
    for (const TreeEntry &after : std::as_const(modded.listing.files)) {
        const TreeEntry *before = stock.listing.find(after.path);
        if (!before) {
            if (!readAlone(modded, after))
                return false;
            continue;
        }
        // Sizes first: of two files of one size, a large one is compared by
        // its hash, a small one by the bytes read for its text anyway. A file
        // the same on both sides is left out.
        Side old{stock, {}, {}}, now{modded, {}, {}};
        if (!ReadSide(old, *before, error) || !ReadSide(now, after, error))
            return false;
        const bool same = before->size == after.size && old.bytes.bytes == now.bytes.bytes;
        if (same && !versionFiles.contains(after.path))
            continue;
        if (old.text.isText && now.text.isText) {
            stock.tree.insert(after.path, old.text.text);
            modded.tree.insert(after.path, now.text.text);
        } else {
            stock.opaque.insert(after.path, Digest(old, *before));
            modded.opaque.insert(after.path, Digest(now, after));
        }
    }
    return true;
}

} // namespace quillmark
