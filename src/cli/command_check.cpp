// check FILE... [--json]: the readme's problems, one a line, as editors and CI
// annotate them.

#include "cli/cli.h"
#include "cli/commandparser.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/readmeio.h"
#include "document/checkreadme.h"
#include "sourcecheck/sourcefindings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quillmark {

namespace {

QString FindingAsText(const QString &file, const Finding &finding)
{
    return QStringLiteral("%1:%2: %3: %4 [%5]\n")
        .arg(PlainText(file))
        .arg(qint64(finding.line) + 1)
        .arg(SeverityName(finding.severity), PlainText(finding.message), finding.rule);
}

QJsonObject FindingAsJson(const QString &file, const Finding &finding)
{
    return {{QStringLiteral("file"), file},
            {QStringLiteral("line"), qint64(finding.line) + 1},
            {QStringLiteral("severity"), SeverityName(finding.severity).toString()},
            {QStringLiteral("rule"), finding.rule},
            {QStringLiteral("message"), finding.message}};
}

} // namespace

int RunCheckCommand(const QStringList &arguments)
{
    CommandParser parser(
        QStringLiteral("check"), {QStringLiteral("check FILE... [--json] [--source DIR]")},
        QStringLiteral("Lists each readme's problems, one a line, as \"FILE:LINE: severity: "
                       "message [rule]\". With --source, the steps are also played against "
                       "the forum in DIR, in memory, and what does not apply is listed too. "
                       "Exit status 0 when there are none (notes alone do not count), 1 when "
                       "there are errors or warnings, 2 when a file or the folder cannot be "
                       "read."));
    parser.addOption(QCommandLineOption(QStringLiteral("source"),
                                        QStringLiteral("Also check the steps against the forum "
                                                       "in this folder."),
                                        QStringLiteral("DIR")));
    parser.addOption(QCommandLineOption(QStringLiteral("json"),
                                        QStringLiteral("Print a JSON array of {file, line, "
                                                       "severity, rule, message}.")));
    parser.addPositional(QStringLiteral("FILE"),
                         QStringLiteral("A readme (\"-\": standard input)."));
    if (const auto status = parser.parse(arguments))
        return *status;
    const QStringList files = parser.positional();
    if (files.isEmpty())
        return parser.usageError(QStringLiteral("give at least one FILE."));

    const bool json = parser.isSet(QStringLiteral("json"));
    SourceTree tree;
    const bool withSource = parser.isSet(QStringLiteral("source"));
    if (withSource) {
        const SourceTreeReadResult read = ReadSourceTree(parser.value(QStringLiteral("source")));
        if (!read.ok) {
            PrintError(PlainText(read.error) + u'\n');
            return kExitError;
        }
        tree = read.tree;
    }
    QJsonArray all;
    int status = kExitOk;
    for (const QString &file : files) {
        const ReadmeInput input = ReadReadme(file);
        if (!input.ok) {
            PrintError(PlainText(input.error) + u'\n');
            status = kExitError;
            continue;
        }
        QString text;
        const Findings findings = withSource ? CheckReadmeAgainstSource(input.decoded.text, tree)
                                             : CheckReadme(input.decoded.text);
        for (const Finding &finding : findings) {
            if (finding.severity != Severity::Note && status == kExitOk)
                status = kExitProblems;
            if (json)
                all.append(FindingAsJson(file, finding));
            else
                text += FindingAsText(file, finding);
        }
        PrintOut(text);
    }
    if (json)
        PrintOut(QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Indented)));
    return status;
}

} // namespace quillmark
