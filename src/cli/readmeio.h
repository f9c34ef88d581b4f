#pragma once

#include "files/textencoding.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quillmark {

class CommandParser;

// "-" names standard input or standard output.
inline constexpr QStringView kStandardStream = u"-";

struct ReadmeInput
{
    bool ok = false;
    DecodedText decoded;
    QString error; // the file layer's plain message, when !ok
};

// Reads a readme with the window's rules (decoding, size limits, messages);
// "-" reads standard input under the same rules.
ReadmeInput ReadReadme(const QString &path);

// Why a folder argument names something that is not a folder, when it does;
// nothing when it is a folder or does not exist (the folder's reader says so).
std::optional<QString> NotAFolder(const QString &path);

// A usage error's status (printed) when "-" is among the files more than once.
std::optional<int> RefuseStandardInputTwice(const CommandParser &parser, const QStringList &files);

// What to do with characters Windows-1252 cannot hold, as --encoding says.
enum class UnencodableChoice { Refuse, SaveAsUtf8, WriteQuestionMarks };

// The --encoding value, or nothing when it is none of the accepted ones.
std::optional<UnencodableChoice> ParseUnencodableChoice(const QString &value);

struct WriteResult
{
    bool ok = false;
    QString error; // plain words, naming the file, when !ok
};

// Writes a readme in the encoding it was read in, atomically, as Save does;
// "-" writes the same bytes to standard output. A Windows-1252 text holding
// characters that encoding lacks is written only as the choice says.
WriteResult WriteReadme(const QString &path, const QString &text, TextEncoding encoding,
                        UnencodableChoice choice);

// The bytes Save writes for a text: the encoded text and the final line end.
QByteArray SavedBytes(const QString &text, TextEncoding encoding);

// Where a command that rewrites a readme writes it: -i (the input file),
// -o OUT, or standard output. Registers the options on the parser.
class OutputChoice
{
public:
    explicit OutputChoice(CommandParser &parser);
    // The output path for the input, or a usage error's status (already printed).
    std::optional<int> resolve(const QString &input);
    const QString &path() const { return m_path; }
    UnencodableChoice unencodable() const { return m_unencodable; }

private:
    CommandParser &m_parser;
    QString m_path;
    UnencodableChoice m_unencodable = UnencodableChoice::Refuse;
};

} // namespace quillmark
