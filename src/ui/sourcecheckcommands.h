#pragma once

#include "package/modpackage.h"
#include "sourcecheck/player.h"

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QAction;
class QTreeWidget;
class QWidget;

namespace quillmark {

class EditorControl;
class FolderMemory;
class Prompts;

// The window's commands that check the document's steps against a forum
// folder: "Check against source…" (asks for the folder, and the mod's
// package folder beside it, once per document),
// the results on the step list (icon and tooltip per step), "Next failing
// step", "Fill line numbers" (one undoable edit) and "Show install diff…".
// They live in the step list's menu, with shortcuts.
class SourceCheckCommands : public QObject
{
    Q_OBJECT

public:
    // documentPath: the file the window works on; when it changes, the
    // folder is asked for again.
    SourceCheckCommands(QWidget *window, EditorControl &readme, QTreeWidget &stepList,
                        Prompts &prompts, std::function<QString()> documentPath);

    // The folder dialogs start at the folders last chosen for the document.
    void setFolderMemory(FolderMemory *folders) { m_folders = folders; }

    void checkAgainstSource();
    void fillLineNumbers();
    void showInstallDiff();
    void goToNextFailingStep();

    // Puts the results on the step list's entries (or takes back those of a
    // folder no longer checked against); the window calls it after every
    // refresh of the list. Plays the current text when it changed since the
    // last play (off the window's thread, with Cancel: then nothing changes).
    void annotateStepList();
    // Whether the list's entries carry results of the last annotation.
    bool annotatedStepList() const { return m_annotated; }

    const PlayResult &lastResult() const { return m_result; }
    QDialog *diffView() const { return m_diffView.data(); }

signals:
    // A line of the readme to bring into view (a failing step's marker).
    void showLine(qint32 line);

private:
    bool haveFolder() const;
    bool chooseFolder();
    // Plays the document's text against the folder off the window's thread,
    // unless the last result is of this very text; false when cancelled.
    bool play();

    QWidget *m_window;
    EditorControl &m_readme;
    QTreeWidget &m_stepList;
    Prompts &m_prompts;
    std::function<QString()> m_documentPath;

    QString m_folder;
    QString m_folderDocument;             // the document the folder was chosen for
    std::optional<SourceFolder> m_source; // listed once; files read as readmes need them
    SourceTree m_tree;                    // the files the last play needed
    ModPackage m_package;                 // the mod's files, asked for with the forum; empty: none
    PlayResult m_result;
    QString m_resultText; // the text m_result is of
    bool m_resultValid = false;
    QPointer<QDialog> m_diffView;
    FolderMemory *m_folders = nullptr;
    bool m_annotated = false;
};

} // namespace quillmark
