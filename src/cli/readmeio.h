#pragma once

#include "files/document.h"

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
    QString error;     // the file layer's plain message, when !ok
    Document document; // when ok: the file read, to be written back as it was
};

// Reads a readme with the window's rules (decoding, size limits, messages);
// "-" reads standard input under the same rules. When it cannot be read, the
// reason is printed on standard error as well as kept in `error`.
ReadmeInput ReadReadme(const QString &path);

// Why a folder argument names something that is not a folder, when it does;
// nothing when it is a folder or does not exist (the folder's reader says so).
std::optional<QString> NotAFolder(const QString &path);

// A usage error's status (printed) when "-" is among the files more than once.
std::optional<int> RefuseStandardInputTwice(const CommandParser &parser, const QStringList &files);

// The --encoding value, or nothing when it is none of the accepted ones.
std::optional<UnencodableChoice> ParseUnencodableChoice(const QString &value);

struct WriteResult
{
    bool ok = false;
    QString error; // plain words, naming the file, when !ok
};

// Writes the document's new text as the window's Save does (its encoding,
// line ends and ending, atomically); "-" writes the same bytes to standard
// output. A Windows-1252 text holding characters that encoding lacks is
// written only as the choice says. The document's own file (-i) is not
// replaced when another program has changed it since it was read.
WriteResult WriteReadme(const Document &document, const QString &path, const QString &text,
                        UnencodableChoice choice);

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
