#include "files/atomicwrite.h"

#include "files/nativepath.h"
#include "files/systemreason.h"

#include <QDir>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmark {

namespace {

// Links followed before a path is taken for a loop, as the system counts them.
constexpr int kMaxLinks = 40;
// The part of the target's name a temporary file's name keeps, so that the
// name stays within the system's limit of 255 bytes.
constexpr qsizetype kKeptNameBytes = 200;
constexpr QByteArrayView kTemporaryTag = ".quillmark-";
constexpr int kRandomLetters = 6;

WriteOutcome Failed(const QString &why)
{
    WriteOutcome outcome;
    outcome.why = why;
    return outcome;
}

// The folder part of a native path: "." for a bare name, "/" for a name in the root.
QByteArray FolderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    if (slash == 0)
        return "/";
    return path.left(slash);
}

QByteArray NameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// ".NAME.quillmark-": how the temporary files of a save of the path begin.
QByteArray TemporaryPrefix(const QByteArray &path)
{
    return '.' + NameOf(path).left(kKeptNameBytes) + kTemporaryTag.toByteArray();
}

bool IsTemporaryOf(const QByteArray &name, const QByteArray &prefix)
{
    if (name.size() != prefix.size() + kRandomLetters || !name.startsWith(prefix))
        return false;
    for (qsizetype i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// A file size limit raises SIGXFSZ, whose default action ends the program and
// with it the unsaved document. While the save writes, the signal is ignored
// so that the write fails instead (EFBIG); a handler the program installed
// stays in place.
class FileSizeSignalGuard
{
public:
    FileSizeSignalGuard()
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        m_saved = sigaction(SIGXFSZ, nullptr, &m_old) == 0 && m_old.sa_handler == SIG_DFL &&
                  !(m_old.sa_flags & SA_SIGINFO) && sigaction(SIGXFSZ, &ignore, nullptr) == 0;
    }
    ~FileSizeSignalGuard()
    {
        if (m_saved)
            sigaction(SIGXFSZ, &m_old, nullptr);
    }
    FileSizeSignalGuard(const FileSizeSignalGuard &) = delete;
    FileSizeSignalGuard &operator=(const FileSizeSignalGuard &) = delete;

private:
    struct sigaction m_old = {};
    bool m_saved = false;
};

bool SameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Takes the lock that marks a temporary file as in use. False when another
// process holds it; true also where the file system has no such locks.
bool LockTemporary(int fd)
{
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        return errno != EWOULDBLOCK;
    }
    return true;
}

// A new, empty file for the target's new content, in the target's folder,
// created with the permission bits given (the umask applies) and locked; -1
// with errno set on failure.
int CreateTemporary(const QByteArray &target, mode_t mode, QByteArray &name)
{
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const QByteArray stem = FolderOf(target) + '/' + TemporaryPrefix(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = stem;
        for (int i = 0; i < kRandomLetters; ++i)
            name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
        const int fd =
            ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        // A later save that took it for a stale one between the open and the
        // lock holds the lock or has removed it: start again with another name.
        struct stat opened = {};
        struct stat named = {};
        if (LockTemporary(fd) && ::fstat(fd, &opened) == 0 &&
            ::lstat(name.constData(), &named) == 0 && SameFile(opened, named))
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

bool WriteAll(int fd, QByteArrayView bytes)
{
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return false;
        if (written == 0) {
            errno = EIO;
            return false;
        }
        // A short write is not a failure yet: the next one says why it stopped.
        data += written;
        left -= written;
    }
    return true;
}

// Gives the new file the old one's owner, group and permission bits.
bool TakeOverAttributes(int fd, const struct stat &old)
{
    struct stat now = {};
    if (::fstat(fd, &now) != 0)
        return false;
    if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
        // Only root may give a file away; an ordinary user may still set a
        // group of their own. Either way the save goes on.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0)
            (void)::fchown(fd, uid_t(-1), old.st_gid);
    }
    return ::fchmod(fd, old.st_mode & 0777) == 0;
}

void SyncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

QString Shown(const QByteArray &nativePath)
{
    return QDir::toNativeSeparators(PathFromNative(nativePath));
}

// The protected-links rule: in a sticky folder that anyone may write to, a
// link is followed only when it belongs to us or to the folder's owner.
QString RefusedLink(const QByteArray &link, const struct stat &info)
{
    struct stat folder = {};
    if (::stat(FolderOf(link).constData(), &folder) != 0)
        return SystemReason(errno);
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    if (!shared || info.st_uid == ::geteuid() || info.st_uid == folder.st_uid)
        return {};
    return QStringLiteral("\"%1\" is a link in a folder that anyone may write to, and it "
                          "belongs to neither you nor the folder's owner; such a link is not "
                          "followed, for another user may have put it there")
        .arg(Shown(link));
}

// The file a save replaces or creates.
struct Target
{
    QByteArray path; // with symbolic links followed
    bool exists = false;
    struct stat old = {}; // when it exists
};

