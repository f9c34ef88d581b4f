/*
 * Matches the UPLOAD steps of a readme with the files of its package, and reports names that find
 * nothing, targets outside the forum and files left unnamed. UploadSteps gathers the names,
 * ResolveUploadName matches them, and FindingsOf words the result. For a play, PackageUploadHook
 * resolves the names again at each step and supplies the contents. CheckReadmeWithPackage joins
 * these findings with those of the readme alone and of the play.
 */
#include "package/packagecheck.h"

#include "document/lines.h"
#include "document/stepmarker.h"
#include "sourcecheck/sourcefindings.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace quillmark {

namespace {

// The names read under one UPLOAD marker. The marker's line places the warning about unnamed files
// and identifies the play's findings on that marker.
struct UploadStep
{
    qint32 markerLine = 0;
    QList<UploadName> names;
};

QList<UploadStep> UploadSteps(QStringView readme, const ModPackage &package)
{
    QList<UploadStep> steps;
    for (const ReadmeStep &step : ParseReadmeSteps(readme))
        if (step.role == StepRole::Upload)
            steps.append({step.markerLine, ReadUploadNames(step.body, step.bodyLine, package)});
    return steps;
}

QString NotFoundMessage(const ResolvedUpload &upload)
{
    // The order matters: leaving the forum comes first because it can hold for a name that was
    // found. An ambiguous name then lists its candidates, and a suggestion is made only when there
    // are none.
    if (upload.leavesTheForum)
        return QStringLiteral("\"%1\" would go to \"%2\", outside the forum's folder")
            .arg(upload.name.named, upload.name.destination);
    if (!upload.several.isEmpty())
        return QStringLiteral("\"%1\" names %2 files of the package (%3); give its path")
            .arg(upload.name.named)
            .arg(upload.several.size())
            .arg(upload.several.join(QStringLiteral(", ")));
    if (!upload.suggestion.isEmpty())
        return QStringLiteral("\"%1\" is not in the package; did you mean \"%2\"?")
            .arg(upload.name.named, upload.suggestion);
    return QStringLiteral("\"%1\" is not in the package").arg(upload.name.named);
}

} // namespace

QList<ResolvedUpload> ResolvePackageUploads(QStringView readme, const ModPackage &package,
                                            const SourceTree &tree)
{
    // Resolves all names against the one tree given, not against the tree as the steps change it;
    // that is what PackageUploadHook does.
    QList<ResolvedUpload> resolved;
    for (const UploadStep &step : UploadSteps(readme, package))
        for (const UploadName &name : step.names)
            resolved.append(ResolveUploadName(name, package, tree));
    return resolved;
}

bool HasUploadStep(QStringView readme)
{
    // Looks at marker lines alone and stops at the first UPLOAD, without parsing the steps.
    for (LineReader lines(readme); lines.next();)
        if (IsStepMarkerLine(lines.line()) && IsUploadMarker(lines.line()))
            return true;
    return false;
}

QString ReadmePackageFolder(const QString &readmePath, QStringView readme)
{
    // Without an UPLOAD step, files that happen to lie beside the readme are not taken for a
    // package.
    return HasUploadStep(readme) ? DefaultPackageFolder(readmePath) : QString();
}

