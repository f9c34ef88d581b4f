#pragma once

#include "draft/draftreadme.h"
#include "package/modpackage.h"
#include "sourcecheck/player.h"

namespace quillmark {

// The UPLOAD lines that name the draft's new files as the package holds
// them: each file by its path in the package and the folder it goes to
// ("files/include/x.php to /include/"), a new folder whose files all go
// there in the package's own layout as one line ("files/img/x/ to
// /img/x/"). A file is the package's when its content is the same; a new
// file the package lacks is named by its path in the tree, for the check to
// report.
QStringList PackageUploadLines(const Draft &draft, const DraftFolder &stock,
                               const DraftFolder &modded, const ModPackage &package);

struct PackageDraft
{
    ProvedDraft proved; // the steps, each file's proved as they were made
    QString text;       // the readme as written, header filled
    // Played back with the package's files against the stock tree: every
    // step clean, every file as in the modded tree, every removed file deleted.
    bool reproduced = false;
    QStringList findings;  // steps that did not play cleanly, "N. TITLE: message"
    QStringList differing; // files that do not come out as in the modded tree
};

// Drafts the readme of the mod that turns the stock tree into the modded one,
// uploading the new files from the package: the UPLOAD lines follow its
// layout, Affects DB is Yes when it holds install_mod.php, and the draft is
// proved by playing its text with the package's files.
PackageDraft DraftWithPackage(const QString &readme, const DraftFolder &stock,
                              const DraftFolder &modded, const ModPackage &package,
                              DraftReadmeOptions options = {});

// The modded tree a play leaves: its text files, and the stock's opaque files
// with the uploaded ones (digests of the package's bytes), as ReadDraftFolder
// would read the folder after the install.
DraftFolder PlayedFolder(const DraftFolder &stock, const PlayResult &played,
                         const ModPackage &package);

} // namespace quillmark
