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
    std::optional<Severity> failOn;
    std::optional<QStringList> select;
    std::optional<QStringList> ignore;
    std::optional<QStringList> sources;
};

CheckSettings Apply(CheckSettings settings, const CommandLineSettings &line)
{
    return ApplyConfig(settings, {false, line.failOn, line.select, line.ignore, line.sources});
}

// Lists each forum folder once, however many readmes name it; each readme
// reads the files it opens, each file once.
class SourceTrees
{
public:
    // The listed folder, or nothing (its error printed).
    SourceFolder *folder(const QString &folder)
    {
        if (m_unreadable.contains(folder))
            return nullptr;
        const auto found = m_folders.find(folder);
        if (found != m_folders.end())
            return &found.value();
        const std::optional<QString> notAFolder = NotAFolder(folder);
        SourceFolder listed(notAFolder ? QString() : folder);
        if (notAFolder || !listed.ok()) {
            PrintError(PlainText(notAFolder ? *notAFolder : listed.error()) + u'\n');
            m_unreadable.insert(folder);
            return nullptr;
        }
        return &m_folders.insert(folder, std::move(listed)).value();
    }

private:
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
    const auto add = [&](const Findings &findings, const QString &source) {
        for (const Finding &finding : findings) {
            if (IsReported(settings, finding.rule))
                out.append({file, finding, source});
        }
    };
    add(CheckReadme(text), {});
    if (!package.isEmpty())
        add(PackageFindings(text, package, trees.isEmpty() ? SourceTree() : *trees.first()), {});
    for (qsizetype i = 0; i < trees.size(); ++i)
        add(package.isEmpty() ? SourceFindings(text, PlayReadme(text, *trees[i]))
                              : SourceFindingsWithPackage(text, *trees[i], package),
            settings.sources[i]);
    std::stable_sort(out.begin(), out.end(),
                     [](const ReportedFinding &a, const ReportedFinding &b) {
                         return a.finding.line < b.finding.line;
                     });
    return out;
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
    AddPackageOptions(parser);
    parser.addPositional(QStringLiteral("FILE"),
                         QStringLiteral("A readme (\"-\": standard input)."));
    if (const auto status = parser.parse(arguments))
        return *status;
    const QStringList files = parser.positional();
    if (files.isEmpty())
        return parser.usageError(QStringLiteral("give at least one FILE."));
    if (const auto refused = RefuseStandardInputTwice(parser, files))
        return *refused;

    CheckFormat format = CheckFormat::Text;
    if (parser.isSet(QStringLiteral("format"))) {
        const std::optional<CheckFormat> chosen =
            ParseCheckFormat(parser.value(QStringLiteral("format")));
        if (!chosen)
            return parser.usageError(QStringLiteral("--format is text, json, github or sarif."));
        format = *chosen;
    }
    if (parser.isSet(QStringLiteral("json")))
        format = CheckFormat::Json;

    CommandLineSettings given;
    if (parser.isSet(QStringLiteral("fail-on"))) {
        given.failOn = ParseSeverity(parser.value(QStringLiteral("fail-on")));
        if (!given.failOn)
            return parser.usageError(QStringLiteral("--fail-on is error, warning or note."));
    }
    for (const QString &option : {QStringLiteral("select"), QStringLiteral("ignore")}) {
        if (!parser.isSet(option))
            continue;
        const QStringList ids = RuleIds(parser.values(option));
        const QStringList unknown = UnknownRules(ids);
        if (!unknown.isEmpty())
            return parser.usageError(QStringLiteral("no rule is named \"%1\" (see docs/lint.md).")
                                         .arg(PlainText(unknown.first())));
        (option == u"select" ? given.select : given.ignore) = ids;
    }
    if (parser.isSet(QStringLiteral("source")))
        given.sources = parser.values(QStringLiteral("source"));
    const bool useConfig = !parser.isSet(QStringLiteral("no-config"));

    SourceTrees trees;
    QList<ReportedFinding> reported;
    bool failed = false;
    bool broken = false;
    for (const QString &file : files) {
        CheckSettings settings;
        if (useConfig) {
            const ConfigFile config = ConfigForReadme(file);
            if (!config.ok) {
                PrintError(PlainText(config.error) + u'\n');
                broken = true;
                continue;
            }
            settings = ApplyConfig(settings, config.settings);
        }
        settings = Apply(settings, given);
        QList<SourceFolder *> folders;
        for (const QString &folder : std::as_const(settings.sources)) {
            folders.append(trees.folder(folder));
            broken = broken || !folders.last();
        }
        const ReadmeInput input = ReadReadme(file);
        if (!input.ok) {
            PrintError(PlainText(input.error) + u'\n');
            broken = true;
        }
        const PackageChoice package = ChoosePackage(parser, file, input.decoded.text);
        broken = broken || !package.ok;
        if (broken)
            continue;
        QList<SourceTree> read;
        for (SourceFolder *folder : std::as_const(folders)) {
            SourceTreeReadResult tree = folder->treeFor(input.decoded.text);
            if (!tree.ok) {
                PrintError(PlainText(tree.error) + u'\n');
                broken = true;
            }
            read.append(std::move(tree.tree));
        }
        if (broken)
            continue;
        QList<const SourceTree *> played;
        for (const SourceTree &tree : std::as_const(read))
            played.append(&tree);
        for (ReportedFinding &finding :
             ReadmeFindings(file, input.decoded.text, settings, played, package.package)) {
            failed = failed || FailsCheck(settings, finding.finding.severity);
            // One forum: no need to say which in the message.
            if (settings.sources.size() == 1 && format != CheckFormat::Json &&
                format != CheckFormat::Sarif)
                finding.source.clear();
            reported.append(std::move(finding));
        }
    }
    // A check that could not look at everything has no result to print.
    if (broken)
        return kExitError;
    PrintOut(FormatFindings(format, reported));
    return failed ? kExitProblems : kExitOk;
}

} // namespace quillmark
