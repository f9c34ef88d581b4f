/*
 * Lists a folder's regular files into a TreeListing, then reads, hashes, decodes and encodes
 * single files of it. ListTree opens the root and hands its descriptor to a Walker, which goes
 * down depth first, fills the listing and stops at the first error. ReadTreeFile and HashTreeFile
 * both go through ReadPieces, which opens the path anew by way of OpenListed and checks the open
 * file again, since the tree may have changed since it was listed. The text functions work on
 * bytes and strings alone and touch no file.
 */
#include "files/treereader.h"

#include "files/nativepath.h"
#include "files/systemreason.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace quillmark {

namespace {

// The kernel's virtual file systems: their files are no forum's, and reading
// some of them blocks (/proc/kmsg) or never ends.
bool IsVirtualFileSystem(int fd)
{
    struct statfs fs
    {
    };
    if (fstatfs(fd, &fs) != 0)
        return false;
    // The type of f_type differs between architectures. Where it is a signed 32-bit word, a value
    // such as 0xcafe4a11 is negative, and the cast makes it equal to its unsigned label again.
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x9fa0UL:     // proc
    case 0x62656572UL: // sysfs
    case 0x1cd1UL:     // devpts
    case 0x27e0ebUL:   // cgroup
    case 0x63677270UL: // cgroup2
    case 0x64626720UL: // debugfs
    case 0x74726163UL: // tracefs
    case 0x73636673UL: // securityfs
    case 0xcafe4a11UL: // bpf
    case 0x6165676cUL: // pstore
    case 0x62656570UL: // configfs
    case 0x65735543UL: // fusectl
    case 0x19800202UL: // mqueue
    case 0x42494e4dUL: // binfmt_misc
    case 0x0187UL:     // autofs: a look inside may mount a network share
        return true;
    default:
        return false;
    }
}

// Why a file or folder could not be read, in plain words.
QString ReadReason(int error)
{
    // Both errors mean a refusal to the reader of the message, so they share one wording; other
    // errors are worded by SystemReason.
    if (error == EACCES || error == EPERM)
        return QStringLiteral("you do not have permission to read it");
    return SystemReason(error);
}

// Checks a path without opening the file for reading: O_PATH only gets a handle to it, so a FIFO
// does not block and a device is not started, yet fstatfs accepts the handle.
bool IsVirtualPath(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_PATH | O_CLOEXEC);
    // A path that cannot be opened counts as virtual, so linkInTree turns the link down and it is
    // counted as skipped.
    if (fd < 0)
        return true;
    const bool isVirtual = IsVirtualFileSystem(fd);
    ::close(fd);
    return isVirtual;
}

// Whether a resolved path lies inside the resolved root ("/" holds everything).
bool Inside(const QByteArray &target, const QByteArray &root)
{
    // The added slash keeps siblings out: "/srv/forum2/a" starts with "/srv/forum" but not with
    // "/srv/forum/". The root itself is not inside, except for "/", which is why OpenListed also
    // compares the two.
    return root == "/" || target.startsWith(root + '/');
}

// Owns a descriptor and closes it at the end of the scope; a negative one is left alone. Copying
// is deleted because two owners would close the same number twice.
struct Fd
{
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// A size in words, in the unit that leaves at least two digits from 10 KB up, so that the cut-off
// division loses less than a tenth: 10239 is "10239 bytes", 10240 is "10 KB" and 10485760 is "10
// MB".
QString Megabytes(qint64 bytes)
{
    if (bytes < qint64(10) * 1024)
        return QStringLiteral("%1 bytes").arg(bytes);
    if (bytes < qint64(10) * 1024 * 1024)
        return QStringLiteral("%1 KB").arg(bytes / 1024);
    return QStringLiteral("%1 MB").arg(bytes / (qint64(1024) * 1024));
}

// Walks one tree by the mutual recursion of walk, for a folder, and visit, for an entry of it.
// Their bool means "go on": false travels up through all levels, and the error is set by then. The
// totals run over the whole tree, so one Walker serves one listing, which must outlive it.
class Walker
{
public:
    Walker(TreeListing &listing, const QByteArray &realRoot)
        : m_listing(listing), m_realRoot(realRoot)
    {
    }

