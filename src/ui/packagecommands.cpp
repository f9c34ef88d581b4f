#include "ui/packagecommands.h"

#include "document/stepindex.h"
#include "editor/editorcontrol.h"
#include "files/readmefile.h"
#include "package/packagecheck.h"
#include "package/packagezip.h"
#include "ui/foldermemory.h"
#include "ui/offthread.h"
#include "ui/prompts.h"
#include "ui/steplist.h"
#include "ui/steplistproblems.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace quillmark {

namespace {

const QString kTitle = QStringLiteral("Quillmark");

// One readme of the package and what the check found in it.
struct CheckedReadme
{
    QString name; // its path in the package
    Findings findings;
};

// What the package's check gives the window.
struct CheckedPackage
{
    ModPackageReadResult read;
    QString error;                // a readme that could not be read
    QList<CheckedReadme> readmes; // the package's, in name order
    bool documentIsReadme = false;
    Findings documentFindings; // the package's findings of the document's text
};

// The document's name in the package when it is one of the documents beside
// the readme; empty otherwise.
QString NameInPackage(const ModPackage &package, const QString &documentPath)
{
    if (documentPath.isEmpty())
        return {};
    const QFileInfo document(documentPath);
    if (QDir(document.absolutePath()) != QDir(package.folder))
        return {};
    return package.documents.contains(document.fileName()) ? document.fileName() : QString();
}

CheckedPackage CheckPackage(const QString &folder, const QString &documentPath,
                            const QString &documentText)
{
    CheckedPackage out;
    out.read = ReadModPackage(folder);
    if (!out.read.ok)
        return out;
    const ModPackage &package = out.read.package;
    const QString document = NameInPackage(package, documentPath);
    QStringList names = PackageReadmes(package);
    // The document is checked as it stands, markers typed since the last save included.
    if (!document.isEmpty() && !names.contains(document) && documentText.contains(u"#---------")) {
        names.append(document);
        names.sort();
    }
    for (const QString &name : std::as_const(names)) {
        QString text;
        if (name == document) {
            out.documentIsReadme = true;
            text = documentText;
        } else {
            const OpenResult opened = OpenReadme(package.folder + u'/' + name);
            if (!opened.ok) {
                out.error = opened.error;
                return out;
            }
            text = opened.decoded.text;
        }
        out.readmes.append({name, CheckReadmeWithPackage(text, package, nullptr)});
    }
    out.documentFindings = PackageFindings(documentText, package, SourceTree());
    return out;
}

// "NAME:LINE:COL: severity: message [rule]", one a line, as `check` prints
// them, but the errors first, then the warnings, then the notes (each in
// check's order): the errors are what stops the zip.
QString Report(const QList<CheckedReadme> &readmes, int *errors)
{
    QList<std::pair<Severity, QString>> lines;
    for (const CheckedReadme &readme : readmes)
        for (const Finding &f : readme.findings) {
            *errors += f.severity == Severity::Error ? 1 : 0;
            lines.append({f.severity, QStringLiteral("%1:%2:%3: %4: %5 [%6]")
                                          .arg(readme.name)
                                          .arg(qint64(f.line) + 1)
                                          .arg(qint64(f.column) + 1)
                                          .arg(SeverityName(f.severity), f.message, f.rule)});
        }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList out;
    out.reserve(lines.size());
    for (const auto &line : std::as_const(lines))
        out << line.second;
    return out.join(u'\n');
}

// A name beside the zip that no file has: the zip is written there, then
// moved into place whole.
QString TemporaryBeside(const QString &zipPath)
{
    const QFileInfo zip(zipPath);
    for (;;) {
        const QString name =
            QStringLiteral(".%1.quillmark-%2")
                .arg(zip.fileName())
                .arg(QRandomGenerator::global()->generate() & 0xffffff, 6, 16, QLatin1Char('0'));
        QString path = zip.dir().filePath(name);
        if (!QFileInfo::exists(path))
            return path;
    }
}

// The package without the zip itself, when the zip lies in it (written over
// an earlier one).
ModPackage WithoutZip(ModPackage package, const QString &zipPath)
{
    const QString inPackage =
        QDir(package.folder).relativeFilePath(QFileInfo(zipPath).absoluteFilePath());
    package.files.removeAll(inPackage);
    package.documents.removeAll(inPackage);
    return package;
}

// What the worker and the window share about a zip being written: the side
// that finds the other gone removes the temporary file.
struct ZipWrite
{
    QMutex mutex;
    bool done = false;
    bool dropped = false;
    QString temporary;
};

} // namespace

