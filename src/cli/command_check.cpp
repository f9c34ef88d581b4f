// check FILE... [--format F] [--fail-on L] [--select IDS] [--ignore IDS]
// [--source DIR]... [--no-config]: the readme's problems, one a line, as
// editors and CI annotate them.

#include "cli/checkoutput.h"
#include "cli/cli.h"
#include "cli/commandparser.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/packageoption.h"
#include "cli/readmeio.h"
#include "config/checkconfig.h"
#include "config/checkrules.h"
#include "document/checkreadme.h"
#include "package/packagecheck.h"
#include "sourcecheck/sourcefindings.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace quillmark {

namespace {

// Rule ids as options give them: repeated, or joined by commas.
QStringList RuleIds(const QStringList &values)
{
    // Both spellings end in one flat list, in the order given: "a, b" and then "c" give a, b, c,
    // with the blanks around each id trimmed. Repeated ids are kept.
    QStringList ids;
    for (const QString &value : values) {
        for (const QString &id : value.split(u',', Qt::SkipEmptyParts))
            ids.append(id.trimmed());
    }
    return ids;
}

// What the command line sets, over the config file's settings.
struct CommandLineSettings
{
    // An unset optional means that the option was not given, which is different from an option
    // given with an empty list.
    std::optional<Severity> failOn;
    std::optional<QStringList> select;
    std::optional<QStringList> ignore;
    std::optional<QStringList> sources;
};

CheckSettings Apply(CheckSettings settings, const CommandLineSettings &line)
{
    // The options take the same path as a config file's settings, ApplyConfig, so both are merged
    // by one set of rules. They have to be applied last to win.
    return ApplyConfig(std::move(settings),
                       {false, line.failOn, line.select, line.ignore, line.sources});
}

// Lists each forum folder once, however many readmes name it; each readme
// reads the files it opens, each file once.
class SourceTrees
{
public:
    // The listed folder, or nothing (its error printed).
    SourceFolder *folder(const QString &folder)
    {
        // The error was printed when the folder first failed; later readmes that name it get null
        // without a second message.
        if (m_unreadable.contains(folder))
            return nullptr;
        // The key is the string as passed in, so "forum" and "forum/" are listed as two folders.
        const auto found = m_folders.find(folder);
        if (found != m_folders.end())
            return &found.value();
        // NotAFolder() is asked first, and its reason takes the place of the listing's error. For
        // such a path, listed.ok() is not consulted.
        const std::optional<QString> notAFolder = NotAFolder(folder);
        SourceFolder listed(notAFolder ? QString() : folder);
        if (notAFolder || !listed.ok()) {
            PrintError(PlainText(notAFolder ? *notAFolder : listed.error()) + u'\n');
            m_unreadable.insert(folder);
            return nullptr;
        }
        return &m_folders.emplace(folder, std::move(listed)).value();
    }

private:
    // Kept for the whole run, because CheckRun holds one SourceTrees for every readme; a folder
    // sits here only when its listing succeeded.
    QHash<QString, SourceFolder> m_folders;
    QSet<QString> m_unreadable;
};

// The lint's findings, then each tree's, merged by line; only the reported rules.
QList<ReportedFinding> ReadmeFindings(const QString &file, const QString &text,
                                      const CheckSettings &settings,
                                      const QList<const SourceTree *> &trees,
                                      const ModPackage &package)
{
    QList<ReportedFinding> out;
    // Every finding passes through here, so --select and --ignore act alike on the lint, the
    // package and the forum checks. `source` is stored beside each finding and is empty for the
    // first two.
    const auto add = [&](const Findings &findings, const QString &source) {
        for (const Finding &finding : findings) {
            if (IsReported(settings, finding.rule))
                out.append({file, finding, source});
        }
    };
    add(CheckReadme(text), {});
    // The package is compared once, against the first forum alone, or an empty tree when there is
    // none; repeating it for each tree would list the package's findings again.
    if (!package.isEmpty())
        add(PackageFindings(text, package, trees.isEmpty() ? SourceTree() : *trees.first()), {});
    // trees[i] must belong to settings.sources[i]. The caller builds one list from the other in
    // order and stops if any folder failed, so the two have the same length.
    for (qsizetype i = 0; i < trees.size(); ++i)
        add(package.isEmpty() ? SourceFindings(text, PlayReadme(text, *trees[i]))
                              : SourceFindingsWithPackage(text, *trees[i], package),
            settings.sources[i]);
    // Stable on purpose: findings on the same line stay in the order they were added, which is
    // lint, package, then the forums as given. With a plain sort, their order could change.
    std::stable_sort(out.begin(), out.end(),
                     [](const ReportedFinding &a, const ReportedFinding &b) {
                         return a.finding.line < b.finding.line;
                     });
    return out;
}

// The options beside FILE.
void AddCheckOptions(CommandParser &parser)
{
    // The third argument names the option's value; --json and --no-config below have none and are
    // plain flags.
    parser.addOption(QCommandLineOption(QStringLiteral("source"),
                                        QStringLiteral("Also check the steps against the forum "
                                                       "in this folder (may be repeated)."),
                                        QStringLiteral("DIR")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("format"),
        QStringLiteral("text (the default), json (an array of {file, line, column, severity, "
                       "rule, message, source}), github (workflow-command annotations) or sarif "
                       "(SARIF 2.1.0, for code scanning)."),
        QStringLiteral("FORMAT")));
    parser.addOption(
        QCommandLineOption(QStringLiteral("json"), QStringLiteral("The same as --format json.")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("fail-on"),
        QStringLiteral("The least severe finding that fails: error (the default), warning or "
                       "note."),
        QStringLiteral("LEVEL")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("select"),
        QStringLiteral("Report only these rules (ids, comma-separated or repeated)."),
        QStringLiteral("IDS")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("ignore"),
        QStringLiteral("Never report these rules (ids, comma-separated or repeated)."),
        QStringLiteral("IDS")));
    parser.addOption(QCommandLineOption(QStringLiteral("no-config"),
                                        QStringLiteral("Read no .quillmark.toml.")));
    // Shared options, read back by ChoosePackage() from the same parser for each readme.
    AddPackageOptions(parser);
    parser.addPositional(QStringLiteral("FILE"),
                         QStringLiteral("A readme (\"-\": standard input)."));
}

// --format (or --json) into `format`; the exit status of a usage error.
std::optional<int> ReadFormat(const CommandParser &parser, CheckFormat *format)
{
    // With neither option, `format` is left alone, so the caller's default of text stands.
    if (parser.isSet(QStringLiteral("format"))) {
        const std::optional<CheckFormat> chosen =
            ParseCheckFormat(parser.value(QStringLiteral("format")));
        if (!chosen)
            return parser.usageError(QStringLiteral("--format is text, json, github or sarif."));
        *format = *chosen;
    }
    // Read second, so --json wins over a valid --format: "--format sarif --json" gives JSON. A bad
    // --format value is still refused, since it was checked first.
    if (parser.isSet(QStringLiteral("json")))
        *format = CheckFormat::Json;
    return std::nullopt;
}

// --fail-on, --select, --ignore and --source into `given`; the exit status
// of a usage error.
std::optional<int> ReadCommandLineSettings(const CommandParser &parser, CommandLineSettings *given)
{
    if (parser.isSet(QStringLiteral("fail-on"))) {
        // An empty result here can only mean a bad word, because isSet() has already shown that
        // the option is there.
        given->failOn = ParseSeverity(parser.value(QStringLiteral("fail-on")));
        if (!given->failOn)
            return parser.usageError(QStringLiteral("--fail-on is error, warning or note."));
    }
    for (const QString &option : {QStringLiteral("select"), QStringLiteral("ignore")}) {
        if (!parser.isSet(option))
            continue;
        // Ids are checked before they are stored, so a misspelt rule stops the command instead of
        // quietly selecting or ignoring nothing. Only the first unknown id is named.
        const QStringList ids = RuleIds(parser.values(option));
        const QStringList unknown = UnknownRules(ids);
        if (!unknown.isEmpty())
            return parser.usageError(QStringLiteral("no rule is named \"%1\" (see docs/lint.md).")
                                         .arg(PlainText(unknown.first())));
        (option == u"select" ? given->select : given->ignore) = ids;
    }
    if (parser.isSet(QStringLiteral("source")))
        given->sources = parser.values(QStringLiteral("source"));
    return std::nullopt;
}

// What every readme is checked with.
struct CheckRun
{
    // Keeps a reference, not a copy: the parser has to outlive the run, as it does in
    // RunCheckCommand.
    explicit CheckRun(const CommandParser &commandLine) : parser(commandLine) {}

