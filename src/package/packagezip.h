#pragma once

#include "package/modpackage.h"

namespace quillmark {

struct PackageZipResult
{
    bool ok = false;
    QStringList entries; // the archive's names, in the order written
    QString error;       // plain words, when !ok
};

// The names a release zip of the package holds: its readmes and other
// documents beside them, and its files, each at its path in the package (the
// layout kept), sorted; the author's own archives at the root are left out,
// and so is `leaveOut` (the zip being written, when it lies in the package).
QStringList PackageZipEntries(const ModPackage &package, const QString &leaveOut = {});

// Writes the release zip of the package to zipPath (replacing a file there):
// every entry deflated, sorted by name, stamped with its file's modification
// time (no later than SOURCE_DATE_EPOCH when that is set) and the mode 0644,
// so that the same files give the same bytes. Nothing is left at zipPath on
// failure.
PackageZipResult WritePackageZip(const ModPackage &package, const QString &zipPath);

} // namespace quillmark
