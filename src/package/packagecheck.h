#pragma once

#include "document/checkreadme.h"
#include "package/uploadnames.h"
#include "sourcecheck/player.h"
#include "sourcecheck/unifieddiff.h"

namespace quillmark {

// Every UPLOAD step's names, resolved against the package, in readme order.
// The tree (the forum's, when known) tells a destination folder from a new
// file name ("x.php to /include").
QList<ResolvedUpload> ResolvePackageUploads(QStringView readme, const ModPackage &package,
                                            const SourceTree &tree = {});

// Whether the readme has an UPLOAD step.
bool HasUploadStep(QStringView readme);

// The package a readme comes with when none is given: its folder, when the
// readme has an UPLOAD step and the folder holds more than documents (a
// readme that uploads nothing is not taken to own the files around it).
// Empty otherwise, and for standard input ("-") or a readme of no file.
QString ReadmePackageFolder(const QString &readmePath, QStringView readme);

// The package's files that no UPLOAD names, a folder none of whose files is
// named counted once as the folder ("img/arcade").
QStringList PackageFilesNotNamed(const ModPackage &package, const QList<ResolvedUpload> &uploads);

// The package's findings in the lint's terms: "package-missing-file" (error,
// at the line of a name the package does not have, with the nearest name
// when one is near) and "package-not-uploaded" (warning, at the first UPLOAD
// marker: a package file or folder that no UPLOAD names).
Findings PackageFindings(QStringView readme, const ModPackage &package,
                         const QList<ResolvedUpload> &uploads);

// The player's hook that uploads the package's files: each UPLOAD step
// copies the files its names stand for into the tree; a name the package
// does not have makes the step fail.
UploadHook PackageUploadHook(const ModPackage &package);

// The package's findings for the readme, its names resolved against the tree.
Findings PackageFindings(QStringView readme, const ModPackage &package, const SourceTree &tree);

// The play's findings with the package's files uploaded (see SourceFindings).
// Those on an UPLOAD step are left out: the package's say the same, at the name.
Findings SourceFindingsWithPackage(QStringView readme, const SourceTree &tree,
                                   const ModPackage &package);
// The same, of a play already made with the package (PlayWithPackage).
Findings SourceFindingsWithPackage(QStringView readme, const ModPackage &package,
                                   const PlayResult &played);

// The lint's findings, the package's, and with a tree the play's, sorted by line.
Findings CheckReadmeWithPackage(QStringView readme, const ModPackage &package,
                                const SourceTree *tree);

// The readme played against the tree with the package's files uploaded.
PlayResult PlayWithPackage(QStringView readme, const SourceTree &tree, const ModPackage &package);

// The install's diff as patch(1) reads it (see InstallDiffBytes), the
// uploaded files among the new ones, in their own encodings; uploaded files
// that are not text are named as diff(1) names binary files.
InstallDiffBytesResult PackageInstallDiff(const SourceTree &tree, const SourceEncodings &encodings,
                                          const PlayResult &result);

} // namespace quillmark
