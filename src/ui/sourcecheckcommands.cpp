/*
 * Plays the readme's steps against a chosen source folder and shows the outcome as a message,
 * marks on the step list, a jump to a line, filled-in line numbers or a diff. The commands need a
 * folder chosen for the current document; they then call play(), which reuses the last result
 * while the text is unchanged, and work from m_result. Choosing a folder again invalidates that
 * result. Slow work goes through RunOffThread, whose empty answer means cancelled, and members are
 * assigned after it has succeeded.
 */
#include "ui/sourcecheckcommands.h"

#include "document/stepindex.h"
#include "editor/editorcontrol.h"
#include "package/packagecheck.h"
#include "sourcecheck/filllinenumbers.h"
#include "sourcecheck/unifieddiff.h"
#include "ui/foldermemory.h"
#include "ui/offthread.h"
#include "ui/prompts.h"
#include "ui/steplist.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QHash>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quillmark {

namespace {

const QString kTitle = QStringLiteral("Quillmark");

// Grades the same outcomes as AttentionOf(), so a change to one usually needs the other. Without a
// default case the compiler can warn when a new outcome is not handled.
QStyle::StandardPixmap IconFor(const StepResult &result)
{
    switch (result.outcome) {
    case StepOutcome::NotFound:
    case StepOutcome::Failed:
        return QStyle::SP_MessageBoxCritical;
    case StepOutcome::Ambiguous:
        return QStyle::SP_MessageBoxWarning;
    case StepOutcome::Skipped:
        return QStyle::SP_MessageBoxInformation;
    case StepOutcome::Ok:
        return result.outOfOrder ? QStyle::SP_MessageBoxWarning : QStyle::SP_DialogApplyButton;
    case StepOutcome::NotApplicable:
        break;
    }
    return QStyle::SP_CustomBase; // no icon
}

// How much a result asks for attention beside the lint's marks: a step not
// found outranks any note.
Attention AttentionOf(const StepResult &result)
{
    switch (result.outcome) {
    case StepOutcome::NotFound:
    case StepOutcome::Failed:
        return Attention::Error;
    case StepOutcome::Ambiguous:
        return Attention::Warning;
    case StepOutcome::Skipped:
        return Attention::Note;
    case StepOutcome::Ok:
        return result.outOfOrder ? Attention::Warning : Attention::Ok;
    case StepOutcome::NotApplicable:
        break;
    }
    return Attention::None;
}

} // namespace

SourceCheckCommands::SourceCheckCommands(QWidget *window, EditorControl &readme,
                                         QTreeWidget &stepList, Prompts &prompts,
                                         std::function<QString()> documentPath)
    : QObject(window), m_window(window), m_readme(readme), m_stepList(stepList), m_prompts(prompts),
      m_documentPath(std::move(documentPath))
{
}

bool SourceCheckCommands::haveFolder() const
{
    // The path is compared at each call instead of clearing the folder on a change, so returning
    // to the former document makes its folder count again.
    return !m_folder.isEmpty() && m_folderDocument == m_documentPath();
}

// Works in locals until the last question is answered and the last read has succeeded, so a cancel
// or an error on the way leaves the former folder, package and result as they were.
bool SourceCheckCommands::chooseFolder()
{
    const QString folder = m_prompts.askFolderFrom(
        m_window, tr("Check against source: the forum's folder"),
        m_folders ? m_folders->folder(FolderMemory::Kind::Source) : QString());
    if (folder.isEmpty())
        return false;
    // Listing a tree opens no file, but a large one takes a while.
    std::optional<TreeListing> listed =
        RunOffThread<TreeListing>(m_window, tr("Reading \"%1\"…").arg(folder),
                                  [path = QDir(folder).absolutePath()] { return ListTree(path); });
    if (!listed)
        return false; // cancelled
    SourceFolder source(std::move(*listed));
    if (!source.ok()) {
        m_prompts.showMessage(m_window, kTitle, tr("The folder could not be read."),
                              source.error());
        return false;
    }
    // The mod's files, for its UPLOAD steps (asked for only when there are
    // some); cancelled, the steps play without them.
    ModPackage package;
    // Empty both when no step uploads and when the dialog is cancelled; the package then stays
    // empty and play() uses PlayReadme.
    const QString packageFolder =
        HasUploadStep(m_readme.text())
            ? m_prompts.askFolderFrom(
                  m_window, tr("Check against source: the mod's package folder (Cancel: none)"),
                  m_folders ? m_folders->folder(FolderMemory::Kind::Package) : QString())
            : QString();
    if (!packageFolder.isEmpty()) {
        ModPackageReadResult readPackage = ReadModPackage(packageFolder);
        // Unlike a cancelled dialog, an unreadable package gives up the whole choice, the forum
        // folder included.
        if (!readPackage.ok) {
            m_prompts.showMessage(m_window, kTitle, tr("The package could not be read."),
                                  readPackage.error);
            return false;
        }
        package = std::move(readPackage.package);
    }
    m_folder = folder;
    m_folderDocument = m_documentPath();
    m_source = std::move(source);
    m_package = std::move(package);
    // Needed because play() compares just the text: with the same readme it would go on returning
    // the former folder's result.
    m_resultValid = false;
    if (m_folders) {
        m_folders->remember(FolderMemory::Kind::Source, folder);
        if (!packageFolder.isEmpty())
            m_folders->remember(FolderMemory::Kind::Package, packageFolder);
    }
    return true;
}