    const CommandParser &parser;
    CheckFormat format = CheckFormat::Text;
    CommandLineSettings given;
    bool useConfig = true;
    // Shared by all the readmes, so ten of them checked against one forum list that folder once.
    SourceTrees trees;
    // Gathered over all files and printed at the end, readme by readme in the order of the command
    // line.
    QList<ReportedFinding> reported;
    // Once set, these two flags are not cleared again, so one bad readme decides the exit status
    // for the whole run. `broken` outranks `failed`.
    bool failed = false; // a finding at the --fail-on level or above
    bool broken = false; // a file, a folder or a config could not be read
};

// One readme's findings into `run.reported`. Once anything could not be
// read, the later readmes' errors are still printed but nothing is checked.
void CheckReadmeFile(CheckRun &run, const QString &file)
{
    // Starts afresh for each readme, so one readme's config does not leak into the next.
    CheckSettings settings;
    if (run.useConfig) {
        // A config that cannot be read ends this readme at once: without its settings there is no
        // telling which folders to open or which rules to report.
        const ConfigFile config = ConfigForReadme(file);
        if (!config.ok) {
            PrintError(PlainText(config.error) + u'\n');
            run.broken = true;
            return;
        }
        settings = ApplyConfig(settings, config.settings);
    }
    // After the config file, so that the command line has the last word.
    settings = Apply(settings, run.given);
    QList<SourceFolder *> folders;
    // Goes on after a failed folder, so that one run names every bad one. The null is kept in the
    // list, but the check of run.broken below returns before it is used.
    for (const QString &folder : std::as_const(settings.sources)) {
        folders.append(run.trees.folder(folder));
        run.broken = run.broken || !folders.last();
    }
    const ReadmeInput input = ReadReadme(file);
    run.broken = run.broken || !input.ok;
    const PackageChoice package = ChoosePackage(run.parser, file, input.decoded.text);
    run.broken = run.broken || !package.ok;
    // The flag also covers earlier readmes, so after one failure the later ones get as far as this
    // and print their errors, but are not checked.
    if (run.broken)
        return;
    QList<SourceTree> read;
    for (SourceFolder *folder : std::as_const(folders)) {
        SourceTreeReadResult tree = folder->treeFor(input.decoded.text);
        // The loop continues past a failed tree to print the other folders' errors too; the
        // incomplete tree it appends is dropped by the return after the loop.
        if (!tree.ok) {
            PrintError(PlainText(tree.error) + u'\n');
            run.broken = true;
        }
        read.append(std::move(tree.tree));
    }
    if (run.broken)
        return;
    // The pointers are taken once `read` is complete. Taken while it was still growing, they could
    // dangle when an append moved the trees.
    QList<const SourceTree *> played;
    for (const SourceTree &tree : std::as_const(read))
        played.append(&tree);
    for (ReportedFinding &finding :
         ReadmeFindings(file, input.decoded.text, settings, played, package.package)) {
        // Judged by this readme's own settings, so the same severity may fail one readme and pass
        // another whose config sets a different level.
        run.failed = run.failed || FailsCheck(settings, finding.finding.severity);
        // One forum: no need to say which in the message.
        if (settings.sources.size() == 1 && run.format != CheckFormat::Json &&
            run.format != CheckFormat::Sarif)
            finding.source.clear();
        // Moved out of the temporary list, after the source has been cleared or kept, since
        // FormatFindings() builds the message prefix from it.
        run.reported.append(std::move(finding));
    }
}

} // namespace

