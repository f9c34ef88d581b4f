// draft --stock DIR --modded DIR [-o OUT]: the steps that turn one tree into
// the other, proved by playing them back, as a readme.

#include "cli/cli.h"
#include "cli/commandparser.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/readmeio.h"
#include "draft/draftreadme.h"
#include "files/textencoding.h"
#include "package/packagedraft.h"

namespace quillmark {

namespace {

// Prints the reason itself, so the caller has only to return kExitError when it gets nothing.
std::optional<DraftFolder> ReadFolder(const QString &folder)
{
    DraftFolder read = ListDraftFolder(folder);
    if (!read.ok) {
        PrintError(PlainText(read.error) + u'\n');
        return std::nullopt;
    }
    return read;
}

void AddDraftOptions(CommandParser &parser)
{
    parser.addOption(QCommandLineOption(
        QStringLiteral("stock"), QStringLiteral("The forum as released."), QStringLiteral("DIR")));
    parser.addOption(QCommandLineOption(QStringLiteral("modded"),
                                        QStringLiteral("The same forum with the mod applied."),
                                        QStringLiteral("DIR")));
    parser.addOption(QCommandLineOption({QStringLiteral("o"), QStringLiteral("output")},
                                        QStringLiteral("Write the readme to OUT (\"-\": standard "
                                                       "output, the default)."),
                                        QStringLiteral("OUT")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("package"),
        QStringLiteral("The mod's files as published (beside the readme, files/ or upload/)."),
        QStringLiteral("DIR")));
    // The three header options differ only in name and help text. The value's name is the first
    // letter in upper case, so "title" shows as T, in line with the usage text.
    for (const auto &[name, what] :
         {std::pair{QStringLiteral("title"), QStringLiteral("The header's Mod title.")},
          std::pair{QStringLiteral("version"), QStringLiteral("The header's Mod version.")},
          std::pair{QStringLiteral("author"), QStringLiteral("The header's Author.")}})
        parser.addOption(QCommandLineOption(name, what, name.toUpper().left(1)));
}

// The steps between the two folders, played back against the stock one; with
// the package, the new files are uploaded from it.
PackageDraft DraftSteps(const DraftFolder &stock, const DraftFolder &modded,
                        const std::optional<ModPackage> &package, const DraftReadmeOptions &options)
{
    // Both branches fill the same struct, so the caller need not know whether a package was given.
    // Without one, `differing` is not filled in and ReportDraft has no file to list from it.
    PackageDraft drafted;
    if (package) {
        drafted = DraftWithPackage(QString(), stock, modded, *package, options);
    } else {
        // The proof comes first, since the readme's text is written from the proved steps. The
        // empty string stands for the readme to append to: a new one is begun.
        drafted.proved = DraftProvedSteps(stock, modded);
        drafted.text =
            AppendDraftToReadme(QString(), drafted.proved, stock.tree, modded.tree, options);
        // Copied up from the proof, because ReportDraft reads these two from the outer struct in
        // both cases.
        drafted.reproduced = drafted.proved.proof.reproduced;
        drafted.findings = drafted.proved.proof.findings;
    }
    return drafted;
}

// What the draft left out or does not reproduce, on standard error; the exit status.
int ReportDraft(const PackageDraft &drafted)
{
    // The messages go to standard error, because standard output may be carrying the readme
    // itself.
    const ProvedDraft &proved = drafted.proved;
    for (const LeftOutRegion &region : proved.draft.leftOut)
        PrintError(QStringLiteral("%1:%2: left out of the draft: %3\n")
                       .arg(PlainText(region.file))
                       .arg(region.stockLine)
                       .arg(region.reason));
    for (const QString &finding : std::as_const(drafted.findings))
        PrintError(
            QStringLiteral("the draft does not play back cleanly: %1\n").arg(PlainText(finding)));
    for (const QString &file : std::as_const(drafted.differing))
        PrintError(QStringLiteral("the draft does not give %1 as in the modded folder\n")
                       .arg(PlainText(file)));
    // The flag alone decides the status; the lines printed above do not change it. A draft that
    // falls short is a finding (1), not an error (2), as the readme has been written by then.
    return drafted.reproduced ? kExitOk : kExitProblems;
}

} // namespace

int RunDraftCommand(const QStringList &arguments)
{
    CommandParser parser(
        QStringLiteral("draft"),
        {QStringLiteral("draft --stock DIR --modded DIR [--package DIR] [--title T] [--version V] "
                        "[--author A] [-o OUT]")},
        QStringLiteral("Drafts the readme's steps from two folders, the stock forum and the same "
                       "forum with the mod applied: UPLOAD for new files, DELETE for removed "
                       "ones, and OPEN, FIND and the edit for each changed region. The draft is "
                       "played back against the stock folder before it is written; a region "
                       "that does not play back to the modded file is left out and listed on "
                       "standard error (exit status 1). Two folders that hold the same files "
                       "(line ends aside) give no readme: a message on standard error and exit "
                       "status 1. With --package, the new files are uploaded from the mod's "
                       "package: the UPLOAD lines follow its layout, Affects DB is Yes when it "
                       "holds install_mod.php, and the readme is played back with its files. "
                       "The header takes the title, version and author given; those not given "
                       "are left empty for the author (the lint names them)."));
    AddDraftOptions(parser);
    // Comes before the checks below, so that a request for help is not answered with a complaint
    // about missing folders.
    if (const auto status = parser.parse(arguments))
        return *status;
    // A folder given without its option is refused rather than guessed at, since swapping the two
    // would draft the steps that undo the mod.
    if (!parser.positional().isEmpty())
        return parser.usageError(
            QStringLiteral("the folders are given with --stock and --modded."));
    // Both are needed: the steps are the difference between the two, and neither has a default.
    if (!parser.isSet(QStringLiteral("stock")) || !parser.isSet(QStringLiteral("modded")))
        return parser.usageError(QStringLiteral("give both --stock DIR and --modded DIR."));

    // The folders are read one after the other, and the first failure ends the command, so a bad
    // stock folder hides an error in the modded one.
    std::optional<DraftFolder> stock = ReadFolder(parser.value(QStringLiteral("stock")));
    if (!stock)
        return kExitError;
    std::optional<DraftFolder> modded = ReadFolder(parser.value(QStringLiteral("modded")));
    if (!modded)
        return kExitError;
    // Must succeed before DraftSteps, which takes both folders as const and has no way to report a
    // read error. `error` lives only as long as this if statement.
    if (QString error; !ReadDraftDifferences(*stock, *modded, &error)) {
        PrintError(PlainText(error) + u'\n');
        return kExitError;
    }

    // A header option that was not given leaves its field empty in the readme, for the author to
    // fill in.
    DraftReadmeOptions options;
    options.title = parser.value(QStringLiteral("title"));
    options.version = parser.value(QStringLiteral("version"));
    options.author = parser.value(QStringLiteral("author"));
    // Stays unset without --package, and that is what DraftSteps chooses its branch by. A package
    // that cannot be read ends the command instead of falling back to a draft without it.
    std::optional<ModPackage> package;
    if (parser.isSet(QStringLiteral("package"))) {
        ModPackageReadResult read = ReadModPackage(parser.value(QStringLiteral("package")));
        if (!read.ok) {
            PrintError(PlainText(read.error) + u'\n');
            return kExitError;
        }
        package = std::move(read.package);
    }

    const PackageDraft drafted = DraftSteps(*stock, *modded, package, options);
    // Both lists have to be empty. When regions were left out but no step was made, the folders do
    // differ, so the readme is still written and ReportDraft names the regions.
    const ProvedDraft &proved = drafted.proved;
    // A header and no steps would pass for a draft; nothing is written.
    if (proved.draft.steps.isEmpty() && proved.draft.leftOut.isEmpty()) {
        PrintError(QStringLiteral("no differences: the two folders hold the same files (line "
                                  "ends aside), so there is nothing to draft; nothing was "
                                  "written\n"));
        // The same status as a draft that falls short, not kExitError: both folders were read
        // without trouble, but there is no readme to give. A script can tell this from an
        // unreadable folder, which gives 2.
        return kExitProblems;
    }
    const QString &text = drafted.text;
    // Without -o the name is "-", the same as asking for standard output by hand, so WriteReadme
    // is called in one way for both.
    const QString out = parser.isSet(QStringLiteral("output"))
                            ? parser.value(QStringLiteral("output"))
                            : kStandardStream.toString();
    // A new readme, Windows-1252 unless the code holds characters it lacks.
    const WriteResult written = WriteReadme(Document(), out, text, UnencodableChoice::SaveAsUtf8);
    // A failed write ends with 2 and skips the report: with no readme written, a list of what it
    // lacks would mislead.
    if (!written.ok) {
        PrintError(PlainText(written.error) + u'\n');
        return kExitError;
    }

    // Comes after the write, so a draft with gaps is still saved for its author to finish, and the
    // messages and the status tell what is missing.
    return ReportDraft(drafted);
}

} // namespace quillmark
