#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

namespace quillmark {

// Standard output and standard error, as UTF-8 text; a file name's bytes that
// are not UTF-8 (carried as escapes, files/nativepath.h) go out as themselves,
// so that the name printed is the name of the file. False when not all of it
// could be written.
bool PrintOut(QStringView text);
bool PrintError(QStringView text);

// The bytes on standard output as they are; false when they could not all be written.
bool WriteStandardOutput(const QByteArray &bytes);

// Why standard output could not be written, in plain words, when a write to
// it failed since the last call; clears it. The program reports a failure
// nobody else took when it ends.
std::optional<QString> TakeStandardOutputFailure();

// Flushes and closes standard output, noting a failure as the writes do
// (a full disk may only tell when the file is closed). Nothing may be
// written to standard output afterwards.
void FinishStandardOutput();

// Gives each of standard input, output and error that the program was
// started without a stand-in that fails every read or write, before anything
// else opens a file: otherwise the first file opened takes its number, and
// the output meant for the terminal goes into that file (an 8-byte write to
// the event counter Qt opens even succeeds).
void OccupyClosedStandardStreams();

struct StandardInput
{
    bool ok = false;
    QByteArray bytes; // at most the limit given plus one byte
};

// Reads standard input to its end, or up to one byte past the limit.
StandardInput ReadStandardInput(qint64 limit);

// Text from a file, made safe to print on a terminal: control characters
// other than tab (escape sequences among them) are shown as \xNN or \uNNNN.
QString PlainText(QStringView text);

// The same for a field of a tab-separated line: its tabs are shown as \x09 too.
QString PlainField(QStringView text);

// The text as a JSON string, quotes included. QJsonDocument does the same for
// small outputs; this one is for lists as long as the readme. A lone
// surrogate (a file name's byte that is not UTF-8) is written as \uDCNN, as
// Python's "surrogateescape" reads it back to the byte NN.
void AppendJsonString(QString &out, QStringView text);

} // namespace quillmark
