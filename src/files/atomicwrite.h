#pragma once

#include "files/filestamp.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace quillmark {

struct WriteOutcome
{
    bool ok = false;
    QString why; // when !ok, in plain words and lower case
    // When !ok: the file is not the one expected (another program changed it).
    bool changedOnDisk = false;
    FileStamp written; // when ok: the file as written
};

// Replaces the file at the native path with exactly these bytes, or fails and
// leaves whatever was there as it was. The bytes go to a new file beside the
// target; every write, the sync to disk, the close and the rename are checked,
// and only a complete, synced file takes the old one's place.
//
// An existing target must be a regular file or a symbolic link to one; a link
// stays and its target is replaced. A link is followed only where the
// system's protected-links rule would follow it: not out of a sticky folder
// that anyone may write to (such as /tmp) when the link belongs to neither
// us nor the folder's owner, for another user may have planted it there.
//
// The new file is made private to us, then given the old one's owner and
// group where the system lets us (always as root) and the old one's
// permission bits, all before a byte is written: nobody can open it who could
// not open the old file. Set-user-ID, set-group-ID and sticky bits are not
// carried over: the content changed, and the system itself drops them when a
// file is written or changes hands. A new file gets the usual permissions
// (0666 less the umask).
//
// The new file is named ".NAME.quillmark-XXXXXX" and locked while it is
// written; one that a save killed midway is left unlocked, and the next save
// of the same file removes it.
//
// With an expected stamp, the save fails with changedOnDisk when the file no
// longer holds the bytes the stamp describes, looked at just before the new
// file takes its place.
WriteOutcome WriteFileAtomically(const QByteArray &nativePath, QByteArrayView bytes,
                                 const FileStamp *expected = nullptr);

// Removes the temporary files that killed saves of the file at the native
// path left behind (ours, and no longer locked by a save in progress).
void RemoveStaleTemporaries(const QByteArray &nativePath);

} // namespace quillmark
