// renumber FILE [-i | -o OUT]: Re-Number, written out.
// renumber --check FILE...: which files Re-Number would change, and where.

#include "cli/cli.h"
#include "cli/commandparser.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/readmeio.h"
#include "document/renumber.h"

namespace quillmark {

namespace {

// Numbers a readme's steps and writes the result out, or, with --check, reports the first line
// that numbering would alter in each file. Both ways rest on RenumberSteps: the writing path
// passes its text straight to WriteReadme, while the checking path compares it with the text as
// read and throws it away. The checking path takes many files and folds their outcomes into one
// exit status.
struct ChangedLine
{
    qsizetype number = -1; // 0-based; -1 when no line changes
    QString after;
};

// The first line of the text that renumbering changes. Lines keep their places,
// so the two texts are compared line by line; a line end added or dropped at
// the very end is no change of numbering.
ChangedLine FirstRenumberedLine(QStringView text)
{
    // Kept in a named local because the second reader walks over it until the function returns.
    const QString renumbered = RenumberSteps(text);
    LineReader before(text);
    LineReader after(renumbered);
    while (before.next() && after.next()) {
        // The line is copied into a string of its own, since the renumbered text is gone once the
        // function returns.
        if (before.line() != after.line())
            return {before.number(), after.line().toString()};
    }
    return {};
}

// Goes on past a file that cannot be read, so one bad path does not hide the results of the
// others.
int CheckNumbering(CommandParser &parser)
{
    const QStringList files = parser.positional();
    if (files.isEmpty())
        return parser.usageError(QStringLiteral("give at least one FILE."));
    if (const auto refused = RefuseStandardInputTwice(parser, files))
        return *refused;
    int status = kExitOk;
    for (const QString &file : files) {
        const ReadmeInput input = ReadReadme(file);
        if (!input.ok) {
            status = kExitError;
            continue;
        }
        const ChangedLine changed = FirstRenumberedLine(input.decoded.text);
        // The number decides, not the text: -1 means no line differs, while 0 is a change in the
        // first line.
        if (changed.number < 0)
            continue;
        PrintOut(QStringLiteral("%1:%2: steps not numbered 1, 2, 3 ...; Re-Number would make "
                                "this line: %3\n")
                     .arg(PlainText(file))
                     .arg(changed.number + 1)
                     .arg(PlainText(changed.after)));
        // An unreadable file outweighs a misnumbered one, whichever comes first. For a
        // misnumbered, an unreadable and another misnumbered file the status goes kExitProblems,
        // kExitError, and stays kExitError.
        if (status == kExitOk)
            status = kExitProblems;
    }
    return status;
}

} // namespace

int RunRenumberCommand(const QStringList &arguments)
{
    CommandParser parser(QStringLiteral("renumber"),
                         {QStringLiteral("renumber FILE [-i | -o OUT] [--encoding E]"),
                          QStringLiteral("renumber --check FILE...")},
                         QStringLiteral("Numbers the steps 1, 2, 3 ... from the top, as Re-Number "
                                        "does, and writes the readme to standard output, to OUT, "
                                        "or back to FILE. With --check nothing is written: each "
                                        "file whose numbering would change is listed with the "
                                        "first line that would (exit status 1)."));
    // Must come before parse; the options for where and how to write, tested below, are not added
    // here one by one.
    OutputChoice output(parser);
    parser.addOption(QCommandLineOption(QStringLiteral("check"),
                                        QStringLiteral("Change nothing; list the files that are "
                                                       "not numbered 1, 2, 3 ...")));
    parser.addPositional(QStringLiteral("FILE"),
                         QStringLiteral("The readme (\"-\": standard input)."));
    if (const auto status = parser.parse(arguments))
        return *status;

    if (parser.isSet(QStringLiteral("check"))) {
        // Refused instead of ignored, so that nobody takes a --check run for one that wrote the
        // file.
        if (parser.isSet(QStringLiteral("in-place")) || parser.isSet(QStringLiteral("output")) ||
            parser.isSet(QStringLiteral("encoding"))) {
            return parser.usageError(QStringLiteral("--check writes nothing; it takes no -i, -o "
                                                    "or --encoding."));
        }
        return CheckNumbering(parser);
    }
    if (parser.positional().size() != 1)
        return parser.usageError(QStringLiteral("give exactly one FILE (several only with "
                                                "--check)."));
    const QString file = parser.positional().first();
    // Settled before reading, so a refused output ends the command without opening the readme.
    if (const auto status = output.resolve(file))
        return *status;

    const ReadmeInput input = ReadReadme(file);
    if (!input.ok)
        return kExitError;
    // A readme already in order is written out too; the text is not compared first.
    const WriteResult written = WriteReadme(
        input.document, output.path(), RenumberSteps(input.decoded.text), output.unencodable());
    if (!written.ok) {
        PrintError(PlainText(written.error) + u'\n');
        return kExitError;
    }
    return kExitOk;
}

} // namespace quillmark
