// install FILE --source DIR [--diff]: plays the readme's steps against a
// forum folder in memory and prints what each step did, or the unified diff
// of the whole install. Nothing is written to the folder.

#include "cli/cli.h"
#include "cli/commandparser.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/packageoption.h"
#include "cli/readmeio.h"
#include "package/packagecheck.h"
#include "sourcecheck/player.h"
#include "sourcecheck/sourcefindings.h"
#include "sourcecheck/unifieddiff.h"

namespace quillmark {

namespace {

// A field of a tab-separated line: its own tabs (titles aligned with tabs)
// become spaces, so that every line has four fields.
QString Field(const QString &text)
{
    return PlainText(QString(text).replace(u'\t', u' '));
}

// One row a step: the readme's step number (as written, "-" when the marker
// has none), the marker's line in the readme, the title, the outcome and the
// message. The forum's version comes first, as a row of the same five fields.
QString StepsAsText(QStringView readme, const PlayResult &result)
{
    QString out;
    if (!result.version.message.isEmpty())
        out += QStringLiteral("-\t%1\tWorks on\t%2\t%3\n")
                   .arg(WorksOnLine(readme) + 1)
                   .arg(result.version.declared.isEmpty() || result.version.mismatch
                            ? QStringLiteral("WARNING")
                            : QStringLiteral("OK"),
                        Field(result.version.message));
    for (const StepResult &step : result.steps) {
        out += (step.label.isEmpty() ? QStringLiteral("-") : Field(step.label)) + u'\t' +
               QString::number(step.markerLine + 1) + u'\t' + Field(step.title) + u'\t' +
               OutcomeName(step.outcome).toString() + u'\t' + Field(step.message) + u'\n';
    }
    return out;
}

// The diff as patch(1) reads it: every file's lines in the file's own bytes,
// its line ends and control characters included (the diff is data, not a
// message). Returns the exit status.
int PrintDiff(const SourceTreeReadResult &tree, const PlayResult &result)
{
    const InstallDiffBytesResult diff = PackageInstallDiff(tree.tree, tree.encodings, result);
    for (const QString &path : diff.lossyFiles)
        PrintError(PlainText(QStringLiteral("%1 is Windows-1252, which cannot hold "
                                            "some characters the steps put in; the diff has "
                                            "\"?\" in their place, so the install is not "
                                            "what the steps say.")
                                 .arg(path)) +
                   u'\n');
    // A failed write is reported once, with its reason, when the program ends.
    if (!WriteStandardOutput(diff.diff))
        return kExitError;
    // A "?" in place of the steps' text is not the install they describe.
    return diff.lossyFiles.isEmpty() ? kExitOk : kExitProblems;
}

// A version that "Works on" does not name is a warning on its row only: the
// steps say whether the install works.
bool HasFinding(const PlayResult &result)
{
    for (const StepResult &step : result.steps)
        if (IsFinding(step))
            return true;
    return false;
}

} // namespace

int RunInstallCommand(const QStringList &arguments)
{
    CommandParser parser(
        QStringLiteral("install"),
        {QStringLiteral("install FILE --source DIR [--diff] [--package DIR | --no-package]")},
        QStringLiteral("Plays the readme's steps against the forum in DIR, in memory, as an "
                       "installer would, and prints each step's result (the readme's step "
                       "number, the marker's line, title, outcome, message, separated by "
                       "tabs; line numbers in messages count in the stock files), or with "
                       "--diff the unified diff of every file the install changes, creates or "
                       "deletes, which patch -p1 and git apply take. DIR is "
                       "never written to. With a package (see --package), UPLOAD copies its files "
                       "into the forum, as new files of the diff that later steps can edit. A "
                       "DELETE of files removes them from the forum. "
                       "Exit status 0 when every step applies, 1 when a step "
                       "fails, is ambiguous or out of order, 2 when a file or the folder "
                       "cannot be read. A version that \"Works on\" does not name is a "
                       "warning only."));
    parser.addOption(QCommandLineOption(
        QStringLiteral("source"), QStringLiteral("The forum's folder."), QStringLiteral("DIR")));
    parser.addOption(QCommandLineOption(QStringLiteral("diff"),
                                        QStringLiteral("Print the unified diff of the install.")));
    AddPackageOptions(parser);
    parser.addPositional(QStringLiteral("FILE"), QStringLiteral("The readme (\"-\": standard "
                                                                "input)."));
    if (const auto status = parser.parse(arguments))
        return *status;
    if (parser.positional().size() != 1)
        return parser.usageError(QStringLiteral("give exactly one FILE."));
    if (!parser.isSet(QStringLiteral("source")))
        return parser.usageError(QStringLiteral("give the forum's folder with --source DIR."));

    const ReadmeInput input = ReadReadme(parser.positional().first());
    if (!input.ok)
        return kExitError;
    const QString folder = parser.value(QStringLiteral("source"));
    if (const std::optional<QString> notAFolder = NotAFolder(folder)) {
        PrintError(PlainText(*notAFolder) + u'\n');
        return kExitError;
    }
    const SourceTreeReadResult tree = ReadSourceTreeFor(folder, input.decoded.text);
    if (!tree.ok) {
        PrintError(PlainText(tree.error) + u'\n');
        return kExitError;
    }
    const PackageChoice package =
        ChoosePackage(parser, parser.positional().first(), input.decoded.text);
    if (!package.ok)
        return kExitError;
    const PlayResult result = package.package.isEmpty()
                                  ? PlayReadme(input.decoded.text, tree.tree)
                                  : PlayWithPackage(input.decoded.text, tree.tree, package.package);
    if (parser.isSet(QStringLiteral("diff"))) {
        if (const int status = PrintDiff(tree, result); status != kExitOk)
            return status;
    } else {
        PrintOut(StepsAsText(input.decoded.text, result));
    }
    return HasFinding(result) ? kExitProblems : kExitOk;
}

} // namespace quillmark