QStringList PackageFilesNotNamed(const ModPackage &package, const QList<ResolvedUpload> &uploads)
{
    // Built from the resolved targets, so an upload with several targets marks each of their files
    // as named.
    QSet<QString> named;
    for (const ResolvedUpload &upload : uploads)
        for (const UploadTarget &target : upload.targets)
            named.insert(target.file);
    // Per folder: how many files it holds, and how many of them are named.
    QHash<QString, std::pair<qsizetype, qsizetype>> folders;
    // A file counts in each folder above it: "a/b/c.php" adds one to "a" and one to "a/b".
    for (const QString &file : package.files)
        for (qsizetype slash = file.indexOf(u'/'); slash > 0;
             slash = file.indexOf(u'/', slash + 1)) {
            auto &[count, namedCount] = folders[file.left(slash)];
            ++count;
            namedCount += named.contains(file) ? 1 : 0;
        }
    QSet<QString> reported;
    QStringList notNamed;
    for (const QString &file : package.files) {
        if (named.contains(file))
            continue;
        // The highest folder (below the layout root) none of whose files is
        // named, and then the deepest that still holds all of them.
        QString group = file;
        // Goes from the top folder down, past the layout root and folders with a named file. Say
        // the root is "files" and nothing names files/x/y/1.php and files/x/y/2.php: "files" is
        // passed, "files/x" holds 2 and is taken, "files/x/y" also holds 2, so the group is
        // "files/x/y/". If files/x/3.php is unnamed too, the counts are 3 and 2, and the group
        // stays "files/x/".
        for (qsizetype slash = file.indexOf(u'/'); slash > 0;
             slash = file.indexOf(u'/', slash + 1)) {
            const QString folder = file.left(slash);
            const auto [count, namedCount] = folders.value(folder);
            if (folder == package.layoutRoot || namedCount > 0)
                continue;
            group = folder;
            for (qsizetype next = file.indexOf(u'/', slash + 1); next > 0;
                 next = file.indexOf(u'/', next + 1)) {
                // An equal count means the deeper folder holds all the files of the higher one; a
                // smaller one means some lie elsewhere.
                if (folders.value(file.left(next)).first != count)
                    break;
                group = file.left(next);
            }
            // A lone file is reported by its own path. The closing slash on a folder is how
            // FindingsOf tells the two apart.
            group = count == 1 ? file : group + u'/';
            break;
        }
        // The files of one group all arrive at the same path, so it is listed once, in the order
        // of the sorted files.
        if (!reported.contains(group)) {
            reported.insert(group);
            notNamed.append(group);
        }
    }
    return notNamed;
}

namespace {

// The findings of the uploads the steps name; the steps' first marker takes
// the package's files that none names.
Findings FindingsOf(const QList<UploadStep> &steps, const ModPackage &package,
                    const QList<ResolvedUpload> &uploads)
{
    Findings findings;
    for (const ResolvedUpload &upload : uploads) {
        // Tested before found, so an upload that does both gets one error, not two.
        if (upload.leavesTheForum)
            findings.append({upload.name.line, Severity::Error,
                             QStringLiteral("package-outside-forum"), NotFoundMessage(upload)});
        else if (!upload.found)
            findings.append({upload.name.line, Severity::Error,
                             QStringLiteral("package-missing-file"), NotFoundMessage(upload)});
    }
    const qint32 at = steps.isEmpty() ? 0 : steps.first().markerLine;
    QSet<QString> suggested; // already pointed to by an error
    // A misspelt name already has an error that points to the intended file; a warning that
    // nothing names that file would tell the same mistake twice.
    for (const ResolvedUpload &upload : uploads)
        if (!upload.found && !upload.suggestion.isEmpty())
            suggested.insert(upload.suggestion);
    for (const QString &path : PackageFilesNotNamed(package, uploads)) {
        if (suggested.contains(path))
            continue;
        // The slash is cut off because filesUnder adds its own.
        const QString what = path.endsWith(u'/')
                                 ? QStringLiteral("the folder %1 (%2 files)")
                                       .arg(path)
                                       .arg(package.filesUnder(QStringView(path).chopped(1)).size())
                                 : path;
        findings.append({at, Severity::Warning, QStringLiteral("package-not-uploaded"),
                         QStringLiteral("%1 is in the package, but no UPLOAD names it").arg(what)});
    }
    return findings;
}

} // namespace

Findings PackageFindings(QStringView readme, const ModPackage &package,
                         const QList<ResolvedUpload> &uploads)
{
    return FindingsOf(UploadSteps(readme, package), package, uploads);
}

// The hook holds its own copy of the package, so it does not depend on the argument staying alive.
UploadHook PackageUploadHook(const ModPackage &package)
{
    // The names are resolved when played, against the tree as the earlier
    // steps left it.
    return [package](const ReadmeStep &step, const SourceTree &tree) {
        UploadStepResult result;
        QStringList missing;
        for (const UploadName &name : ReadUploadNames(step.body, step.bodyLine, package)) {
            const ResolvedUpload resolved = ResolveUploadName(name, package, tree);
            // Targets are still gone through after a fault, so a result can carry both files and
            // an error.
            if (!resolved.found || resolved.leavesTheForum)
                missing.append(NotFoundMessage(resolved));
            for (const UploadTarget &target : resolved.targets) {
                bool ok = false;
                const QByteArray bytes = ReadPackageFile(package, target.file, &ok);
                if (!ok) {
                    // One unreadable file does not stop the step; the remaining targets are still
                    // delivered.
                    missing.append(QStringLiteral("%1 could not be read").arg(target.file));
                    continue;
                }
                UploadedFile file;
                file.path = target.path;
                file.from = target.file;
                TreeText decoded = DecodeTreeText(bytes);
                // Contents that do not decode as text are marked opaque, and PackageInstallDiff
                // later gives them a line of their own. The encoding is kept for the same
                // function.
                file.opaque = !decoded.isText;
                file.text = std::move(decoded.text);
                file.encoding = decoded.encoding;
                result.files.append(file);
            }
        }
        // The result has room for one error, so the step's faults are joined into a single
        // message.
        if (!missing.isEmpty())
            result.error = missing.join(QStringLiteral("; "));
        return result;
    };
}

