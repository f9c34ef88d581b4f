// The tree reader: what a folder may hold, what is never opened, and that
// every listed file reads back by its path.

#include "files/nativepath.h"
#include "files/treereader.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using namespace quillmark;
using namespace Qt::StringLiterals;

namespace {

// These tests build small trees in temporary folders with plain system calls, so that they can
// make FIFOs, sockets, device nodes and names in raw bytes, then list them with ListTree and read
// them back through the listing it returned. Reads go by a listed path, so several tests change
// the disk or the user between the listing and the read. Folder permissions matter to root too,
// which is why the unreadable cases switch the effective user for a while. The limits are tested
// from a table, one row for each limit and one that just fits.
bool Write(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    // Close comes first in the condition so that the descriptor is released even after a short or
    // failed write.
    return ::close(fd) == 0 && ok;
}

// The listing's order is kept, so comparing with a fixed list checks the order as well as the
// names.
QStringList Paths(const TreeListing &listing)
{
    QStringList paths;
    for (const TreeEntry &entry : listing.files)
        paths.append(entry.path);
    return paths;
}

// Root reads what any mode forbids: the unreadable cases run as "nobody".
class AsNobody
{
public:
    AsNobody()
    {
        // Only the effective user changes; the real one stays root, which is what lets the
        // destructor switch back.
        if (::geteuid() == 0)
            m_switched = ::seteuid(65534) == 0;
    }
    ~AsNobody()
    {
        if (m_switched)
            (void)::seteuid(0);
    }
    // Asks for the user in force, not m_switched: a run started by an ordinary user never
    // switches, yet is denied all the same.
    bool denied() const { return ::geteuid() != 0; }

private:
    bool m_switched = false;
};

} // namespace

class TestTreeReader : public QObject
{
    Q_OBJECT

private slots:
    void listsOnlyRegularFilesInsideTheTree();
    void namesThatAreNotUtf8ReadBack();
    void unreadableFolderIsAnError();
    void unreadableFileIsAnErrorWhenRead();
    void refusesTreesOverALimit_data();
    void refusesTreesOverALimit();
    void refusesTheSystemsFolders();
};

void TestTreeReader::listsOnlyRegularFilesInsideTheTree()
{
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    QVERIFY(::mkdir(root + "/sub", 0755) == 0);
    QVERIFY(Write(root + "/a.php", "<?php\n"));
    QVERIFY(Write(root + "/sub/b.php", "b\n"));
    QVERIFY(::mkfifo(root + "/fifo", 0644) == 0);
    QVERIFY(::symlink("a.php", root + "/link-in") == 0);
    QVERIFY(::symlink("/etc/hostname", root + "/link-out") == 0);
    QVERIFY(::symlink("/dev/zero", root + "/link-device") == 0);
    QVERIFY(::symlink("sub", root + "/link-folder") == 0);
    QVERIFY(::symlink("/proc/self/status", root + "/link-proc") == 0);
    // Five links are made, but link-in leads to a regular file inside the tree and is listed, so
    // it is not counted here.
    qsizetype others = 5; // the FIFO and the four links
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray socketPath = root + "/socket";
        // sun_path is a fixed array, and the strict comparison leaves room for the closing zero.
        // Under a long temporary path the socket is left out, and the count with it.
        if (socketPath.size() < qsizetype(sizeof address.sun_path)) {
            qstrcpy(address.sun_path, socketPath.constData());
            // Binding creates the socket's entry in the folder, and it stays there after the
            // descriptor is closed.
            QVERIFY(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
            ++others;
        }
        ::close(fd);
    }
    // Making a device node takes privileges. Without them "null" does not exist, and the read
    // below must fail for it anyway.
    if (::geteuid() == 0 && ::mknod(root + "/null", S_IFCHR | 0666, makedev(1, 3)) == 0)
        ++others;

    const TreeListing listing = ListTree(dir.path());
    QVERIFY2(listing.ok, qPrintable(listing.error));
    // The folder sub appears neither here nor among the skipped: only its file is reported.
    QCOMPARE(Paths(listing), (QStringList{u"a.php"_s, u"link-in"_s, u"sub/b.php"_s}));
    QCOMPARE(listing.skipped, others);
    QCOMPARE(ReadTreeFile(listing, u"link-in"_s, 100).bytes, QByteArray("<?php\n"));

    // Paths that were never listed are never opened for reading: a FIFO
    // would block, a device never end, a link out of the tree show a system
    // file.
    for (const QString &path :
         {u"fifo"_s, u"link-out"_s, u"link-device"_s, u"link-proc"_s, u"null"_s, u"socket"_s}) {
        const TreeFileRead read = ReadTreeFile(listing, path, 1 << 20);
        QVERIFY2(!read.ok && !read.error.isEmpty(), qPrintable(path));
    }
    // A file that became a FIFO after the listing is refused as well.
    QVERIFY(::unlink(root + "/sub/b.php") == 0);
    // The old listing still names this path as a file, so the refusal has to come from a look at
    // the disk at reading time. With no writer, a plain blocking open would hang the test.
    QVERIFY(::mkfifo(root + "/sub/b.php", 0644) == 0);
    QVERIFY(!ReadTreeFile(listing, u"sub/b.php"_s, 100).ok);
    QVERIFY(!HashTreeFile(listing, u"sub/b.php"_s).ok);
}

