#pragma once

#include "document/checkreadme.h"
#include "package/modpackage.h"

#include <QObject>

#include <functional>

class QTreeWidget;
class QWidget;

namespace quillmark {

class EditorControl;
class FolderMemory;
class Prompts;

// The window's "Package…": the mod's release, as `quillmark-cli package`
// makes it. Asks for the package's folder (starting at the one last chosen
// for the document, else the readme's own folder when it is its package),
// lists it and checks its readmes off the window's thread (the document's
// text as it stands when it is one of them, the others as saved), shows the
// package's findings on the step list's entries of the steps they belong to,
// and, when no readme has an error and the document has no change unsaved,
// asks where to write the zip and writes it off the thread. A zip is only
// ever put in place whole: written beside its name first, and moved there
// when complete; a cancelled or failed write leaves nothing.
class PackageCommands : public QObject
{
    Q_OBJECT

public:
    // documentPath: the file the window works on; modified: whether the
    // document has changes not saved.
    PackageCommands(QWidget *window, EditorControl &readme, QTreeWidget &stepList, Prompts &prompts,
                    std::function<QString()> documentPath, std::function<bool()> modified);

    // The folder dialog starts at the package last chosen for the document.
    void setFolderMemory(FolderMemory *folders) { m_folders = folders; }

    void makePackage();

    // Puts the package's findings of the current text on the step list's
    // entries (or takes back those of a package no longer the document's);
    // the window calls it after every refresh of the list.
    void annotateStepList();
    // The package's findings of the text last annotated.
    const Findings &findings() const { return m_findings; }

private:
    bool havePackage() const;
    // Where the folder dialog starts.
    QString startFolder() const;
    // Writes the zip off the window's thread; false when it was not written
    // (said, or cancelled).
    bool writeZip(const QString &zipPath, const QString &report);

    QWidget *m_window;
    EditorControl &m_readme;
    QTreeWidget &m_stepList;
    Prompts &m_prompts;
    std::function<QString()> m_documentPath;
    std::function<bool()> m_modified;
    FolderMemory *m_folders = nullptr;

    ModPackage m_package;      // the last package chosen; empty: none
    QString m_packageDocument; // the document it was chosen for
    Findings m_findings;
    bool m_annotated = false;
};

} // namespace quillmark
