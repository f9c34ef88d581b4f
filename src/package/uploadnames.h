#pragma once

#include "document/readmesteps.h"
#include "package/modpackage.h"
#include "sourcecheck/sourcetree.h"

#include <QList>

namespace quillmark {

// One file or folder an UPLOAD step names, as the readme writes it: a bare
// name ("install_mod.php"), a path ("plugins/AP_Polls.php", "/games"), the
// package's layout in front ("files/x.php", "upload/img/movepost/*"), each
// optionally followed by where it goes ("x.php to /include/",
// "files/ to /") and a remark in parentheses.
struct UploadName
{
    qint32 line = 0;     // 0-based line of the readme
    QString named;       // the name as written
    QString destination; // what follows "to", as written; empty when nothing does
};

// The names of an UPLOAD step's body, one per line that names something:
// lines of prose ("Copy the following files to your forum:"), a lone "or",
// drawings of the tree and addresses are passed over. A word without a
// folder or an extension counts as a name when the package has it ("games").
QList<UploadName> ReadUploadNames(const QStringList &body, qint32 bodyLine,
                                  const ModPackage &package);

// Whether the marker line opens an UPLOAD step (in any of its known forms).
bool IsUploadMarker(QStringView markerLine);

// A package file and the path of the tree it is uploaded to.
struct UploadTarget
{
    QString file; // relative to the package's folder
    QString path; // relative to the forum's root

    friend bool operator==(const UploadTarget &, const UploadTarget &) = default;
};

struct ResolvedUpload
{
    UploadName name;
    bool found = false;
    QString packagePath; // the file or folder the name stands for
    QList<UploadTarget> targets;
    QString suggestion;  // when not found: the package's nearest name, if one is near
    QStringList several; // when not found: a bare name that several files have
    // Found, but its destination leaves the forum's folder ("../x"): nothing
    // is uploaded.
    bool leavesTheForum = false;
};

// What the name stands for in the package and where each file goes. The
// name is tried as written, under the layout root, and without a layout
// root the package does not have ("files/x.php" beside the readme); a bare
// name that exactly one file has is that file. Letter case counts. The
// destination's first folder is dropped when it stands for the forum's root
// ("/your_forum_folder/"); a destination that ends in "/", is the root, or
// is a folder of the tree takes the file under its own name.
ResolvedUpload ResolveUploadName(const UploadName &name, const ModPackage &package,
                                 const SourceTree &tree);

// Levenshtein distance, for suggesting names; exposed for tests.
qsizetype EditDistance(QStringView a, QStringView b);

} // namespace quillmark
