// steps FILE [--json]: the step list the window shows, one step a line.

#include "cli/cli.h"
#include "cli/commandparser.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/readmeio.h"
#include "document/stepindex.h"

namespace quillmark {

namespace {

QString StepsAsText(const StepIndex &index)
{
    QString out;
    for (const StepIndexEntry &entry : index) {
        out += QString::number(entry.number) + u'\t' + PlainField(entry.title) + u'\t' +
               QString::number(qint64(entry.line) + 1) + u'\n';
    }
    return out;
}

QString StepsAsJson(const StepIndex &index)
{
    QString out;
    // A guess at the size to save reallocations, 484 characters for 10 steps; longer titles still
    // fit, as the string grows.
    out.reserve(index.size() * 48 + 4);
    out += u'[';
    for (const StepIndexEntry &entry : index) {
        // Before the first entry the text is just "[", of length 1, so the comma goes between
        // entries and not before the first.
        if (out.size() > 1)
            out += u',';
        out += QStringLiteral("{\"number\":%1,\"title\":").arg(entry.number);
        // The title is appended after arg has run, so a "%1" inside it stays as it is.
        AppendJsonString(out, entry.title);
        out += QStringLiteral(",\"line\":%1}").arg(qint64(entry.line) + 1);
    }
    out += u"]\n";
    return out;
}

} // namespace

int RunStepsCommand(const QStringList &arguments)
{
    CommandParser parser(QStringLiteral("steps"), {QStringLiteral("steps FILE [--json]")},
                         QStringLiteral("Lists the steps as the window's step list shows them: "
                                        "number, title and line (from 1), separated by tabs."));
    parser.addOption(QCommandLineOption(QStringLiteral("json"),
                                        QStringLiteral("Print a JSON array of {number, title, "
                                                       "line}.")));
    parser.addPositional(QStringLiteral("FILE"), QStringLiteral("The readme (\"-\": standard "
                                                                "input)."));
    if (const auto status = parser.parse(arguments))
        return *status;
    if (parser.positional().size() != 1)
        return parser.usageError(QStringLiteral("give exactly one FILE."));

    const ReadmeInput input = ReadReadme(parser.positional().first());
    if (!input.ok)
        return kExitError;
    const StepIndex index = BuildStepIndex(input.decoded.text);
    PrintOut(parser.isSet(QStringLiteral("json")) ? StepsAsJson(index) : StepsAsText(index));
    return kExitOk;
}

} // namespace quillmark
