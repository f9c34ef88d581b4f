#pragma once

#include "sourcecheck/sourcetree.h"

#include <QByteArray>
#include <QMap>

namespace quillmark {

// The files of a draft's folders that its source trees leave out, by path
// relative to the folder: files that are no text (images and the like) and
// text too large to read, each with a SHA-256 of its bytes: enough to tell
// whether it is new or changed.
using OpaqueFiles = QMap<QString, QByteArray>;

struct DraftFolder
{
    bool ok = false;
    TreeListing listing; // every file, through the file layer's tree reader
    // After ReadDraftDifferences: the files that differ from the other folder.
    SourceTree tree;
    OpaqueFiles opaque;
    QString error; // plain words naming the folder, when !ok
};

// Lists a folder for drafting; reads no file yet. Never writes anything.
DraftFolder ListDraftFolder(const QString &folder);

// Lists a folder and reads every file of it: text into the tree, the rest
// as digests. For a folder compared with another, ListDraftFolder and
// ReadDraftDifferences read less.
DraftFolder ReadDraftFolder(const QString &folder);

// Reads what the draft compares of two listed folders. Of a file in both,
// the sizes are compared first, then the bytes (over the text limit, their
// hashes): a file the same on both sides is left out of both (but for the
// files that declare the forum's version, for the header); a changed one
// goes into both trees where both sides are text, else into both opaque
// lists with its digests. A file on one side only goes into that side's
// tree or opaque files.
// False, with the error naming the file, when a file cannot be read.
bool ReadDraftDifferences(DraftFolder &stock, DraftFolder &modded, QString *error);

} // namespace quillmark
