#include "files/atomicwrite.h"

#include "files/systemreason.h"

#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmark {

namespace {

WriteOutcome Failed(const QString &why)
{
    return {false, why};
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

// The file a path names once symbolic links are followed (QSaveFile does the
// same: the link stays, its target is replaced).
std::optional<QByteArray> Resolved(const QByteArray &path)
{
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path.constData(), nullptr),
                                                     &std::free);
    if (!real)
        return std::nullopt;
    return QByteArray(real.get());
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

// A new, empty file beside the target, named after it with a random ending
// (the target's name cut short where that would make the name too long); -1
// with errno set on failure.
int CreateBeside(const QByteArray &target, QByteArray &name)
{
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray stem = target.left(slash + 1) + target.mid(slash + 1).left(200);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = stem + '.';
        for (int i = 0; i < 6; ++i)
            name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
        // 0666: the umask applies, as it does to any new file.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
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

// The file a save replaces or creates.
struct Target
{
    QByteArray path; // with a symbolic link followed
    bool exists = false;
    struct stat old = {}; // when it exists
};

// Finds what the path names and whether a save may replace it; a reason when not.
QString FindTarget(const QByteArray &nativePath, Target &target)
{
    target.path = nativePath;
    struct stat link = {};
    if (::lstat(nativePath.constData(), &link) != 0) {
        if (errno != ENOENT)
            return SystemReason(errno);
        // A new file: its folder must be there.
        struct stat folder = {};
        if (::stat(FolderOf(nativePath).constData(), &folder) != 0)
            return SystemReason(errno);
        return S_ISDIR(folder.st_mode) ? QString() : SystemReason(ENOTDIR);
    }
    target.old = link;
    if (S_ISLNK(link.st_mode)) {
        if (::stat(nativePath.constData(), &target.old) != 0) {
            if (errno == ENOENT)
                return QStringLiteral("it is a link to a file that does not exist");
            return SystemReason(errno);
        }
        const auto resolved = Resolved(nativePath);
        if (!resolved)
            return SystemReason(errno);
        target.path = *resolved;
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

} // namespace

WriteOutcome WriteFileAtomically(const QByteArray &nativePath, QByteArrayView bytes)
{
    if (nativePath.isEmpty())
        return Failed(QStringLiteral("no file name was given"));
    Target target;
    if (const QString refused = FindTarget(nativePath, target); !refused.isEmpty())
        return Failed(refused);

    const FileSizeSignalGuard signalGuard;
    QByteArray temporary;
    int fd = CreateBeside(target.path, temporary);
    if (fd < 0) {
        if (errno == EACCES || errno == EPERM)
            return Failed(QStringLiteral("you do not have permission to write in that folder"));
        return Failed(SystemReason(errno));
    }
    const auto abandon = [&](int error) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.constData());
        return Failed(SystemReason(error));
    };
    if (target.exists && !TakeOverAttributes(fd, target.old))
        return abandon(errno);
    if (!WriteAll(fd, bytes))
        return abandon(errno);
    // Some file systems cannot sync; that is no failure of the data.
    if (::fsync(fd) != 0 && errno != EINVAL)
        return abandon(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0 && errno != EINTR)
        return abandon(errno);
    if (::rename(temporary.constData(), target.path.constData()) != 0)
        return abandon(errno);
    SyncFolder(FolderOf(target.path));
    return {true, {}};
}

} // namespace quillmark