// Needs a chosen folder, since m_source is dereferenced without a test.
bool SourceCheckCommands::play()
{
    // Taken once, so that the worker, the stored result and m_resultText all speak of the same
    // text.
    const QString text = m_readme.text();
    if (m_resultValid && text == m_resultText)
        return true;
    // Only the files the readme opens are read, each once: the folder, with
    // what it has read, goes to the worker and comes back.
    struct Played
    {
        SourceFolder source;
        SourceTreeReadResult read;
        PlayResult result;
    };
    // The worker gets its own copies of the source and the package, so a cancelled run leaves
    // m_source and the last result untouched. The lambda is mutable so that the source can be
    // moved out again with the files it has read.
    std::optional<Played> played = RunOffThread<Played>(
        m_window, tr("Checking the steps against the forum…"),
        [text, source = *m_source, package = m_package]() mutable {
            SourceTreeReadResult read = source.treeFor(text);
            PlayResult result = package.isEmpty() ? PlayReadme(text, read.tree)
                                                  : PlayWithPackage(text, read.tree, package);
            return Played{std::move(source), std::move(read), std::move(result)};
        });
    if (!played)
        return false;
    if (!played->read.ok)
        m_prompts.showMessage(m_window, kTitle, tr("The folder could not be read."),
                              played->read.error);
    m_source = std::move(played->source);
    m_tree = std::move(played->read.tree);
    m_result = std::move(played->result);
    m_resultText = text;
    m_resultValid = true;
    return true;
}

void SourceCheckCommands::checkAgainstSource()
{
    if (!haveFolder() && !chooseFolder())
        return;
    if (!play())
        return;
    // This calls play() again, which returns at once because the text is still the one just
    // played.
    annotateStepList();
    int findings = 0;
    // goToNextFailingStep() stops by the same IsFinding test, so the number told here matches the
    // steps it visits.
    for (const StepResult &step : std::as_const(m_result.steps))
        findings += IsFinding(step) ? 1 : 0;
    QString summary = tr("%1 steps need a look; the step list shows which.").arg(findings);
    if (findings == 0)
        summary = tr("Every step applies to the forum in \"%1\".").arg(m_folder);
    else if (findings == 1)
        summary = tr("1 step needs a look; the step list shows which.");
    m_prompts.showMessage(m_window, kTitle, summary, m_result.version.message);
}

