#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace quillmark {

// Standard output and standard error, as UTF-8 text.
void PrintOut(QStringView text);
void PrintError(QStringView text);

// The bytes on standard output as they are; false when they could not all be written.
bool WriteStandardOutput(const QByteArray &bytes);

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

// The text as a JSON string, quotes included. QJsonDocument does the same for
// small outputs; this one is for lists as long as the readme.
void AppendJsonString(QString &out, QStringView text);

} // namespace quillmark
