#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace quillmark {

struct WriteOutcome
{
    bool ok = false;
    QString why; // when !ok, in plain words and lower case
};

// Replaces the file at the native path with exactly these bytes, or fails and
// leaves whatever was there as it was. The bytes go to a new file beside the
// target; every write, the sync to disk, the close and the rename are checked,
// and only a complete, synced file takes the old one's place.
//
// An existing target must be a regular file or a symbolic link to one; a link
// stays and its target is replaced. The new file gets the old one's permission
// bits and, where the system lets us (always as root), its owner and group, so
// that root saving a user's readme leaves it the user's. Set-user-ID, set-
// group-ID and sticky bits are not carried over: the content changed, and the
// system itself drops them when a file is written or changes hands.
// A new file gets the usual permissions (0666 less the umask).
WriteOutcome WriteFileAtomically(const QByteArray &nativePath, QByteArrayView bytes);

} // namespace quillmark
