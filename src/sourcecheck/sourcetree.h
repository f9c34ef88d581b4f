#pragma once

#include <QMap>
#include <QString>

namespace quillmark {

// A forum's files in memory: path relative to the tree's root, with "/"
// between folders ("include/common.php"), mapped to the file's text with its
// own line ends.
using SourceTree = QMap<QString, QString>;

struct SourceTreeReadResult
{
    bool ok = false;
    SourceTree tree;
    QString error; // plain words naming the folder, when !ok
};

// Reads every text file under the folder (binary files and files over a few
// megabytes are left out). Valid UTF-8 is read as UTF-8, anything else as
// Windows-1252; line ends are kept as they are. Never writes anything.
SourceTreeReadResult ReadSourceTree(const QString &folder);

// The text of a source file's bytes, as ReadSourceTree decodes it.
QString DecodeSourceFile(const QByteArray &bytes);

} // namespace quillmark
