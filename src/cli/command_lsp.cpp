// lsp: the language server for general editors, on standard input and output.

#include "cli/commandparser.h"
#include "cli/commands.h"
#include "lsp/lspconnection.h"

#include <unistd.h>

namespace quillmark {

// Sets up the command's help and its one option, turns away any file argument and then hands
// standard input and output to the language server, whose return value becomes the command's exit
// status. The --stdio option is accepted but never looked at, since the same two descriptors are
// used with or without it.
int RunLspCommand(const QStringList &arguments)
{
    CommandParser parser(
        QStringLiteral("lsp"), {QStringLiteral("lsp [--stdio]")},
        QStringLiteral("Serves the language server protocol on standard input and output, for "
                       "editors (Kate, VS Code, Neovim: docs/editors.md): the lint's and, when "
                       "the readme's .quillmark.toml names forum folders, the source check's "
                       "findings as the author types, the steps as symbols, Re-Number, Fill line "
                       "numbers and marker mends as code actions, and on a FIND where its code "
                       "stands in the forum. Exit status 0 after the client's shutdown and exit, "
                       "1 when the client left without them."));
    // Editors' generic clients often pass it; standard input and output are the only transport.
    parser.addOption(QCommandLineOption(QStringLiteral("stdio"),
                                        QStringLiteral("Talk on standard input and output "
                                                       "(the only way; accepted for clients "
                                                       "that pass it).")));
    // A status from parse ends the command here, before the server takes over standard output.
    if (const auto status = parser.parse(arguments))
        return *status;
    if (!parser.positional().isEmpty())
        return parser.usageError(QStringLiteral("lsp takes no FILE."));
    // From here on standard output belongs to the protocol, so nothing else may print to it.
    return RunLanguageServer(STDIN_FILENO, STDOUT_FILENO);
}

} // namespace quillmark
