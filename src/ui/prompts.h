#pragma once

#include <QString>

class QWidget;

namespace quillmark {

// Every modal question the windows ask goes through here, so tests can answer.
// Texts that come from outside (file names, reasons) are always shown as plain
// text, never as markup.
class Prompts
{
public:
    virtual ~Prompts() = default;

    // One-line input; the empty string when the user cancels.
    virtual QString askLine(QWidget *parent, const QString &title, const QString &prompt) = 0;
    // File dialogs with one filter such as "Text (*.txt)", starting at a file or
    // folder (empty: the working folder); empty when cancelled.
    virtual QString askOpenFileName(QWidget *parent, const QString &filter,
                                    const QString &start) = 0;
    virtual QString askSaveFileName(QWidget *parent, const QString &filter,
                                    const QString &start) = 0;
    // A folder, chosen under the caption; empty when cancelled (as prompts
    // that never choose a folder answer).
    virtual QString askFolder(QWidget *parent, const QString &caption)
    {
        Q_UNUSED(parent);
        Q_UNUSED(caption);
        return {};
    }
    // The same, starting at a folder (empty: where the dialog would start).
    virtual QString askFolderFrom(QWidget *parent, const QString &caption, const QString &start)
    {
        Q_UNUSED(start);
        return askFolder(parent, caption);
    }
    // A message box with a single OK button and no icon; a non-empty detail is
    // shown beneath the text.
    virtual void showMessage(QWidget *parent, const QString &title, const QString &text,
                             const QString &detail) = 0;

    enum class UnencodableAnswer { SaveAsUtf8, ReplaceWithQuestionMarks, Cancel };
    // Asked before saving when characters cannot be written in Windows-1252.
    virtual UnencodableAnswer askUnencodable(QWidget *parent, qsizetype count) = 0;

    enum class SaveChangesAnswer { Save, Discard, Cancel };
    // "Save changes to NAME?", asked before a modified document is closed or replaced.
    virtual SaveChangesAnswer askSaveChanges(QWidget *parent, const QString &name) = 0;

    enum class ChangedOnDiskAnswer { Overwrite, Reload, Cancel };
    // Asked by Save when another program has changed the file since it was
    // opened or last saved: replace that with the document, load it instead
    // (the document's changes are lost), or save nothing.
    virtual ChangedOnDiskAnswer askSaveOverChanged(QWidget *parent, const QString &name)
    {
        Q_UNUSED(parent);
        Q_UNUSED(name);
        return ChangedOnDiskAnswer::Cancel;
    }
    // Asked as soon as another program changes the open file: true to load it
    // anew (losing the document's changes, when it has any).
    virtual bool askReloadChanged(QWidget *parent, const QString &name, bool modified)
    {
        Q_UNUSED(parent);
        Q_UNUSED(name);
        Q_UNUSED(modified);
        return false;
    }
};

// The real prompts: Qt's dialogs.
class DialogPrompts : public Prompts
{
public:
    QString askLine(QWidget *parent, const QString &title, const QString &prompt) override;
    QString askOpenFileName(QWidget *parent, const QString &filter, const QString &start) override;
    QString askSaveFileName(QWidget *parent, const QString &filter, const QString &start) override;
    QString askFolder(QWidget *parent, const QString &caption) override;
    QString askFolderFrom(QWidget *parent, const QString &caption, const QString &start) override;
    void showMessage(QWidget *parent, const QString &title, const QString &text,
                     const QString &detail) override;
    UnencodableAnswer askUnencodable(QWidget *parent, qsizetype count) override;
    SaveChangesAnswer askSaveChanges(QWidget *parent, const QString &name) override;
    ChangedOnDiskAnswer askSaveOverChanged(QWidget *parent, const QString &name) override;
    bool askReloadChanged(QWidget *parent, const QString &name, bool modified) override;
};

} // namespace quillmark
