/*
 * Registers the package options and turns them into the mod's files that go with a readme.
 * AddPackageOptions has to run before the parser parses, ChoosePackage after it.
 */
#include "cli/packageoption.h"

#include "cli/console.h"
#include "package/packagecheck.h"

namespace quillmark {

void AddPackageOptions(CommandParser &parser)
{
    parser.addOption(QCommandLineOption(
        QStringLiteral("package"),
        QStringLiteral("The mod's files, as published: the folder that holds them beside the "
                       "readme, under files/ or under upload/ (default: the readme's folder, "
                       "when it holds more than documents)."),
        QStringLiteral("DIR")));
    parser.addOption(QCommandLineOption(QStringLiteral("no-package"),
                                        QStringLiteral("Check the readme without its files.")));
}

PackageChoice ChoosePackage(const CommandParser &parser, const QString &readmePath,
                            QStringView readme)
{
    PackageChoice choice;
    QString folder;
    // --package wins when both options are given, and the readme's own folder is then not looked
    // for.
    if (parser.isSet(QStringLiteral("package")))
        folder = parser.value(QStringLiteral("package"));
    else if (!parser.isSet(QStringLiteral("no-package")))
        folder = ReadmePackageFolder(readmePath, readme);
    // Having no package is no failure: ok stays true and the package empty. An empty --package
    // value ends here too.
    if (folder.isEmpty())
        return choice;
    ModPackageReadResult read = ReadModPackage(folder);
    if (!read.ok) {
        PrintError(PlainText(read.error) + u'\n');
        choice.ok = false;
        return choice;
    }
    choice.package = std::move(read.package);
    return choice;
}

} // namespace quillmark
