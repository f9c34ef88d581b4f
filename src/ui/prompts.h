#pragma once

#include <QString>

class QWidget;

namespace quillmark {

// Every modal question the windows ask goes through here, so tests can answer.
class Prompts
{
public:
    virtual ~Prompts() = default;

    // One-line input; the empty string when the user cancels.
    virtual QString askLine(QWidget *parent, const QString &title, const QString &prompt) = 0;
    // File dialogs with one filter such as "Text (*.txt)"; empty when cancelled.
    virtual QString askOpenFileName(QWidget *parent, const QString &filter) = 0;
    virtual QString askSaveFileName(QWidget *parent, const QString &filter) = 0;
    // A message box with a single OK button and no icon.
    virtual void showMessage(QWidget *parent, const QString &title, const QString &text) = 0;

    enum class UnencodableAnswer { SaveAsUtf8, ReplaceWithQuestionMarks, Cancel };
    // Asked before saving when characters cannot be written in Windows-1252.
    virtual UnencodableAnswer askUnencodable(QWidget *parent, qsizetype count) = 0;
};

// The real prompts: Qt's dialogs.
class DialogPrompts : public Prompts
{
public:
    QString askLine(QWidget *parent, const QString &title, const QString &prompt) override;
    QString askOpenFileName(QWidget *parent, const QString &filter) override;
    QString askSaveFileName(QWidget *parent, const QString &filter) override;
    void showMessage(QWidget *parent, const QString &title, const QString &text) override;
    UnencodableAnswer askUnencodable(QWidget *parent, qsizetype count) override;
};

} // namespace quillmark
