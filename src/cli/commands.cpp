/*
 * Holds the fixed table that ties each command's name and summary to the function that runs it,
 * and hands it out as a read-only span.
 */
#include "cli/commands.h"

namespace quillmark {

namespace {

// A new command needs a row here; the span's length follows from the rows.
constexpr Command kCommands[] = {
    {u"steps", u"list the steps: number, title and line", RunStepsCommand},
    {u"renumber", u"number the steps 1, 2, 3 ..., or check that they are", RunRenumberCommand},
    {u"header", u"print the header's fields, or set some and regenerate it", RunHeaderCommand},
    {u"check", u"list the readme's problems, as FILE:LINE:COL: severity: message", RunCheckCommand},
    {u"install", u"play the steps against a forum folder in memory; --diff: its diff",
     RunInstallCommand},
    {u"draft", u"draft the steps from a stock and a modded forum folder", RunDraftCommand},
    {u"package", u"check a mod with its files and write its release zip", RunPackageCommand},
    {u"lsp", u"the language server for editors, on standard input and output", RunLspCommand},
};

} // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const Command> Commands()
{
    return kCommands;
}

} // namespace quillmark
