#pragma once

#include "sourcecheck/sourcetree.h"

#include <QByteArray>
#include <QMap>

namespace quillmark {

// The files of a draft's folders that its source trees leave out, by path
// relative to the folder: files that are no text (images and the like), text
// too large to read, and the files found on one side only. Each maps to a
// digest of its bytes where the draft compared it, else to an empty digest:
// enough to tell whether it is new or changed.
using OpaqueFiles = QMap<QString, QByteArray>;

struct DraftFolder
{
    bool ok = false;
    TreeListing listing; // every file, through the file layer's tree reader
    // After ReadDraftDifferences: the files that differ from the other folder.
    SourceTree tree;
    OpaqueFiles opaque;
    // The files that declare the forum's version, for the draft's header.
    SourceTree declaring;
    QString error; // plain words naming the folder, when !ok
};

// Lists a folder for drafting; reads no file yet. Never writes anything.
DraftFolder ReadDraftFolder(const QString &folder);

// Reads what the draft compares of two listed folders. A file in both is
// read only when the sizes differ or, the sizes equal, the hashes: it then
// goes into both trees where both sides are text, else into both opaque
// lists with its digests. A file the same on both sides is left out of both,
// and a file on one side only is listed in that side's opaque files, unread.
// False, with the error naming the file, when a file cannot be read.
bool ReadDraftDifferences(DraftFolder &stock, DraftFolder &modded, QString *error);

} // namespace quillmark
