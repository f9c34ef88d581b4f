#pragma once

#include "files/textencoding.h"
#include "files/treereader.h"

#include <QMap>
#include <QSet>
#include <QString>

namespace quillmark {

// A forum's files in memory: path relative to the tree's root, with "/"
// between folders ("include/common.php"), mapped to the file's text with its
// own line ends. A name's bytes that are not UTF-8 are escaped as the file
// layer's native paths carry them (files/nativepath.h).
using SourceTree = QMap<QString, QString>;

// The encoding of each file that is not plain UTF-8 (Utf8WithBom or
// Windows1252); a path not listed is UTF-8. EncodeTreeText gives the file's
// bytes back.
using SourceEncodings = QMap<QString, TextEncoding>;

struct SourceTreeReadResult
{
    bool ok = false;
    SourceTree tree;
    SourceEncodings encodings; // so that the files can be written back in their own bytes
    QString error;             // plain words naming the folder or file, when !ok
};

// A forum's folder, listed once through the file layer's tree reader (bounded,
// regular files only, no link out of the tree); its files are read when a
// readme needs them, and kept. Text is what DecodeTreeText makes of a file;
// files that are no text, or larger than the reader's text limit, are left
// out of every tree.
class SourceFolder
{
public:
    explicit SourceFolder(const QString &folder);
    explicit SourceFolder(TreeListing listing);

    bool ok() const { return m_listing.ok; }
    const QString &error() const { return m_listing.error; }
    const TreeListing &listing() const { return m_listing; }

    // The tree a readme is played against: every file of the folder that one
    // of its OPEN steps could name (all files with the file name it gives, so
    // that the name resolves as it would in the whole tree), every file a
    // DELETE of files could name (the same way, and the files under a
    // folder it names) and the files that declare the forum's version.
    SourceTreeReadResult treeFor(QStringView readme);
    // Every text file of the folder.
    SourceTreeReadResult everything();

private:
    // With needed, a file over the text limit is an error, not left out.
    SourceTreeReadResult read(const QStringList &paths, bool needed);

    TreeListing m_listing;
    SourceTree m_read;
    SourceEncodings m_encodings;
    QSet<QString> m_tried; // read already, text or not
};

// A folder's every text file.
SourceTreeReadResult ReadSourceTree(const QString &folder);
// A folder's files that the readme needs, as SourceFolder::treeFor reads them.
SourceTreeReadResult ReadSourceTreeFor(const QString &folder, QStringView readme);

} // namespace quillmark
