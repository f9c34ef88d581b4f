#pragma once

#include "files/textencoding.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace quillmark {

// The one reader of folder trees: a forum's folder for the source check and
// `install`, the two folders of a draft. Listing a tree opens no file; files
// are read one by one, when a caller needs them.
//
// What a tree is allowed to hold, and what is never touched:
// - only regular files are listed and read; FIFOs, devices and sockets are
//   skipped, and a file is opened without blocking and read only if it still
//   is a regular file once open, so nothing can hang the read;
// - a link is followed only to a regular file inside the tree (it is listed
//   at its own path), never out of the tree and never to a folder;
// - the system's virtual folders (/proc, /sys and the like) are refused as a
//   tree and skipped inside one;
// - a folder that cannot be read is an error, not an empty folder;
// - a tree of more files or more bytes than a forum's folder could hold is
//   refused with the figures counted and the limits in the message.
//
// Paths are relative to the tree's root, with "/" between folders. A name's
// bytes that are not UTF-8 are carried as PathFromNative (files/nativepath.h)
// escapes them, so every file is listed and can be read back by its path.

// The figures a forum's folder stays within. The released PunBB 1.2 and
// FluxBB 1.4 and 1.5 trees hold at most 165 files in 1.6 MB, their largest
// file 85 KB and their deepest file 3 folders down; an installed forum adds
// images, caches, avatars and mods. The limits leave a hundredfold room.
struct TreeLimits
{
    qsizetype maxEntries = 20000;            // files and folders
    qint64 maxBytes = 1024ll * 1024 * 1024;  // all files together
    qint64 maxTextBytes = 8ll * 1024 * 1024; // one file read as text
    int maxDepth = 32;                       // folders below the root
};

struct TreeEntry
{
    QString path; // relative to the root
    qint64 size = 0;

    friend bool operator==(const TreeEntry &, const TreeEntry &) = default;
};

struct TreeListing
{
    bool ok = false;
    QString error;          // plain words naming the folder, when !ok
    QString root;           // absolute
    QList<TreeEntry> files; // the regular files, sorted by path
    qsizetype skipped = 0;  // links out of the tree, FIFOs, devices, sockets, virtual folders
    TreeLimits limits;

    // The entry of a path, or null.
    const TreeEntry *find(const QString &path) const;
};

// Lists the tree under the folder.
TreeListing ListTree(const QString &folder, const TreeLimits &limits = {});

struct TreeFileRead
{
    bool ok = false;
    QByteArray bytes; // the file's bytes, or for HashTreeFile its SHA-256
    QString error;    // plain words naming the file, when !ok
};

// Reads a listed file, refused when it is larger than maxBytes, is no
// regular file any more, or lies beyond a link.
TreeFileRead ReadTreeFile(const TreeListing &listing, const QString &path, qint64 maxBytes);
// The SHA-256 of a listed file's bytes, read in pieces.
TreeFileRead HashTreeFile(const TreeListing &listing, const QString &path);

// The one rule for the text of a forum's file: bytes holding a NUL are no
// text; a UTF-8 BOM, valid UTF-8 and everything else (Windows-1252) are read
// as DecodeText decides for a readme, with the file's own line ends kept; a
// file of ASCII alone counts as UTF-8, so that code added to it is written as
// the forum's other files are. UTF-16 and UTF-32 are taken as no text.
struct TreeText
{
    bool isText = false;
    QString text;
    TextEncoding encoding = TextEncoding::Utf8; // Utf8, Utf8WithBom or Windows1252
};
TreeText DecodeTreeText(const QByteArray &bytes);

// A tree's path as a readme writes it: each byte escaped for not being UTF-8
// as the Windows-1252 character of that byte, which a Windows-1252 readme
// stores as that very byte. Other paths stay as they are.
QString TreePathAsText(const QString &path);

// The bytes of a text in its file's encoding: a decoded file comes back byte
// for byte. A character the encoding cannot hold is written as "?" and sets
// *lossy (when given).
QByteArray EncodeTreeText(const QString &text, TextEncoding encoding, bool *lossy = nullptr);

} // namespace quillmark
