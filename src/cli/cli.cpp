/*
 * Picks the command named by the first argument, runs it on the rest and turns the outcome into
 * the program's exit status. RunCli wraps RunCommandLine, which answers the help and version
 * requests itself and looks up anything else in the command table. Usage errors go to standard
 * error with the full usage text. Standard output is finished and checked after the command has
 * run, so a failed write can replace the command's own status.
 */
#include "cli/cli.h"

#include "cli/commands.h"
#include "cli/console.h"

#include <QCoreApplication>

namespace quillmark {

namespace {

QString ProgramUsage()
{
    QString usage = QStringLiteral("Usage: quillmark-cli COMMAND [options] FILE...\n"
                                   "       quillmark-cli COMMAND --help\n"
                                   "       quillmark-cli --help | --version\n"
                                   "\n"
                                   "Works on PunBB and FluxBB mod install readmes. "
                                   "FILE \"-\" is standard input.\n"
                                   "\n"
                                   "Commands:\n");
    for (const Command &command : Commands()) {
        // Names are padded to 10 characters to line up the summaries; a longer name is not cut but
        // pushes its summary to the right.
        usage += QStringLiteral("  %1  %2\n")
                     .arg(command.name.toString().leftJustified(10), command.summary);
    }
    usage += QStringLiteral("\nExit status: 0 on success, 1 when a check finds problems, 2 on a "
                            "usage error\nor a file that cannot be read or written.\n");
    return usage;
}

int ProgramUsageError(const QString &reason)
{
    PrintError(QStringLiteral("quillmark-cli: %1\n\n").arg(reason));
    PrintError(ProgramUsage());
    return kExitError;
}

const Command *FindCommand(const QString &name)
{
    for (const Command &command : Commands()) {
        if (name == command.name)
            return &command;
    }
    return nullptr;
}

int RunCommandLine(const QStringList &arguments)
{
    // value() gives an empty string when no argument is there and mid() an empty list, so a bare
    // call reaches the "no command given" error without a bounds check.
    const QString first = arguments.value(1);
    const QStringList rest = arguments.mid(2);
    if (first == u"--help" || first == u"-h" || first == u"help") {
        if (rest.isEmpty()) {
            PrintOut(ProgramUsage());
            return kExitOk;
        }
        // "help steps" is "steps --help".
        if (const Command *command = FindCommand(rest.first()); command && rest.size() == 1)
            return command->run({QStringLiteral("--help")});
        // Reached for an unknown name and also for a known one with more behind it, as in "help
        // steps x".
        return ProgramUsageError(
            QStringLiteral("%1 takes no arguments but a command's name.").arg(PlainText(first)));
    }
    if (first == u"--version" || first == u"-v") {
        if (!rest.isEmpty())
            return ProgramUsageError(
                QStringLiteral("%1 takes no arguments.").arg(PlainText(first)));
        PrintOut(QStringLiteral("quillmark-cli %1\n").arg(QCoreApplication::applicationVersion()));
        return kExitOk;
    }
    if (const Command *command = FindCommand(first))
        return command->run(rest);
    return ProgramUsageError(first.isEmpty()
                                 ? QStringLiteral("no command given.")
                                 : QStringLiteral("unknown command \"%1\".").arg(PlainText(first)));
}

} // namespace

int RunCli(const QStringList &arguments)
{
    const int status = RunCommandLine(arguments);
    // Output that did not reach its reader is a failed command, whatever it found.
    FinishStandardOutput();
    // Asked after the finish above, so that a failure in writing the last output is seen too. The
    // message goes to standard error, and kExitError replaces even kExitProblems.
    if (const std::optional<QString> failure = TakeStandardOutputFailure()) {
        PrintError(
            QStringLiteral("quillmark-cli: cannot write to standard output: %1.\n").arg(*failure));
        return kExitError;
    }
    return status;
}

} // namespace quillmark
