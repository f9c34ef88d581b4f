/*
 * Runs the command-line program as a child process, hands it the whole input and collects both
 * outputs; a failure to start or finish yields a default CliRun.
 */
#include "support/clirun.h"

#include <QProcess>

namespace quillmark::test {

QString CliProgram()
{
    return QStringLiteral(QUILLMARK_CLI);
}

CliRun RunCli(const QStringList &arguments, const QByteArray &input,
              const QString &workingDirectory)
{
    QProcess process;
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(CliProgram(), arguments);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    // Ends the child's standard input; a child reading to the end would otherwise wait for more.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

} // namespace quillmark::test
