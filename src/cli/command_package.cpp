// package DIR -o MOD.zip [--source DIR]: checks the mod's readme against its
// files (and the forum, when given) and writes the zip it is published as.

#include "cli/checkoutput.h"
#include "cli/cli.h"
#include "cli/commandparser.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/readmeio.h"
#include "package/packagecheck.h"
#include "package/packagezip.h"

namespace quillmark {

namespace {

// The findings of every readme of the package, as `check --package` gives
// them, counting the errors; nullopt when a readme cannot be read (the reason
// is printed).
std::optional<QList<ReportedFinding>> CheckPackageReadmes(const ModPackage &package,
                                                          const QStringList &readmes,
                                                          const SourceTree *tree, int &errors)
{
    QList<ReportedFinding> report;
    for (const QString &name : readmes) {
        // The names are relative to the package folder: the full path is for reading, while the
        // report below keeps the short name.
        const QString path = package.folder + u'/' + name;
        const ReadmeInput input = ReadReadme(path);
        // One unreadable readme gives up the whole check, and findings gathered from earlier
        // readmes are dropped with the report.
        if (!input.ok)
            return std::nullopt;
        for (const Finding &finding : CheckReadmeWithPackage(input.decoded.text, package, tree)) {
            // Adds to the caller's counter without resetting it, so the caller must start it at 0.
            // Findings of other severities are reported but not counted, and so do not stop the
            // zip.
            errors += finding.severity == Severity::Error ? 1 : 0;
            report.append({name, finding, {}});
        }
    }
    return report;
}

// The forum in the folder --source names; nullopt when it cannot be read (the
// reason is printed).
std::optional<SourceTree> ReadForum(const QString &source)
{
    if (const std::optional<QString> notAFolder = NotAFolder(source)) {
        PrintError(PlainText(*notAFolder) + u'\n');
        return std::nullopt;
    }
    SourceTreeReadResult read = ReadSourceTree(source);
    if (!read.ok) {
        PrintError(PlainText(read.error) + u'\n');
        return std::nullopt;
    }
    // The tree is a member of a local, which a return does not move by itself; without std::move
    // it would be copied into the optional.
    return std::move(read.tree);
}

} // namespace

// Works through gates, each of which returns before the zip is touched: the arguments, the mod's
// folder, the forum if one is named, the presence of a readme, and the findings. WritePackageZip
// is reached with no error counted, though warnings may have been printed.
int RunPackageCommand(const QStringList &arguments)
{
    CommandParser parser(
        QStringLiteral("package"), {QStringLiteral("package DIR -o MOD.zip [--source DIR]")},
        QStringLiteral("Checks the mod in DIR as `check --package DIR` does (the readme's "
                       "problems, every file its UPLOAD steps name, and with --source the "
                       "install against the forum there) and, when no error is found, writes "
                       "the zip mods are published as: the readmes and the other documents "
                       "at its root, the files in the package's layout. The same files give "
                       "the same bytes: entries sorted, each stamped with its file's time "
                       "(no later than SOURCE_DATE_EPOCH when set). Exit status 0 when the "
                       "zip is written, 1 when an error refuses it, 2 when a file or folder "
                       "cannot be read or the zip cannot be written."));
    parser.addOption(QCommandLineOption({QStringLiteral("o"), QStringLiteral("output")},
                                        QStringLiteral("The zip to write."),
                                        QStringLiteral("MOD.zip")));
    parser.addOption(QCommandLineOption(QStringLiteral("source"),
                                        QStringLiteral("Also install the mod into the forum in "
                                                       "this folder, in memory."),
                                        QStringLiteral("DIR")));
    parser.addPositional(QStringLiteral("DIR"), QStringLiteral("The mod's folder: its readme "
                                                               "and files."));
    if (const auto status = parser.parse(arguments))
        return *status;
    if (parser.positional().size() != 1)
        return parser.usageError(QStringLiteral("give exactly one DIR."));
    // The parser does not insist on an option being given, so the missing output is caught here,
    // before any folder is read.
    if (!parser.isSet(QStringLiteral("output")))
        return parser.usageError(QStringLiteral("give the zip to write with -o MOD.zip."));

    const QString folder = parser.positional().first();
    if (const std::optional<QString> notAFolder = NotAFolder(folder)) {
        PrintError(PlainText(*notAFolder) + u'\n');
        return kExitError;
    }
    const ModPackageReadResult read = ReadModPackage(folder);
    if (!read.ok) {
        PrintError(PlainText(read.error) + u'\n');
        return kExitError;
    }
    // A reference into read, which must stay alive as long as package is used.
    const ModPackage &package = read.package;
    // Stays empty without --source. That is a normal case, told apart from a forum that could not
    // be read by testing the option first.
    std::optional<SourceTree> tree;
    if (parser.isSet(QStringLiteral("source"))) {
        tree = ReadForum(parser.value(QStringLiteral("source")));
        if (!tree)
            return kExitError;
    }

    const QStringList readmes = PackageReadmes(package);
    // Without this test a folder with no readme would give an empty report, count 0 errors and be
    // zipped unchecked.
    if (readmes.isEmpty()) {
        PrintError(PlainText(QStringLiteral("%1 holds no readme with install steps; nothing was "
                                            "written.")
                                 .arg(folder)) +
                   u'\n');
        return kExitError;
    }
    int errors = 0;
    // The check takes a pointer so that a null can mean "no forum given"; it points into the
    // optional above, which outlives the call.
    const std::optional<QList<ReportedFinding>> report =
        CheckPackageReadmes(package, readmes, tree ? &*tree : nullptr, errors);
    if (!report)
        return kExitError;
    // As `check` prints them.
    PrintOut(FormatFindings(CheckFormat::Text, *report));
    const QString zip = parser.value(QStringLiteral("output"));
    // The findings are already on standard output by now; the count and the refusal go through
    // PrintError, so a redirected report holds findings alone. Two errors read "2 errors: MOD.zip
    // was not written".
    if (errors > 0) {
        PrintError(QStringLiteral("%1 %2: %3 was not written\n")
                       .arg(errors)
                       .arg(errors == 1 ? QStringLiteral("error") : QStringLiteral("errors"),
                            PlainText(zip)));
        return kExitProblems;
    }
    const PackageZipResult written = WritePackageZip(package, zip);
    // A failed write is status kExitError, unlike the kExitProblems above, so a script can tell a
    // faulty mod from a disk or path problem.
    if (!written.ok) {
        PrintError(PlainText(written.error) + u'\n');
        return kExitError;
    }
    // The success note goes through PrintError as well, which keeps standard output to the
    // findings. The number counts the zip's entries.
    PrintError(
        QStringLiteral("wrote %1: %2 files\n").arg(PlainText(zip)).arg(written.entries.size()));
    return kExitOk;
}

} // namespace quillmark
