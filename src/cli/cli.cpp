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
        usage += QStringLiteral("  %1  %2\n")
                     .arg(command.name.toString().leftJustified(10), command.summary);
    }
    usage += QStringLiteral("\nExit status: 0 on success, 1 when a check finds problems, 2 on a "
                            "usage error\nor a file that cannot be read or written.\n");
    return usage;
}

} // namespace

int RunCli(const QStringList &arguments)
{
    const QString first = arguments.value(1);
    if (first == u"--help" || first == u"-h" || first == u"help") {
        PrintOut(ProgramUsage());
        return kExitOk;
    }
    if (first == u"--version" || first == u"-v") {
        PrintOut(QStringLiteral("quillmark-cli %1\n").arg(QCoreApplication::applicationVersion()));
        return kExitOk;
    }
    for (const Command &command : Commands()) {
        if (first == command.name)
            return command.run(arguments.mid(2));
    }
    PrintError(
        first.isEmpty()
            ? QStringLiteral("quillmark-cli: no command given.\n\n")
            : QStringLiteral("quillmark-cli: unknown command \"%1\".\n\n").arg(PlainText(first)));
    PrintError(ProgramUsage());
    return kExitError;
}

} // namespace quillmark
