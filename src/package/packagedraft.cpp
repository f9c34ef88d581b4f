/*
 * Writes the UPLOAD lines of a drafted mod from a package's files, then checks the finished readme
 * by playing it. DraftWithPackage drafts the steps first, because the upload lines are made from
 * the draft's list of added files, and then joins both into the text. The play reads that text and
 * not the draft, so a badly worded upload line shows up too. PlayedFolder gives the play's result
 * the shape of the modded folder, so that the two can be compared file by file. Package and tree
 * files are matched by content, so a file may have another name or place in the package.
 */
#include "package/packagedraft.h"

#include "document/readmesteps.h"
#include "draft/codelines.h"
#include "package/packagecheck.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>

namespace quillmark {

namespace {

QByteArray Digest(const QByteArray &bytes)
{
    // These digests are matched against those in DraftFolder::opaque, so both sides must use the
    // same hash.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

QString FolderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

QString LastName(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

bool TreeHasFolder(const DraftFolder &tree, const QString &folder)
{
    // The trailing slash keeps "img" from matching "images/a.png". Keys are sorted, so if a key
    // has the prefix, the first key not less than it does, and one lookup in each map is enough.
    const QString prefix = folder + u'/';
    const auto text = tree.tree.lowerBound(prefix);
    const auto opaque = tree.opaque.lowerBound(prefix);
    return (text != tree.tree.cend() && text.key().startsWith(prefix)) ||
           (opaque != tree.opaque.cend() && opaque.key().startsWith(prefix));
}

// For each file the draft adds, the package file with the same content:
// the one at the same place in the layout first, then one of the same name.
QHash<QString, QString> PackageSources(const Draft &draft, const DraftFolder &modded,
                                       const ModPackage &package)
{
    // Several package files may have the same content, so each digest keeps a list, in package
    // order.
    QHash<QByteArray, QStringList> byDigest;
    for (const QString &file : package.files) {
        bool ok = false;
        const QByteArray bytes = ReadPackageFile(package, file, &ok);
        if (!ok)
            continue;
        // Text is compared as the tree reader decodes it, line ends aside.
        const QByteArray key =
            bytes.contains('\0')
                ? Digest(bytes)
                : Digest(ContentLines(DecodeTreeText(bytes).text).join(u'\n').toUtf8());
        byDigest[key].append(file);
    }
    QHash<QString, QString> sources;
    for (const QString &path : draft.added) {
        const auto text = modded.tree.constFind(path);
        // A file that is not text brings the digest stored for it. A path in neither map gives an
        // empty key, which equals no digest, so it finds no candidates.
        const QByteArray key = text != modded.tree.cend()
                                   ? Digest(ContentLines(*text).join(u'\n').toUtf8())
                                   : modded.opaque.value(path);
        const QStringList candidates = byDigest.value(key);
        QString best;
        for (const QString &file : candidates) {
            if (package.placeOf(file) == path) {
                best = file;
                break;
            }
            // With no file at the path's own place, the first candidate holds until one with the
            // path's file name comes up: for "include/x.php", the candidates "a/y.php", "b/x.php"
            // and "c/x.php" give "b/x.php".
            if (best.isEmpty() ||
                (LastName(file) == LastName(path) && LastName(best) != LastName(path)))
                best = file;
        }
        if (!best.isEmpty())
            sources.insert(path, best);
    }
    return sources;
}

QString DestinationFolder(const QString &path)
{
    // "include/x.php" gives "/include/", and "x.php" at the root gives "/".
    const QString folder = FolderOf(path);
    return folder.isEmpty() ? QStringLiteral("/") : u'/' + folder + u'/';
}

} // namespace

QStringList PackageUploadLines(const Draft &draft, const DraftFolder &stock,
                               const DraftFolder &modded, const ModPackage &package)
{
    const QHash<QString, QString> sources = PackageSources(draft, modded, package);
    QHash<QString, QString> targetOf; // package file -> tree path
    for (auto it = sources.cbegin(); it != sources.cend(); ++it)
        targetOf.insert(it.value(), it.key());

    // Folders of the package uploaded whole, in its layout, to a folder the
    // stock tree does not have: one line each, the highest first.
    QSet<QString> covered;
    QList<std::pair<QString, QString>> lines; // the first path a line uploads, the line
    QSet<QString> folders;
    // Walks up from each file: with the layout root "files", "files/img/x/a.png" adds
    // "files/img/x" and "files/img".
    for (const QString &file : package.files)
        for (QString folder = FolderOf(file); !folder.isEmpty(); folder = FolderOf(folder))
            if (folder != package.layoutRoot)
                folders.insert(folder);
    QStringList byDepth(folders.cbegin(), folders.cend());
    // A parent has fewer slashes than its subfolders, so it is tried before them. The name settles
    // ties, since the set has no fixed order.
    std::sort(byDepth.begin(), byDepth.end(), [](const QString &a, const QString &b) {
        const qsizetype da = a.count(u'/'), db = b.count(u'/');
        return da != db ? da < db : a < b;
    });
    for (const QString &folder : std::as_const(byDepth)) {
        // Covered folders are stored with a trailing slash, which tells them from the files in the
        // same set.
        if (covered.contains(folder + u'/'))
            continue;
        const QString place = package.placeOf(folder);
        // Subfolders still get their turn: with "img" in the stock tree, a new "img/x" can have
        // its own line.
        if (TreeHasFolder(stock, place))
            continue;
        const QStringList under = package.filesUnder(folder);
        // A package file that the draft does not add has an empty target here, so its folder is
        // not uploaded whole and the file is not carried along.
        const bool whole = std::all_of(under.cbegin(), under.cend(), [&](const QString &file) {
            return targetOf.value(file) == package.placeOf(file);
        });
        // A folder with a single file gets no folder line; the file is named by itself below.
        if (!whole || under.size() < 2)
            continue;
        // The path in front serves only as the sort key, so the line for "img/x/" falls among the
        // others by where its files go.
        lines.append({place + u'/', folder + QStringLiteral("/ to /") + place + u'/'});
        for (const QString &file : under)
            covered.insert(file);
        for (const QString &other : std::as_const(byDepth))
            if (other.startsWith(folder + u'/'))
                covered.insert(other + u'/');
    }

    for (const QString &path : draft.added) {
        const QString file = sources.value(path);
        if (file.isEmpty()) {
            lines.append({path, path}); // not in the package: the check says so
            continue;
        }
        if (covered.contains(file))
            continue;
        // A file that keeps its name needs only the folder: "files/include/x.php to /include/". A
        // renamed one needs the full path: "files/new.php to /include/x.php".
        lines.append({path, LastName(file) == LastName(path)
                                ? file + QStringLiteral(" to ") + DestinationFolder(path)
                                : file + QStringLiteral(" to /") + path});
    }
    std::sort(lines.begin(), lines.end());
    QStringList body;
    for (const auto &line : std::as_const(lines))
        body.append(line.second);
    return body;
}

DraftFolder PlayedFolder(const DraftFolder &stock, const PlayResult &played,
                         const ModPackage &package)
{
    DraftFolder folder;
    folder.ok = true;
    folder.tree = played.files;
    folder.opaque = stock.opaque;
    for (const UploadedFile &file : played.uploaded) {
        // An opaque file that the play uploaded and also deleted must not reappear in the result.
        if (!file.opaque || played.deletedFiles.contains(file.path))
            continue;
        bool ok = false;
        const QByteArray bytes = ReadPackageFile(package, file.from, &ok);
        // A file that cannot be read gets an empty digest, which matches no real one, so the
        // comparison reports it as differing.
        folder.opaque.insert(file.path, ok ? Digest(bytes) : QByteArray());
    }
    return folder;
}

PackageDraft DraftWithPackage(const QString &readme, const DraftFolder &stock,
                              const DraftFolder &modded, const ModPackage &package,
                              DraftReadmeOptions options)
{
    PackageDraft out;
    out.proved = DraftProvedSteps(stock, modded);
    // Replaces any upload lines the caller put in the options.
    options.uploadLines = PackageUploadLines(out.proved.draft, stock, modded, package);
    const bool installer =
        std::any_of(package.files.cbegin(), package.files.cend(), [&](const QString &file) {
            return package.placeOf(file) == u"install_mod.php";
        });
    // A choice the caller has made stands; the installer only settles an open one.
    if (installer && options.affectsDb == AffectsDbChoice::NotChosen)
        options.affectsDb = AffectsDbChoice::Yes;
    out.text = AppendDraftToReadme(readme, out.proved, stock.tree, modded.tree, options);

    // The proof: the text played with the package's files.
    const PlayResult played = PlayWithPackage(out.text, stock.tree, package);
    for (const StepResult &step : played.steps)
        if (IsFinding(step) || step.outcome == StepOutcome::Failed)
            out.findings.append(
                QStringLiteral("%1. %2: %3").arg(step.number).arg(step.title, step.message));
    const DraftFolder result = PlayedFolder(stock, played, package);
    QSet<QString> deleted;
    for (const ReadmeStep &step : ParseReadmeSteps(out.text))
        if (step.role == StepRole::DeleteFile)
            for (const QString &line : step.body)
                deleted.insert(line.trimmed());
    // A file of the modded folder that the draft deletes (the installer, run
    // and deleted) is gone from the install, as from a forum that ran it.
    for (auto it = modded.tree.cbegin(); it != modded.tree.cend(); ++it) {
        const auto got = result.tree.constFind(it.key());
        // A missing file differs unless a DELETE step names it. For one that is there, the whole
        // texts are compared first, and split into lines only when they are not identical.
        if (got == result.tree.cend() ? !deleted.contains(it.key())
                                      : *got != *it && ContentLines(*got) != ContentLines(*it))
            out.differing.append(it.key());
    }
    // Opaque files have no lines to compare, so their digests must be equal. A missing file gives
    // an empty digest and passes only when a DELETE step names it and it is really gone.
    for (auto it = modded.opaque.cbegin(); it != modded.opaque.cend(); ++it)
        if (result.opaque.value(it.key()) != *it &&
            !(deleted.contains(it.key()) && !result.opaque.contains(it.key())))
            out.differing.append(it.key());
    // Files the install leaves that the modded tree lacks: removed by DELETE,
    // or the installer, run and deleted.
    for (const QString &path : result.tree.keys() + result.opaque.keys())
        if (!modded.tree.contains(path) && !modded.opaque.contains(path) && !deleted.contains(path))
            out.differing.append(path);
    out.reproduced = out.findings.isEmpty() && out.differing.isEmpty();
    return out;
}

} // namespace quillmark
