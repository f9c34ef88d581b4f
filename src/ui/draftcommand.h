#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace quillmark {

class FolderMemory;
class Prompts;

// "Draft steps from changes…": asks for the stock forum's folder and the
// modded one, drafts the steps between them and proves them, asks for the
// title, version and author the header lacks, and gives the document with
// the steps appended and the header filled (the text the CLI's draft command
// writes for an empty document).
// Nothing when the user cancels, a folder cannot be read, or the folders do
// not differ; each but the cancel is told. Regions left out are listed in a
// message after the draft is made. With folders, the folder dialogs start at
// the two folders last drafted from for the document, and remember these.
std::optional<QString> DraftStepsFromChanges(QWidget *parent, Prompts &prompts,
                                             const QString &document,
                                             FolderMemory *folders = nullptr);

} // namespace quillmark
