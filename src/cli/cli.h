#pragma once

#include <QStringList>

namespace quillmark {

// Exit statuses shared by every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitProblems = 1; // the command ran and found what it looks for
inline constexpr int kExitError = 2; // a usage error, or a file that could not be read or written

// Runs the program on its arguments (the program's name first) and returns the
// exit status.
int RunCli(const QStringList &arguments);

} // namespace quillmark
