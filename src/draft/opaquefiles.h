#pragma once

#include "sourcecheck/sourcetree.h"

#include <QByteArray>
#include <QMap>

namespace quillmark {

// The files of a folder that its source tree leaves out (binary files such as
// images, and text too large to read), by path relative to the folder, each
// with a digest of its bytes: enough to tell whether it is new or changed.
using OpaqueFiles = QMap<QString, QByteArray>;

struct DraftFolder
{
    bool ok = false;
    SourceTree tree;
    OpaqueFiles opaque;
    QString error; // plain words naming the folder, when !ok
};

// Reads a folder for drafting: its text files as the source check reads them,
// and every other file as a digest. Never writes anything.
DraftFolder ReadDraftFolder(const QString &folder);

} // namespace quillmark
