// check FILE... [--json]: the readme's problems, one a line, as editors and CI
// annotate them.

#include "cli/cli.h"
#include "cli/commandparser.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/packageoption.h"
#include "cli/readmeio.h"
#include "document/checkreadme.h"
#include "package/packagecheck.h"
#include "sourcecheck/sourcefindings.h"

namespace quillmark {

namespace {

QString FindingAsText(const QString &file, const Finding &finding)
{
    return QStringLiteral("%1:%2: %3: %4 [%5]\n")
        .arg(PlainText(file))
        .arg(qint64(finding.line) + 1)
        .arg(SeverityName(finding.severity), PlainText(finding.message), finding.rule);
}

// One object of the JSON array, laid out as QJsonDocument's indented form
// would; written by hand so that a file name's bytes that are not UTF-8 come
// out as \uDCNN rather than U+FFFD.
void AppendFindingAsJson(QString &out, const QString &file, const Finding &finding)
{
    out += out.size() > 2 ? QStringLiteral(",\n    {\n") : QStringLiteral("    {\n");
    const auto field = [&out](QStringView name, QStringView value, bool last = false) {
        out += QStringLiteral("        \"%1\": ").arg(name);
        AppendJsonString(out, value);
        out += last ? u"\n" : u",\n";
    };
    field(u"file", file);
    out += QStringLiteral("        \"line\": %1,\n").arg(qint64(finding.line) + 1);
    field(u"message", finding.message);
    field(u"rule", finding.rule);
    field(u"severity", SeverityName(finding.severity), true);
    out += u"    }";
}

} // namespace

int RunCheckCommand(const QStringList &arguments)
{
    CommandParser parser(
        QStringLiteral("check"),
        {QStringLiteral("check FILE... [--json] [--source DIR] [--package DIR | --no-package]")},
        QStringLiteral("Lists each readme's problems, one a line, as \"FILE:LINE: severity: "
                       "message [rule]\". With --source, the steps are also played against "
                       "the forum in DIR, in memory, and what does not apply is listed too. "
                       "With a package (see --package), every file an UPLOAD names must be in "
                       "it, and its files that no UPLOAD names are listed. "
                       "Exit status 0 when there are none (notes alone do not count), 1 when "
                       "there are errors or warnings, 2 when a file or the folder cannot be "
                       "read. In JSON, a file name's byte that is not UTF-8 is written as "
                       "\\uDCNN, NN its value in hex (Python's \"surrogateescape\")."));
    parser.addOption(QCommandLineOption(QStringLiteral("source"),
                                        QStringLiteral("Also check the steps against the forum "
                                                       "in this folder."),
                                        QStringLiteral("DIR")));
    parser.addOption(QCommandLineOption(QStringLiteral("json"),
                                        QStringLiteral("Print a JSON array of {file, line, "
                                                       "severity, rule, message}.")));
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

    const bool json = parser.isSet(QStringLiteral("json"));
    SourceTree tree;
    const bool withSource = parser.isSet(QStringLiteral("source"));
    if (withSource) {
        const QString folder = parser.value(QStringLiteral("source"));
        if (const std::optional<QString> notAFolder = NotAFolder(folder)) {
            PrintError(PlainText(*notAFolder) + u'\n');
            return kExitError;
        }
        const SourceTreeReadResult read = ReadSourceTree(folder);
        if (!read.ok) {
            PrintError(PlainText(read.error) + u'\n');
            return kExitError;
        }
        tree = read.tree;
    }
    QString all = QStringLiteral("[\n");
    int status = kExitOk;
    for (const QString &file : files) {
        const ReadmeInput input = ReadReadme(file);
        if (!input.ok) {
            PrintError(PlainText(input.error) + u'\n');
            status = kExitError;
            continue;
        }
        const PackageChoice package = ChoosePackage(parser, file);
        if (!package.ok) {
            status = kExitError;
            continue;
        }
        QString text;
        const Findings findings = !package.package.isEmpty()
                                      ? CheckReadmeWithPackage(input.decoded.text, package.package,
                                                               withSource ? &tree : nullptr)
                                  : withSource ? CheckReadmeAgainstSource(input.decoded.text, tree)
                                               : CheckReadme(input.decoded.text);
        for (const Finding &finding : findings) {
            if (finding.severity != Severity::Note && status == kExitOk)
                status = kExitProblems;
            if (json)
                AppendFindingAsJson(all, file, finding);
            else
                text += FindingAsText(file, finding);
        }
        PrintOut(text);
    }
    if (json)
        PrintOut(all + (all.size() > 2 ? QStringLiteral("\n]\n") : QStringLiteral("]\n")));
    return status;
}

} // namespace quillmark