// A name with a byte that is not UTF-8 (an old zip's Latin-1) is listed, and
// read back by the path it is listed with.
void TestTreeReader::namesThatAreNotUtf8ReadBack()
{
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    QVERIFY(::mkdir(root + "/d\xE9j\xE0", 0755) == 0);
    QVERIFY(Write(root + "/d\xE9j\xE0/caf\xE9.php", "x\n"));
    const TreeListing listing = ListTree(dir.path());
    QVERIFY(listing.ok);
    QCOMPARE(listing.files.size(), 1);
    const QString path = listing.files.first().path;
    // The listed path must turn back into the exact bytes on disk, while the text for display
    // below shows the same bytes as Latin-1 letters.
    QCOMPARE(NativePath(path), QByteArray("d\xE9j\xE0/caf\xE9.php"));
    QCOMPARE(ReadTreeFile(listing, path, 100).bytes, QByteArray("x\n"));
    QCOMPARE(TreePathAsText(path), u"d\u00E9j\u00E0/caf\u00E9.php"_s);
    // QTemporaryDir cannot name them to remove them.
    QVERIFY(::unlink(root + "/d\xE9j\xE0/caf\xE9.php") == 0);
    // The file has to go first, since rmdir removes only an empty folder.
    QVERIFY(::rmdir(root + "/d\xE9j\xE0") == 0);
}

void TestTreeReader::unreadableFolderIsAnError()
{
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    // QTemporaryDir makes its folder for the owner alone. Unless it is opened up, "nobody" would
    // be stopped at the root and the error would not name cache.
    QVERIFY(::chmod(root, 0755) == 0);
    QVERIFY(::mkdir(root + "/cache", 0755) == 0);
    QVERIFY(Write(root + "/cache/x.php", "x"));
    QVERIFY(Write(root + "/index.php", "x"));
    QVERIFY(::chmod(root + "/cache", 0) == 0);
    // Declared outside the block so that the result outlives the switch: root must be back before
    // cache gets its mode again, or the cleanup could not enter it.
    TreeListing listing;
    {
        const AsNobody nobody;
        if (!nobody.denied())
            QSKIP("cannot drop root's right to read every folder");
        listing = ListTree(dir.path());
    }
    ::chmod(root + "/cache", 0755);
    QVERIFY(!listing.ok);
    // One unreadable folder fails the whole listing; even index.php, which could be listed, is not
    // handed out.
    QVERIFY(listing.files.isEmpty());
    QVERIFY2(listing.error.contains(dir.path() + u"/cache"_s), qPrintable(listing.error));
}