    // False with the listing's error set when the walk must stop.
    bool walk(int dirFd, const QByteArray &relative, int depth)
    {
        // The root has depth 0, so with a limit of 32 a folder 32 levels down is still walked and
        // one at 33 ends the walk. The limit also bounds the recursion and the descriptors, as
        // each level keeps two open.
        if (depth > m_listing.limits.maxDepth) {
            return fail(QStringLiteral("The folder \"%1\" is nested more than %2 folders deep "
                                       "below \"%3\", deeper than a forum's folder goes (the "
                                       "limit is %2).")
                            .arg(PathFromNative(relative))
                            .arg(m_listing.limits.maxDepth)
                            .arg(m_listing.root));
        }
        // fdopendir takes over the descriptor it is given, and closedir closes it. The copy leaves
        // dirFd open for the fstatat and openat calls in visit and for its owner to close.
        const int listFd = ::dup(dirFd);
        DIR *dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
        if (!dir) {
            // Kept before close, which may set errno itself.
            const int error = errno;
            if (listFd >= 0)
                ::close(listFd);
            return unreadableFolder(relative, error);
        }
        // Closes listFd along with the stream, so from here on it must not be closed by hand.
        const std::unique_ptr<DIR, int (*)(DIR *)> closer(dir, ::closedir);
        QList<QByteArray> names;
        for (;;) {
            // readdir returns null both at the end and on an error; only an errno cleared before
            // the call tells them apart.
            errno = 0;
            const dirent *entry = ::readdir(dir);
            if (!entry) {
                if (errno != 0)
                    return unreadableFolder(relative, errno);
                break;
            }
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names.append(name);
        }
        // The order readdir gives is arbitrary. Sorted names make the walk repeatable, so an
        // unchanged tree that breaks a limit stops at the same entry each time.
        std::sort(names.begin(), names.end());
        for (const QByteArray &name : std::as_const(names)) {
            if (!visit(dirFd, relative.isEmpty() ? name : relative + '/' + name, name, depth))
                return false;
        }
        return true;
    }

private:
    bool visit(int dirFd, const QByteArray &relative, const QByteArray &name, int depth)
    {
        struct stat st
        {
        };
        if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return true; // gone since the folder was listed
        // For an accepted link, linkInTree has replaced st with the target's data, so the code
        // below handles it as a regular file under the link's own path.
        if (S_ISLNK(st.st_mode) && !linkInTree(relative, st))
            return skip();
        // Counted before the kind is looked at, so folders, FIFOs and devices use up an entry with
        // 0 bytes, even those skipped below. Links turned down above are not counted; an accepted
        // one adds its target's size again.
        if (!count(S_ISREG(st.st_mode) ? st.st_size : 0))
            return false;
        if (S_ISREG(st.st_mode)) {
            m_listing.files.append({PathFromNative(relative), qint64(st.st_size)});
            return true;
        }
        if (!S_ISDIR(st.st_mode))
            return skip(); // a FIFO, a device or a socket: never opened
        // Opened relative to the parent's descriptor. If the entry was swapped for a link or a
        // file since fstatat, O_NOFOLLOW and O_DIRECTORY make the open fail instead of leading
        // elsewhere.
        const Fd sub(::openat(dirFd, name.constData(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
        if (sub.fd < 0)
            return unreadableFolder(relative, errno);
        // Asked of the open folder, so a virtual file system mounted inside the tree is noticed at
        // its mount point.
        if (IsVirtualFileSystem(sub.fd))
            return skip();
        return walk(sub.fd, relative, depth + 1);
    }

    // A link counts when it leads to a regular file inside the tree; st is
    // then the target's.
    bool linkInTree(const QByteArray &relative, struct stat &st)
    {
        // With the root "/" the prefix is empty, which gives "/etc" rather than "//etc".
        const QByteArray full = (m_realRoot == "/" ? QByteArray() : m_realRoot) + '/' + relative;
        // realpath follows the whole chain of links and allocates its result, which must be freed.
        // It gives null for a dangling or circular link, which is then skipped.
        char *resolved = ::realpath(full.constData(), nullptr);
        if (!resolved)
            return false;
        const QByteArray target(resolved);
        std::free(resolved);
        if (!Inside(target, m_realRoot) || ::stat(target.constData(), &st) != 0)
            return false;
        return S_ISREG(st.st_mode) && !IsVirtualPath(target);
    }

    // Returns true because a skipped entry does not stop the walk.
    bool skip()
    {
        ++m_listing.skipped;
        return true;
    }

    // Adds one entry to the totals. The limits are inclusive: with maxEntries at 20000, the
    // 20000th entry passes and the next one fails. When both limits are passed at once, the
    // message leads with the entries.
    bool count(qint64 bytes)
    {
        ++m_entries;
        m_bytes += bytes;
        const TreeLimits &limits = m_listing.limits;
        if (m_entries <= limits.maxEntries && m_bytes <= limits.maxBytes)
            return true;
        const QString figures =
            m_entries > limits.maxEntries
                ? QStringLiteral("it holds more than %1 files and folders (the limit is %1), "
                                 "and the %2 counted hold %3 (the limit is %4)")
                      .arg(limits.maxEntries)
                      .arg(m_entries)
                      .arg(Megabytes(m_bytes), Megabytes(limits.maxBytes))
                : QStringLiteral("its files hold more than %1 (the limit is %1), in the %2 "
                                 "files and folders counted (the limit is %3)")
                      .arg(Megabytes(limits.maxBytes))
                      .arg(m_entries)
                      .arg(limits.maxEntries);
        // Both texts go in with one arg call, so a "%2" in the folder's name is not taken for a
        // placeholder.
        return fail(QStringLiteral("The folder \"%1\" is larger than a forum's folder: %2.")
                        .arg(m_listing.root, figures));
    }

    // An empty relative path stands for the root, which is then named without a trailing slash.
    bool unreadableFolder(const QByteArray &relative, int error)
    {
        const QString folder =
            relative.isEmpty() ? m_listing.root : m_listing.root + u'/' + PathFromNative(relative);
        return fail(
            QStringLiteral("Cannot read the folder \"%1\": %2.").arg(folder, ReadReason(error)));
    }

    // Returns false so that callers can set the error and stop the walk in one statement.
    bool fail(const QString &message)
    {
        m_listing.error = message;
        return false;
    }

    TreeListing &m_listing;
    // Resolved by realpath where that succeeds, because linkInTree compares it with resolved
    // targets.
    const QByteArray m_realRoot;
    qsizetype m_entries = 0;
    qint64 m_bytes = 0;
};

// Opens a listed file from the root down, one name at a time, following no
// link on the way but a last one to a regular file inside the tree.
int OpenListed(const TreeListing &listing, const QString &path)
{
    // The root "/" becomes empty here, so that the path does not begin with two slashes.
    const QByteArray native =
        NativePath(listing.root == u"/" ? QString() : listing.root) + '/' + NativePath(path);
    char *resolved = ::realpath(native.constData(), nullptr);
    if (!resolved)
        return -1;
    const QByteArray target(resolved);
    std::free(resolved);
    char *rootResolved = ::realpath(NativePath(listing.root).constData(), nullptr);
    if (!rootResolved)
        return -1;
    const QByteArray root(rootResolved);
    std::free(rootResolved);
    // ELOOP is set by hand because no system call failed here, and ReadPieces words its message
    // from errno.
    if (!Inside(target, root) || target == root) {
        errno = ELOOP;
        return -1;
    }
    Fd dir(::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd < 0)
        return -1;
    // For the root "/srv/forum" and the target "/srv/forum/lang/en/a.php", sliced(11) leaves
    // "lang/en/a.php". The loop opens "lang" and "en", and the last part is opened after it. The
    // target is already resolved, so a link met on the way was put there since, and O_NOFOLLOW
    // refuses it.
    const QList<QByteArray> parts = target.sliced(root == "/" ? 1 : root.size() + 1).split('/');
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const int next = ::openat(dir.fd, parts.at(i).constData(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0)
            return -1;
        ::close(dir.fd);
        // dir now owns the new descriptor; the old one was closed just before, so one folder is
        // held at a time.
        dir.fd = next;
    }
    // O_NONBLOCK keeps a FIFO that took the file's place from waiting for a writer; ReadPieces
    // then turns it down by its type.
    return ::openat(dir.fd, parts.last().constData(),
                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

// Reads the listed file in pieces, handing each to the sink.
template <typename Sink>
TreeFileRead ReadPieces(const TreeListing &listing, const QString &path, qint64 maxBytes, Sink sink)
{
    // The sink may have received pieces before a later read fails, so callers use what they
    // gathered only when ok is set.
    TreeFileRead result;
    const QString shown = listing.root + u'/' + path;
    const Fd file(OpenListed(listing, path));
    struct stat st
    {
    };
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0) {
        result.error = QStringLiteral("Cannot read \"%1\": %2.").arg(shown, ReadReason(errno));
        return result;
    }
    // Judged by the open descriptor and not by the path, so what is checked is what is read.
    if (!S_ISREG(st.st_mode) || IsVirtualFileSystem(file.fd)) {
        result.error = QStringLiteral("\"%1\" is not a regular file of the tree.").arg(shown);
        return result;
    }
    // Refuses a large file before reading any of it. A file of exactly maxBytes is allowed.
    if (st.st_size > maxBytes) {
        result.error = QStringLiteral("\"%1\" is larger than %2 (the limit for one file).")
                           .arg(shown, Megabytes(maxBytes));
        return result;
    }
    char buffer[64 * 1024];
    qint64 total = 0;
    for (;;) {
        const ssize_t got = ::read(file.fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            result.error = QStringLiteral("Cannot read \"%1\": %2.").arg(shown, ReadReason(errno));
            return result;
        }
        if (got == 0)
            break;
        total += got;
        if (total > maxBytes) { // grown since it was opened
            result.error = QStringLiteral("\"%1\" is larger than %2 (the limit for one file).")
                               .arg(shown, Megabytes(maxBytes));
            return result;
        }
        // The view points into the buffer, which the next read overwrites, so the sink must copy
        // or use up the bytes before it returns.
        sink(QByteArrayView(buffer, got));
    }
    result.ok = true;
    return result;
}

// The cast matters where char is signed: the byte 0xE9 would be -23 there and pass as below 0x80.
// Empty input counts as ASCII.
bool IsAscii(const QByteArray &bytes)
{
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

// A binary search, so files must be in the order ListTree sorts them into. The pointer leads into
// files and lasts only until that list is changed.
const TreeEntry *TreeListing::find(const QString &path) const
{
    const auto it =
        std::lower_bound(files.begin(), files.end(), path,
                         [](const TreeEntry &e, const QString &p) { return e.path < p; });
    return it != files.end() && it->path == path ? &*it : nullptr;
}

TreeListing ListTree(const QString &folder, const TreeLimits &limits)
{
    TreeListing listing;
    listing.limits = limits;
    listing.root = folder.isEmpty() ? folder : QFileInfo(folder).absoluteFilePath();
    // Paths are built by adding "/" and a name to the root, so it carries no slash at its end; "/"
    // alone is kept.
    if (listing.root.size() > 1 && listing.root.endsWith(u'/'))
        listing.root.chop(1);
    // There is no O_NOFOLLOW here: the chosen folder may itself be a link, unlike the folders
    // inside it.
    const Fd root(folder.isEmpty() ? -1
                                   : ::open(NativePath(listing.root).constData(),
                                            O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
    if (root.fd < 0) {
        // For an empty name nothing was opened and errno says nothing, so it is reported as a
        // folder that does not exist.
        const int error = folder.isEmpty() ? ENOENT : errno;
        listing.error = error == ENOENT
                            ? QStringLiteral("The folder \"%1\" does not exist.").arg(folder)
                        : error == ENOTDIR ? QStringLiteral("\"%1\" is not a folder.").arg(folder)
                                           : QStringLiteral("Cannot read the folder \"%1\": %2.")
                                                 .arg(folder, ReadReason(error));
        return listing;
    }
    if (IsVirtualFileSystem(root.fd)) {
        listing.error = QStringLiteral("\"%1\" is one of the system's virtual folders (such as "
                                       "/proc or /sys), not a forum's folder.")
                            .arg(listing.root);
        return listing;
    }
    char *resolved = ::realpath(NativePath(listing.root).constData(), nullptr);
    const QByteArray realRoot = resolved ? QByteArray(resolved) : NativePath(listing.root);
    std::free(resolved);
    Walker walker(listing, realRoot);
    // A stopped walk leaves only part of the files, so they are dropped and cannot pass for the
    // whole tree.
    if (!walker.walk(root.fd, {}, 0)) {
        listing.files.clear();
        return listing;
    }
    // The walk's order is not yet path order: it visits the folder "a" before the file "a.txt",
    // but "a.txt" sorts before "a/x" because "." comes before "/". The search in find needs path
    // order.
    std::sort(listing.files.begin(), listing.files.end(),
              [](const TreeEntry &a, const TreeEntry &b) { return a.path < b.path; });
    listing.ok = true;
    return listing;
}

TreeFileRead ReadTreeFile(const TreeListing &listing, const QString &path, qint64 maxBytes)
{
    QByteArray bytes;
    // The listed size only saves reallocations; the limit is enforced by ReadPieces on the bytes
    // really read.
    if (const TreeEntry *entry = listing.find(path))
        bytes.reserve(qsizetype(qMin(entry->size, maxBytes)));
    TreeFileRead read =
        ReadPieces(listing, path, maxBytes, [&bytes](QByteArrayView piece) { bytes += piece; });
    if (read.ok)
        read.bytes = std::move(bytes);
    return read;
}

// Holds one piece at a time, so the file's size does not matter for memory, and takes the whole
// tree's maxBytes as its limit. The result is the 32 raw bytes of the digest, not hex digits.
TreeFileRead HashTreeFile(const TreeListing &listing, const QString &path)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    TreeFileRead read = ReadPieces(listing, path, listing.limits.maxBytes,
                                   [&hash](QByteArrayView piece) { hash.addData(piece); });
    if (read.ok)
        read.bytes = hash.result();
    return read;
}

TreeText DecodeTreeText(const QByteArray &bytes)
{
    TreeText result;
    // The result returned here and below still has isText false, which is how callers learn that
    // the bytes are no text.
    if (bytes.contains('\0'))
        return result;
    DecodedText decoded = DecodeText(bytes);
    if (!decoded.problem.isEmpty())
        return result;
    switch (decoded.encoding) {
    case TextEncoding::Utf8:
    case TextEncoding::Utf8WithBom:
        break;
    case TextEncoding::Windows1252:
        // DecodeText reports bytes without a multi-byte sequence as Windows-1252, so pure ASCII,
        // an empty file included, arrives here and is relabelled. The text is the same in both
        // encodings.
        if (IsAscii(bytes))
            decoded.encoding = TextEncoding::Utf8; // ASCII alone is UTF-8 too
        break;
    default:
        return result; // UTF-16 or UTF-32: no forum's source
    }
    return {true, std::move(decoded.text), decoded.encoding};
}

QString TreePathAsText(const QString &path)
{
    const auto escaped = [](QChar c) {
        return c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF;
    };
    if (std::none_of(path.begin(), path.end(), escaped))
        return path;
    QString out;
    out.reserve(path.size());
    for (const QChar c : path) {
        // The byte 0xE9 is carried as U+DCE9; taking away 0xDC00 gives 0xE9 back. Alone it is not
        // valid UTF-8, so DecodeText reads it as Windows-1252, which makes it "é".
        if (escaped(c))
            out += DecodeText(QByteArray(1, char(c.unicode() - 0xDC00))).text;
        else
            out += c;
    }
    return out;
}

QByteArray EncodeTreeText(const QString &text, TextEncoding encoding, bool *lossy)
{
    // The flag is only ever raised, never cleared, so one flag can gather the outcome of several
    // calls; the caller must start it at false.
    if (lossy && CountUnencodable(text, encoding) > 0)
        *lossy = true;
    return EncodeReadme(text, encoding);
}

} // namespace quillmark