PackageCommands::PackageCommands(QWidget *window, EditorControl &readme, QTreeWidget &stepList,
                                 Prompts &prompts, std::function<QString()> documentPath,
                                 std::function<bool()> modified)
    : QObject(window), m_window(window), m_readme(readme), m_stepList(stepList), m_prompts(prompts),
      m_documentPath(std::move(documentPath)), m_modified(std::move(modified))
{
}

bool PackageCommands::havePackage() const
{
    return !m_package.isEmpty() && m_packageDocument == m_documentPath();
}

QString PackageCommands::startFolder() const
{
    // The memory has the package last chosen, here or by the source check.
    if (m_folders) {
        QString remembered = m_folders->folder(FolderMemory::Kind::Package);
        if (!remembered.isEmpty())
            return remembered;
    }
    if (havePackage())
        return m_package.folder;
    const QString document = m_documentPath();
    QString own = ReadmePackageFolder(document, m_readme.text());
    if (!own.isEmpty() || document.isEmpty())
        return own;
    return QFileInfo(document).absolutePath();
}

void PackageCommands::makePackage()
{
    const QString folder = m_prompts.askFolderFrom(
        m_window, tr("Package: the mod's folder, its readme and files"), startFolder());
    if (folder.isEmpty())
        return;
    std::optional<CheckedPackage> checked =
        RunOffThread<CheckedPackage>(m_window, tr("Checking the package in \"%1\"…").arg(folder),
                                     [folder, document = m_documentPath(), text = m_readme.text()] {
                                         return CheckPackage(folder, document, text);
                                     });
    if (!checked)
        return; // cancelled
    if (!checked->read.ok) {
        m_prompts.showMessage(m_window, kTitle, tr("The package could not be read."),
                              checked->read.error);
        return;
    }
    if (!checked->error.isEmpty()) {
        m_prompts.showMessage(m_window, kTitle, tr("A readme of the package could not be read."),
                              checked->error);
        return;
    }
    m_package = std::move(checked->read.package);
    m_packageDocument = m_documentPath();
    if (m_folders)
        m_folders->remember(FolderMemory::Kind::Package, folder);
    annotateStepList();

    if (checked->readmes.isEmpty()) {
        m_prompts.showMessage(
            m_window, kTitle,
            tr("\"%1\" holds no readme with install steps; nothing was written.").arg(folder), {});
        return;
    }
    int errors = 0;
    const QString report = Report(checked->readmes, &errors);
    if (errors > 0) {
        m_prompts.showMessage(m_window, kTitle,
                              errors == 1 ? tr("1 error: the zip was not written.")
                                          : tr("%1 errors: the zip was not written.").arg(errors),
                              report);
        return;
    }
    if (checked->documentIsReadme && m_modified()) {
        m_prompts.showMessage(m_window, kTitle,
                              tr("The readme has changes not saved, and the zip takes the "
                                 "package's files as they are on disk: save it, then choose "
                                 "Package again."),
                              report);
        return;
    }
    // Beside the package's folder, named after it.
    const QDir packageDir(m_package.folder);
    const QString zipName = packageDir.dirName() + QStringLiteral(".zip");
    QDir beside = packageDir;
    const QString start = beside.cdUp() ? beside.filePath(zipName) : packageDir.filePath(zipName);
    const QString zip = m_prompts.askSaveFileName(m_window, tr("Zip archives (*.zip)"), start);
    if (zip.isEmpty())
        return;
    writeZip(zip, report);
}