int RunCheckCommand(const QStringList &arguments)
{
    CommandParser parser(
        QStringLiteral("check"),
        {QStringLiteral(
            "check FILE... [--format text|json|github|sarif] [--fail-on LEVEL] "
            "[--select IDS] [--ignore IDS] [--source DIR]... [--package DIR | --no-package] "
            "[--no-config]")},
        QStringLiteral(
            "Lists each readme's problems, one a line, as \"FILE:LINE:COL: severity: message "
            "[rule]\". With --source, the steps are also played against the forum in DIR, in "
            "memory, and what does not apply is listed too; each --source is a forum of its "
            "own. With the mod's package (see --package), every file an UPLOAD names must be "
            "in it, and its files no UPLOAD names are listed. Settings are read from the "
            ".quillmark.toml files in the readme's folder and above, up to one with root = "
            "true, the nearer winning (fail-on, select, ignore, source); options given here "
            "win. Exit status 0 "
            "when nothing at the --fail-on level or above was found (error by default: "
            "warnings and notes are printed but pass), 1 when something was, 2 when a file, a "
            "folder or the config cannot be read, in which case nothing is printed on standard "
            "output. In JSON, a file name's byte that is not UTF-8 is written as \\uDCNN, NN "
            "its value in hex (Python's \"surrogateescape\")."));
    AddCheckOptions(parser);
    // A status here means that there is nothing left to do, as after a usage error, and it is
    // returned as it is.
    if (const auto status = parser.parse(arguments))
        return *status;
    const QStringList files = parser.positional();
    if (files.isEmpty())
        return parser.usageError(QStringLiteral("give at least one FILE."));
    // Asked before any file is opened: standard input can be read through only once, so a second
    // "-" would have nothing left to read.
    if (const auto refused = RefuseStandardInputTwice(parser, files))
        return *refused;

    CheckRun run(parser);
    if (const auto refused = ReadFormat(parser, &run.format))
        return *refused;
    if (const auto refused = ReadCommandLineSettings(parser, &run.given))
        return *refused;
    // The flag was given in the negative; from here on it is kept as a positive.
    run.useConfig = !parser.isSet(QStringLiteral("no-config"));

    // Each file is visited even after a failure, so that the errors of all of them show in one
    // run.
    for (const QString &file : files)
        CheckReadmeFile(run, file);
    // A check that could not look at everything has no result to print.
    if (run.broken)
        return kExitError;
    // Printed in one go after the last file: JSON and SARIF need one document for all the readmes,
    // and a broken run must leave standard output empty.
    PrintOut(FormatFindings(run.format, run.reported));
    return run.failed ? kExitProblems : kExitOk;
}

} // namespace quillmark
