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
// --no-package is set, the one the readme comes with (ReadmePackageFolder,
// the rule the language server follows too). A package that cannot be read
// is reported on standard error.
PackageChoice ChoosePackage(const CommandParser &parser, const QString &readmePath,
                            QStringView readme);

} // namespace quillmark