bool PackageCommands::writeZip(const QString &zipPath, const QString &report)
{
    auto shared = std::make_shared<ZipWrite>();
    shared->temporary = TemporaryBeside(zipPath);
    const ModPackage package = WithoutZip(m_package, zipPath);
    std::optional<PackageZipResult> written = RunOffThread<PackageZipResult>(
        m_window, tr("Writing \"%1\"…").arg(zipPath), [shared, package] {
            PackageZipResult result = WritePackageZip(package, shared->temporary);
            const QMutexLocker lock(&shared->mutex);
            shared->done = true;
            if (shared->dropped)
                QFile::remove(shared->temporary);
            return result;
        });
    if (!written) {
        // Cancelled: whichever side comes last removes what was written.
        const QMutexLocker lock(&shared->mutex);
        shared->dropped = true;
        if (shared->done)
            QFile::remove(shared->temporary);
        return false;
    }
    if (!written->ok) {
        QFile::remove(shared->temporary);
        // The reason names the zip, not the file it was written to first.
        m_prompts.showMessage(m_window, kTitle, tr("The zip was not written."),
                              QString(written->error).replace(shared->temporary, zipPath));
        return false;
    }
    // Whole, into its place; a file there before is replaced.
    if (std::rename(QFile::encodeName(shared->temporary).constData(),
                    QFile::encodeName(zipPath).constData()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(shared->temporary);
        m_prompts.showMessage(m_window, kTitle, tr("The zip was not written."),
                              tr("Cannot write \"%1\": %2").arg(zipPath, why));
        return false;
    }
    const qsizetype files = written->entries.size();
    m_prompts.showMessage(m_window, kTitle,
                          files == 1 ? tr("Wrote \"%1\": 1 file.").arg(zipPath)
                                     : tr("Wrote \"%1\": %2 files.").arg(zipPath).arg(files),
                          report);
    return true;
}

void PackageCommands::annotateStepList()
{
    const bool annotate = havePackage();
    if (!annotate && !m_annotated)
        return;
    m_annotated = annotate;
    m_findings.clear();
    StepIndex index;
    if (annotate) {
        const QString text = m_readme.text();
        m_findings = PackageFindings(text, m_package, SourceTree());
        index = BuildStepIndex(text);
    }
    // Each finding on the step it stands in: the last marker at or above its line.
    QList<StepAnnotation> annotations(StepList::stepCount(m_stepList));
    for (const Finding &finding : std::as_const(m_findings)) {
        const auto after = std::upper_bound(
            index.cbegin(), index.cend(), finding.line,
            [](qint32 line, const StepIndexEntry &entry) { return line < entry.line; });
        const qsizetype step = (after - index.cbegin()) - 1;
        if (step < 0 || step >= annotations.size())
            continue;
        StepAnnotation &annotation = annotations[step];
        const Attention attention = AttentionOf(finding.severity);
        if (attention > annotation.attention) {
            annotation.attention = attention;
            annotation.icon = m_stepList.style()->standardIcon(attention == Attention::Error
                                                                   ? QStyle::SP_MessageBoxCritical
                                                                   : QStyle::SP_MessageBoxWarning);
        }
        annotation.lines << QStringLiteral("%1: %2 [%3]")
                                .arg(SeverityName(finding.severity), finding.message, finding.rule);
    }
    StepList::Batch batch(m_stepList);
    if (m_stepList.topLevelItemCount() > 0) {
        batch.touched(StepList::firstStepRow(m_stepList));
        batch.touched(m_stepList.topLevelItemCount() - 1);
    }
    for (int i = 0; i < annotations.size(); ++i)
        StepList::annotate(StepList::stepEntry(m_stepList, i), Annotator::Package, annotations[i]);
}

} // namespace quillmark