PlayResult PlayWithPackage(QStringView readme, const SourceTree &tree, const ModPackage &package)
{
    PlayOptions options;
    // Without this hook the play would have no access to the package's files.
    options.upload = PackageUploadHook(package);
    return PlayReadme(readme, tree, options);
}

Findings PackageFindings(QStringView readme, const ModPackage &package, const SourceTree &tree)
{
    // The readme's steps read once: in a large readme that is most of the cost.
    const QList<UploadStep> steps = UploadSteps(readme, package);
    // The parsed steps serve both to resolve the names here and to place the findings below.
    QList<ResolvedUpload> uploads;
    for (const UploadStep &step : steps)
        for (const UploadName &name : step.names)
            uploads.append(ResolveUploadName(name, package, tree));
    return FindingsOf(steps, package, uploads);
}

Findings SourceFindingsWithPackage(QStringView readme, const SourceTree &tree,
                                   const ModPackage &package)
{
    return SourceFindingsWithPackage(readme, package, PlayWithPackage(readme, tree, package));
}

Findings SourceFindingsWithPackage(QStringView readme, const ModPackage &package,
                                   const PlayResult &played)
{
    // Findings of the play on an UPLOAD marker's line are left out: faults of uploads are told by
    // PackageFindings, at the line of each name. Findings on other lines pass unchanged and in
    // order.
    QSet<qint32> uploadMarkers;
    for (const UploadStep &step : UploadSteps(readme, package))
        uploadMarkers.insert(step.markerLine);
    Findings findings;
    for (const Finding &finding : SourceFindings(readme, played))
        if (!uploadMarkers.contains(finding.line))
            findings.append(finding);
    return findings;
}

Findings CheckReadmeWithPackage(QStringView readme, const ModPackage &package,
                                const SourceTree *tree)
{
    Findings findings = CheckReadme(readme);
    // Without a tree, names are resolved against an empty one and the play is left out.
    findings += PackageFindings(readme, package, tree ? *tree : SourceTree());
    if (tree)
        findings += SourceFindingsWithPackage(readme, *tree, package);
    // Stable, so findings on the same line keep the order in which they were added: readme,
    // package, then play.
    std::stable_sort(findings.begin(), findings.end(),
                     [](const Finding &a, const Finding &b) { return a.line < b.line; });
    return findings;
}

InstallDiffBytesResult PackageInstallDiff(const SourceTree &tree, const SourceEncodings &encodings,
                                          const PlayResult &result)
{
    // A copy, adjusted to the uploads: one in another encoding sets the entry for its path, a
    // UTF-8 one removes it. Otherwise a UTF-8 file uploaded over a tree file in another encoding
    // would be listed with the old file's encoding.
    SourceEncodings all = encodings;
    QByteArray binaries;
    for (const UploadedFile &file : result.uploaded) {
        // Opaque files have no text to compare, so each gets a "Binary files ... differ" line, as
        // diff tools write it.
        if (file.opaque) {
            // Not one a later DELETE removed.
            if (!result.deletedFiles.contains(file.path))
                binaries +=
                    "Binary files /dev/null and b/" + QFile::encodeName(file.path) + " differ\n";
        } else if (file.encoding != TextEncoding::Utf8)
            all.insert(file.path, file.encoding);
        else
            all.remove(file.path); // a new copy replaces the tree's file
    }
    InstallDiffBytesResult diff = InstallDiffBytes(tree, all, result);
    // These lines follow the whole text diff, in the order of the uploads.
    diff.diff += binaries;
    return diff;
}

} // namespace quillmark
