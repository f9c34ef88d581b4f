#pragma once

#include <QMap>
#include <QString>

namespace quillmark {

// A forum's files in memory: path relative to the tree's root, with "/"
// between folders ("include/common.php"), mapped to the file's text with its
// own line ends.
using SourceTree = QMap<QString, QString>;

// How a source file's bytes stand for its text.
enum class SourceEncoding {
    Utf8,
    Utf8WithBom, // a byte order mark in front, not part of the text
    Windows1252,
};

// The encoding of each file that is not plain UTF-8; a path not listed is UTF-8.
using SourceEncodings = QMap<QString, SourceEncoding>;

struct SourceTreeReadResult
{
    bool ok = false;
    SourceTree tree;
    SourceEncodings encodings; // so that the files can be written back in their own bytes
    QString error;             // plain words naming the folder, when !ok
};

// Reads every text file under the folder (binary files and files over a few
// megabytes are left out). Valid UTF-8 is read as UTF-8, anything else as
// Windows-1252; line ends are kept as they are. Never writes anything.
SourceTreeReadResult ReadSourceTree(const QString &folder);

struct DecodedSourceFile
{
    QString text;
    SourceEncoding encoding = SourceEncoding::Utf8;
};

// The text of a source file's bytes, as ReadSourceTree decodes it, and the
// encoding that gives the same bytes back.
DecodedSourceFile DecodeSourceFileBytes(const QByteArray &bytes);
QString DecodeSourceFile(const QByteArray &bytes);

// The bytes of a source file's text in its encoding: a decoded file comes
// back byte for byte. A character Windows-1252 cannot hold is written as "?",
// and *lossy (when given) is set.
QByteArray EncodeSourceFile(QStringView text, SourceEncoding encoding, bool *lossy = nullptr);

} // namespace quillmark