void SourceCheckCommands::annotateStepList()
{
    // Without a folder no entry has results; those of an earlier one go.
    const bool annotate = haveFolder();
    // Nothing to show and nothing to take back, so refreshing the list of an unchecked document
    // costs nothing.
    if (!annotate && !m_annotated)
        return;
    // Stands before m_annotated changes, so that after a cancel the flag still describes what the
    // entries carry.
    if (annotate && !play())
        return; // cancelled: the entries stay as they are
    m_annotated = annotate;
    // Points into m_result.steps, so m_result must not be assigned again before the loop below
    // ends.
    QHash<qint32, const StepResult *> byMarker;
    StepIndex index;
    if (annotate) {
        for (const StepResult &step : std::as_const(m_result.steps))
            byMarker.insert(step.markerLine, &step);
        index = BuildStepIndex(m_readme.text());
    }
    // One icon of each kind for all entries, and the view told once.
    QHash<int, QIcon> icons;
    // Holds back the model's signals until it goes out of scope. Naming the first and last row is
    // enough, as it reports the whole range between them.
    StepList::Batch batch(m_stepList);
    if (m_stepList.topLevelItemCount() > 0) {
        batch.touched(StepList::firstStepRow(m_stepList));
        batch.touched(m_stepList.topLevelItemCount() - 1);
    }
    const int steps = StepList::stepCount(m_stepList);
    for (int i = 0; i < steps; ++i) {
        // Entry i is matched with step i of the index, whose line then finds the result with that
        // marker line. An entry without a match gets a blank annotation, which wipes an earlier
        // one; with no folder the index is empty, so that happens to all steps.
        const StepResult *step = i < index.size() ? byMarker.value(index.at(i).line) : nullptr;
        StepAnnotation annotation;
        if (step) {
            annotation.attention = AttentionOf(*step);
            const QStyle::StandardPixmap icon = IconFor(*step);
            if (icon != QStyle::SP_CustomBase) {
                auto shared = icons.find(icon);
                if (shared == icons.end())
                    shared = icons.insert(icon, m_stepList.style()->standardIcon(icon));
                annotation.icon = *shared;
            }
            annotation.lines = {OutcomeName(step->outcome).toString() + QStringLiteral(": ") +
                                step->message};
        }
        StepList::annotate(StepList::stepEntry(m_stepList, i), Annotator::SourceCheck, annotation);
    }
}

void SourceCheckCommands::goToNextFailingStep()
{
    // Without a folder this does nothing, where the other commands would ask for one.
    if (!haveFolder() || !play())
        return;
    // The caret's line: the last line that starts at or before it.
    const qsizetype caret = m_readme.selStart();
    qsizetype low = 0;
    qsizetype high = m_readme.lineCount() - 1;
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (m_readme.lineStart(middle) <= caret)
            low = middle;
        else
            high = middle - 1;
    }
    const qint32 caretLine = qint32(low);
    const StepResult *first = nullptr;
    for (const StepResult &step : std::as_const(m_result.steps)) {
        if (!IsFinding(step))
            continue;
        if (!first)
            first = &step;
        if (step.markerLine > caretLine) {
            emit showLine(step.markerLine);
            return;
        }
    }
    if (first)
        emit showLine(first->markerLine); // from the top again
}

void SourceCheckCommands::fillLineNumbers()
{
    if (!haveFolder() && !chooseFolder())
        return;
    if (!play())
        return;
    // The text the result was made from, as the line numbers in m_result fit no other.
    const QString text = m_resultText;
    const QString filled = FillLineNumbers(text, m_result);
    // When there is nothing to fill in, the document is not touched at all.
    if (filled != text)
        m_readme.setText(filled);
}

void SourceCheckCommands::showInstallDiff()
{
    if (!haveFolder() && !chooseFolder())
        return;
    if (!play())
        return;
    const QString diff = InstallDiff(m_tree, m_result);
    // Built once and reused by later calls. The QPointer turns null if the dialog is destroyed,
    // and the next call then builds a new one.
    if (!m_diffView) {
        m_diffView = new QDialog(m_window);
        m_diffView->setObjectName(QStringLiteral("InstallDiff"));
        m_diffView->setWindowTitle(tr("Install diff"));
        m_diffView->resize(760, 520);
        auto *view = new QPlainTextEdit(m_diffView);
        view->setObjectName(QStringLiteral("InstallDiffText"));
        view->setReadOnly(true);
        view->setLineWrapMode(QPlainTextEdit::NoWrap);
        view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        auto *layout = new QVBoxLayout(m_diffView);
        layout->addWidget(view);
    }
    // Found by its object name, which must stay the same as the one set above.
    auto *view = m_diffView->findChild<QPlainTextEdit *>(QStringLiteral("InstallDiffText"));
    view->setPlainText(diff.isEmpty() ? tr("The install changes no file.") : diff);
    m_diffView->show();
    // A dialog still open from an earlier call may lie behind other windows.
    m_diffView->raise();
}

} // namespace quillmark