// Follows the links the path is, one by one, each under the protected-links
// rule; the path of what they lead to, or a reason.
QString FollowLinks(const QByteArray &nativePath, QByteArray &followed, struct stat &info,
                    bool &exists)
{
    followed = nativePath;
    for (int links = 0;; ++links) {
        if (::lstat(followed.constData(), &info) != 0) {
            if (errno != ENOENT)
                return SystemReason(errno);
            if (links > 0)
                return QStringLiteral("it is a link to a file that does not exist");
            exists = false;
            return {};
        }
        if (!S_ISLNK(info.st_mode)) {
            exists = true;
            return {};
        }
        if (links == kMaxLinks)
            return SystemReason(ELOOP);
        if (QString refused = RefusedLink(followed, info); !refused.isEmpty())
            return refused;
        QByteArray to(qsizetype(info.st_size > 0 ? info.st_size : 4096) + 1, Qt::Uninitialized);
        const ssize_t n = ::readlink(followed.constData(), to.data(), size_t(to.size()));
        if (n < 0)
            return SystemReason(errno);
        if (n >= to.size())
            return SystemReason(ENAMETOOLONG);
        to.truncate(n);
        followed = to.startsWith('/') ? to : FolderOf(followed) + '/' + to;
    }
}

// Finds what the path names and whether a save may replace it; a reason when not.
QString FindTarget(const QByteArray &nativePath, Target &target)
{
    bool exists = false;
    if (QString refused = FollowLinks(nativePath, target.path, target.old, exists);
        !refused.isEmpty())
        return refused;
    if (!exists) {
        // A new file: its folder must be there.
        struct stat folder = {};
        if (::stat(FolderOf(target.path).constData(), &folder) != 0)
            return SystemReason(errno);
        return S_ISDIR(folder.st_mode) ? QString() : SystemReason(ENOTDIR);
    }
    if (S_ISDIR(target.old.st_mode))
        return QStringLiteral("it is a folder, not a file");
    if (!S_ISREG(target.old.st_mode))
        return QStringLiteral("it is not an ordinary file (it may be a device or a pipe), so "
                              "it is left as it is");
    if (::access(target.path.constData(), W_OK) != 0) {
        if (errno == EACCES)
            return QStringLiteral("you do not have permission to change it");
        return SystemReason(errno);
    }
    target.exists = true;
    return {};
}

void RemoveStaleBeside(const QByteArray &target)
{
    const QByteArray folder = FolderOf(target);
    const QByteArray prefix = TemporaryPrefix(target);
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!IsTemporaryOf(name, prefix))
            continue;
        const QByteArray path = folder + '/' + name;
        const int fd =
            ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat opened = {};
        struct stat named = {};
        // Only a file of ours that no save holds any more; a lock the file
        // system cannot take leaves it alone.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
            (opened.st_uid == ::geteuid() || ::geteuid() == 0) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.constData(), &named) == 0 &&
            SameFile(opened, named))
            ::unlink(path.constData());
        ::close(fd);
    }
    ::closedir(dir);
}

} // namespace

WriteOutcome WriteFileAtomically(const QByteArray &nativePath, QByteArrayView bytes,
                                 const FileStamp *expected)
{
    if (nativePath.isEmpty())
        return Failed(QStringLiteral("no file name was given"));
    Target target;
    if (const QString refused = FindTarget(nativePath, target); !refused.isEmpty())
        return Failed(refused);
    RemoveStaleBeside(target.path);

    const FileSizeSignalGuard signalGuard;
    QByteArray temporary;
    // Private to us until it has the old file's owner and permissions.
    int fd = CreateTemporary(target.path, target.exists ? S_IRUSR | S_IWUSR : 0666, temporary);
    if (fd < 0) {
        if (errno == EACCES || errno == EPERM)
            return Failed(QStringLiteral("you do not have permission to write in that folder"));
        return Failed(SystemReason(errno));
    }
    // The lock goes with the file description: a copy keeps it after the
    // writing descriptor is closed, until the new file has taken its place.
    const int lock = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    const auto abandon = [&](int error) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.constData());
        if (lock >= 0)
            ::close(lock);
        return Failed(SystemReason(error));
    };
    if (lock < 0)
        return abandon(errno);
    if (target.exists && !TakeOverAttributes(fd, target.old))
        return abandon(errno);
    if (!WriteAll(fd, bytes))
        return abandon(errno);
    // Some file systems cannot sync; that is no failure of the data.
    if (::fsync(fd) != 0 && errno != EINVAL)
        return abandon(errno);
    struct stat written = {};
    if (::fstat(fd, &written) != 0)
        return abandon(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0 && errno != EINTR)
        return abandon(errno);
    if (expected && !SameContent(*expected, CurrentStamp(target.path, *expected))) {
        WriteOutcome changed = abandon(0);
        changed.why = QStringLiteral("another program has changed it since it was read");
        changed.changedOnDisk = true;
        return changed;
    }
    if (::rename(temporary.constData(), target.path.constData()) != 0)
        return abandon(errno);
    ::close(lock);
    SyncFolder(FolderOf(target.path));
    WriteOutcome outcome;
    outcome.ok = true;
    outcome.written = StampOf(written, bytes);
    return outcome;
}

void RemoveStaleTemporaries(const QByteArray &nativePath)
{
    QByteArray target;
    struct stat info = {};
    bool exists = false;
    if (!nativePath.isEmpty() && FollowLinks(nativePath, target, info, exists).isEmpty())
        RemoveStaleBeside(target);
}

} // namespace quillmark
