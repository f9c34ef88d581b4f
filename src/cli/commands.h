#pragma once

#include <QStringList>
#include <QStringView>

#include <span>

namespace quillmark {

// One command of the program: its name, a line for the program's help, and
// the function that runs it on the arguments that follow the name.
struct Command
{
    QStringView name;
    QStringView summary;
    int (*run)(const QStringList &arguments);
};

// Every command, in the order the program's help lists them.
std::span<const Command> Commands();

// Each lives in its own command_*.cpp file.
int RunStepsCommand(const QStringList &arguments);
int RunRenumberCommand(const QStringList &arguments);
int RunInstallCommand(const QStringList &arguments);
int RunHeaderCommand(const QStringList &arguments);
int RunCheckCommand(const QStringList &arguments);
int RunDraftCommand(const QStringList &arguments);
int RunPackageCommand(const QStringList &arguments);
int RunLspCommand(const QStringList &arguments);

} // namespace quillmark
