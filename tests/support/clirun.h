#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quillmark::test {

// What a run of quillmark-cli gave: its exit status (-1 when it did not start,
// crashed or ran over a minute) and its two outputs.
struct CliRun
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the built quillmark-cli with the arguments, the input on its standard
// input, as a terminal or a CI job would, in the working directory when one is
// given.
CliRun RunCli(const QStringList &arguments, const QByteArray &input = {},
              const QString &workingDirectory = {});

// Where the built quillmark-cli is.
QString CliProgram();

} // namespace quillmark::test
