/*
 * Takes the user from two chosen folders to a document with drafted steps appended. AskFolder()
 * gets and lists a folder, once for the stock side and once for the modded one; a worker then
 * reads the differing files and drafts, while messages and questions stay on the calling thread. A
 * stop along the way returns nothing, and the passed document itself is not altered. Header
 * questions come last, once there are steps to add.
 */
#include "ui/draftcommand.h"

#include "document/headerreadback.h"
#include "draft/draftreadme.h"
#include "ui/foldermemory.h"
#include "ui/offthread.h"
#include "ui/prompts.h"

#include <QCoreApplication>

namespace quillmark {

namespace {

// These are free functions without a QObject's tr(), so the translation context is named here.
QString tr(const char *text)
{
    return QCoreApplication::translate("DraftStepsFromChanges", text);
}

const QString kTitle = QStringLiteral("Quillmark");

std::optional<DraftFolder> AskFolder(QWidget *parent, Prompts &prompts, const QString &caption,
                                     FolderMemory *folders, FolderMemory::Kind kind)
{
    const QString folder =
        prompts.askFolderFrom(parent, caption, folders ? folders->folder(kind) : QString());
    if (folder.isEmpty())
        return std::nullopt;
    // A forum tree is thousands of files: read off the window's thread.
    std::optional<DraftFolder> read = RunOffThread<DraftFolder>(
        parent, tr("Reading \"%1\"…").arg(folder), [folder] { return ListDraftFolder(folder); });
    if (!read)
        return std::nullopt; // cancelled
    if (!read->ok) {
        prompts.showMessage(parent, kTitle, tr("The folder could not be read."), read->error);
        return std::nullopt;
    }
    // Remembered after a successful read, so a cancelled or unreadable choice doesn't replace the
    // earlier one.
    if (folders)
        folders->remember(kind, folder);
    return read;
}

} // namespace

std::optional<QString> DraftStepsFromChanges(QWidget *parent, Prompts &prompts,
                                             const QString &document, FolderMemory *folders)
{
    std::optional<DraftFolder> stock =
        AskFolder(parent, prompts, tr("Draft steps from changes: the forum as released"), folders,
                  FolderMemory::Kind::DraftStock);
    if (!stock)
        return std::nullopt;
    std::optional<DraftFolder> modded =
        AskFolder(parent, prompts, tr("Draft steps from changes: the forum with the mod applied"),
                  folders, FolderMemory::Kind::DraftModded);
    if (!modded)
        return std::nullopt;
    // The files that differ are read with the drafting, off the window's thread.
    struct Drafted
    {
        DraftFolder stock, modded;
        QString error;
        // Stays empty when the files cannot be read; the caller tests the error first.
        ProvedDraft proved;
    };
    // The worker gets its own copies of both folders, mutable so that they can be moved into the
    // result, which carries them back after the reading.
    std::optional<Drafted> drafted =
        RunOffThread<Drafted>(parent, tr("Drafting the steps between the two folders…"),
                              [stock = *stock, modded = *modded]() mutable {
                                  Drafted out{std::move(stock), std::move(modded), {}, {}};
                                  if (ReadDraftDifferences(out.stock, out.modded, &out.error))
                                      out.proved = DraftProvedSteps(out.stock, out.modded);
                                  return out;
                              });
    if (!drafted)
        return std::nullopt; // cancelled
    if (!drafted->error.isEmpty()) {
        prompts.showMessage(parent, kTitle, tr("The folder could not be read."), drafted->error);
        return std::nullopt;
    }
    *stock = std::move(drafted->stock);
    *modded = std::move(drafted->modded);
    // Refers into drafted, whose folders have been moved out by now but whose draft is untouched.
    const ProvedDraft &proved = drafted->proved;
    // Both lists have to be empty: when all changes were left out the folders do differ, and the
    // message further down names them.
    if (proved.draft.steps.isEmpty() && proved.draft.leftOut.isEmpty()) {
        prompts.showMessage(parent, kTitle,
                            tr("The two folders hold the same files: there is nothing to draft."),
                            QString());
        return std::nullopt;
    }
    if (!proved.draft.leftOut.isEmpty()) {
        QStringList lines;
        for (const LeftOutRegion &region : proved.draft.leftOut)
            lines.append(QStringLiteral("%1, line %2: %3")
                             .arg(region.file)
                             .arg(region.stockLine)
                             .arg(region.reason));
        prompts.showMessage(parent, kTitle,
                            tr("Some changes are not in the draft: their steps would not give "
                               "the modded files."),
                            lines.join(u'\n'));
    }
    // All changes were left out, which the message above has told.
    if (proved.draft.steps.isEmpty())
        return std::nullopt;
    // What the header lacks, asked for; a field left empty stays for the lint to name.
    HeaderFields fields;
    ReadHeader(document, fields);
    DraftReadmeOptions options;
    // Pairs what the header has with the option to fill; a field holding just spaces counts as
    // lacking.
    for (const auto &[have, wanted, prompt] :
         {std::tuple{&fields.Title, &options.title, tr("The mod's title:")},
          std::tuple{&fields.Version, &options.version, tr("The mod's version:")},
          std::tuple{&fields.Author, &options.author, tr("The author (name and e-mail):")}})
        if (have->trimmed().isEmpty())
            *wanted = prompts.askLine(parent, tr("Draft steps from changes"), prompt);
    return AppendDraftToReadme(document, proved, stock->tree, modded->tree, options);
}

} // namespace quillmark
