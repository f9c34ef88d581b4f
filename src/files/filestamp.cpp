/*
 * Describes a file by its system record and a hash of its bytes, and compares such descriptions.
 * CurrentStamp() goes from cheap to costly: stat, then the size, then the record if the check
 * allows it, and only then the bytes. Where it stops early, it fills in the hash or size so that
 * SameContent() still gives the right answer.
 */
#include "files/filestamp.h"

#include <QHash>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace quillmark {

namespace {

qint64 ModifiedNs(const struct stat &info)
{
    return qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

// What the system records about the file, without its bytes' hash.
FileStamp RecordOf(const struct stat &info)
{
    FileStamp stamp;
    stamp.exists = true;
    stamp.device = quint64(info.st_dev);
    stamp.inode = quint64(info.st_ino);
    stamp.size = qint64(info.st_size);
    stamp.modifiedNs = ModifiedNs(info);
    return stamp;
}

// Exactly size bytes of the file, or nothing when it holds another number of
// bytes (it is changing) or cannot be read.
bool ReadExactly(const QByteArray &nativePath, qint64 size, QByteArray &bytes)
{
    // O_NONBLOCK keeps the open from hanging if a FIFO has taken the file's place since the stat.
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    // One byte more than expected, so that growth shows. For size 10 the loop asks for 11 bytes:
    // 10 and then end of file is a match, while 9 or 11 is not.
    bytes.resize(size + 1);
    qint64 total = 0;
    bool ok = true;
    while (total <= size) {
        const ssize_t got = ::read(fd, bytes.data() + total, size_t(size + 1 - total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        total += got;
    }
    ::close(fd);
    bytes.truncate(total);
    return ok && total == size;
}

} // namespace

FileStamp StampOf(const struct stat &info, QByteArrayView bytes)
{
    FileStamp stamp = RecordOf(info);
    // The seed must be the one CurrentStamp() uses, or equal bytes would look changed.
    stamp.hash = qHash(bytes, 0);
    return stamp;
}

FileStamp CurrentStamp(const QByteArray &nativePath, const FileStamp &compared, StampCheck check)
{
    struct stat info = {};
    // A missing file, one that cannot be examined and a folder or device all give a stamp with
    // exists = false.
    if (::stat(nativePath.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    FileStamp now = RecordOf(info);
    if (!compared.exists || now.size != compared.size) {
        now.hash = ~compared.hash; // differs, without reading
        return now;
    }
    if (check == StampCheck::Record && SameRecord(now, compared)) {
        // The bytes were not read; the earlier hash is carried over so that SameContent() holds.
        now.hash = compared.hash;
        return now;
    }
    QByteArray bytes;
    if (!ReadExactly(nativePath, now.size, bytes)) {
        // No real file has a negative size, so this can't equal the stamp of one.
        now.size = -1; // changing as we look: not the same
        return now;
    }
    now.hash = qHash(QByteArrayView(bytes), 0);
    return now;
}

bool SameContent(const FileStamp &a, const FileStamp &b)
{
    if (!a.exists || !b.exists)
        return a.exists == b.exists;
    return a.size == b.size && a.hash == b.hash;
}

bool SameRecord(const FileStamp &a, const FileStamp &b)
{
    return a.exists == b.exists && a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modifiedNs == b.modifiedNs;
}

} // namespace quillmark
