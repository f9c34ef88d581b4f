#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <sys/stat.h>

namespace quillmark {

// What a file on disk was when the program last read or wrote it: enough to
// tell, later, whether another program has changed it since.
struct FileStamp
{
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    size_t hash = 0; // of the bytes
};

FileStamp StampOf(const struct stat &info, QByteArrayView bytes);

enum class StampCheck {
    Bytes,  // always read the bytes when the size alone does not tell a change
    Record, // trust a record (file, size, time) that has not changed
};

// The file at the native path as it is now, links followed, to compare with
// the stamp given. Its bytes are read and hashed only when the check needs them.
FileStamp CurrentStamp(const QByteArray &nativePath, const FileStamp &compared,
                       StampCheck check = StampCheck::Bytes);

// Whether the two stamps are of the same bytes (or of no file at all). A file
// rewritten with the same bytes is no change: overwriting it loses nothing.
bool SameContent(const FileStamp &a, const FileStamp &b);

// Whether nothing that the system records about the file (which file, size,
// time) has changed: then there is no need to read it.
bool SameRecord(const FileStamp &a, const FileStamp &b);

} // namespace quillmark
