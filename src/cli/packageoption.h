#pragma once

#include "cli/commandparser.h"
#include "package/modpackage.h"

namespace quillmark {

// --package DIR and --no-package, for the commands that read a readme with
// its mod's files.
void AddPackageOptions(CommandParser &parser);

struct PackageChoice
{
    bool ok = true;     // false: the package given cannot be read (the message is printed)
    ModPackage package; // empty when there is none
};

// The package for the readme: the one given with --package, or, unless
// --no-package is set, the readme's folder when the readme has an UPLOAD
// step and the folder holds more than documents (a readme that uploads
// nothing is not taken to own the files around it). A package that cannot
// be read is reported on standard error.
PackageChoice ChoosePackage(const CommandParser &parser, const QString &readmePath,
                            QStringView readme);

} // namespace quillmark