void TestTreeReader::unreadableFileIsAnErrorWhenRead()
{
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    QVERIFY(::chmod(root, 0755) == 0);
    QVERIFY(Write(root + "/secret.php", "x"));
    QVERIFY(::chmod(root + "/secret.php", 0) == 0);
    // Declared after dir, so it is destroyed first, and root is back when the temporary folder is
    // removed.
    const AsNobody nobody;
    if (!nobody.denied())
        QSKIP("cannot drop root's right to read every file");
    const TreeListing listing = ListTree(dir.path());
    QVERIFY(listing.ok); // listing opens no file
    const TreeFileRead read = ReadTreeFile(listing, u"secret.php"_s, 100);
    QVERIFY(!read.ok);
    QVERIFY2(read.error.contains(u"secret.php"_s), qPrintable(read.error));
}

void TestTreeReader::refusesTreesOverALimit_data()
{
    QTest::addColumn<int>("maxEntries");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<int>("maxDepth");
    // The words the error must contain; an empty list means that the listing must succeed.
    QTest::addColumn<QStringList>("said");

    // The fixture: a/b/c/file (3 folders and a file, 4 bytes), x and y (4 bytes each).
    QTest::newRow("within every limit") << 6 << 12 << 3 << QStringList();
    // The tree holds 6 entries (a, b, c, file, x, y), one over 5. The first row allows exactly 6
    // entries, 12 bytes and 3 levels, so a limit is itself still allowed.
    QTest::newRow("files and folders")
        << 5 << 100 << 10
        << QStringList{u"more than 5 files and folders"_s, u"the limit is 5"_s, u"the 6 counted"_s,
                       u"the limit is 100 bytes"_s};
    // Three files of 4 bytes make 12, one over the limit.
    QTest::newRow("bytes") << 100 << 11 << 10
                           << QStringList{u"more than 11 bytes"_s, u"the limit is 11 bytes"_s,
                                          u"the limit is 100"_s};
    // Folder c is the third level, one deeper than allowed.
    QTest::newRow("depth") << 100 << 100 << 2
                           << QStringList{u"more than 2 folders deep"_s, u"the limit is 2"_s};
}

void TestTreeReader::refusesTreesOverALimit()
{
    QFETCH(int, maxEntries);
    QFETCH(int, maxBytes);
    QFETCH(int, maxDepth);
    QFETCH(QStringList, said);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(u"a/b/c"_s));
    const QByteArray root = QFile::encodeName(dir.path());
    QVERIFY(Write(root + "/a/b/c/file", "1234"));
    QVERIFY(Write(root + "/x", "1234"));
    QVERIFY(Write(root + "/y", "1234"));

    TreeLimits limits;
    limits.maxEntries = maxEntries;
    limits.maxBytes = maxBytes;
    limits.maxDepth = maxDepth;
    const TreeListing listing = ListTree(dir.path(), limits);
    QCOMPARE(listing.ok, said.isEmpty());
    for (const QString &words : said)
        QVERIFY2(listing.error.contains(words), qPrintable(listing.error));
    if (!said.isEmpty())
        QVERIFY(listing.error.contains(dir.path()));
}

// An empty CI variable makes "--source /": the reader says no at once.
void TestTreeReader::refusesTheSystemsFolders()
{
    for (const QString &folder : {u"/proc"_s, u"/proc/self"_s, u"/sys"_s}) {
        const TreeListing listing = ListTree(folder);
        QVERIFY2(!listing.ok && listing.error.contains(u"virtual"_s), qPrintable(folder));
    }
    const TreeListing all = ListTree(u"/"_s);
    QVERIFY(!all.ok);
    // Which error comes first depends on the machine and the user: a limit is passed, or a folder
    // cannot be read.
    QVERIFY2(all.error.contains(u"larger than a forum's folder"_s) ||
                 all.error.contains(u"Cannot read the folder"_s),
             qPrintable(all.error));
}

QTEST_APPLESS_MAIN(TestTreeReader)
#include "tst_treereader.moc"
