#include "ui/prompts.h"

#include "ui/latin1spelling.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace quillmark {

namespace {

const QString kAppTitle = QStringLiteral("Quillmark");

// A detail of more lines than this scrolls within the box.
constexpr qsizetype kLongDetailLines = 8;

// A message box's text format is automatic by default: a file name such as
// "<b>x</b>.txt" would be rendered, and a link in it opened by the desktop.
// Both the text and the informative text are set to plain text here.
void SetPlainTexts(QMessageBox &box, const QString &text, const QString &detail)
{
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    if (detail.count(u'\n') >= kLongDetailLines) {
        // A long list (a package's findings) would make the box taller than
        // the screen, its end and the OK button out of reach: it goes in the
        // box's scrolling details instead, shown at once.
        box.setDetailedText(detail);
        for (QAbstractButton *button : box.buttons())
            if (box.buttonRole(button) == QMessageBox::ActionRole)
                button->click();
    } else if (!detail.isEmpty()) {
        box.setInformativeText(detail);
    }
    // The informative text has a label of its own, always automatic, and
    // both labels would open links.
    for (QLabel *label : box.findChildren<QLabel *>()) {
        label->setTextFormat(Qt::PlainText);
        label->setOpenExternalLinks(false);
    }
}

// The Open dialog, which also takes a typed name meant in Latin-1: Qt's own
// dialog refuses it as a file that does not exist.
class OpenFileDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;
    QString latin1Choice;

protected:
    void accept() override
    {
        const QStringList files = selectedFiles();
        if (files.size() == 1) {
            latin1Choice = ExistingLatin1Spelling(files.first());
            // QFileDialog::accept would refuse the name as a file that
            // does not exist: the dialog is closed as accepted without it
            // (what QDialog::accept does).
            if (!latin1Choice.isEmpty()) {
                done(QDialog::Accepted);
                return;
            }
        }
        QFileDialog::accept();
    }
};

} // namespace

QString DialogPrompts::askLine(QWidget *parent, const QString &title, const QString &prompt)
{
    bool ok = false;
    const QString answer =
        QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, QString(), &ok);
    return ok ? answer : QString();
}

QString DialogPrompts::askOpenFileName(QWidget *parent, const QString &filter, const QString &start)
{
    OpenFileDialog dialog(parent, QString(), start, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.latin1Choice.isEmpty() ? dialog.selectedFiles().value(0) : dialog.latin1Choice;
}

QString DialogPrompts::askSaveFileName(QWidget *parent, const QString &filter, const QString &start)
{
    return QFileDialog::getSaveFileName(parent, QString(), start, filter);
}

QString DialogPrompts::askFolder(QWidget *parent, const QString &caption)
{
    return QFileDialog::getExistingDirectory(parent, caption);
}

QString DialogPrompts::askFolderFrom(QWidget *parent, const QString &caption, const QString &start)
{
    return QFileDialog::getExistingDirectory(parent, caption, start);
}

void DialogPrompts::showMessage(QWidget *parent, const QString &title, const QString &text,
                                const QString &detail)
{
    QMessageBox box(QMessageBox::NoIcon, title, QString(), QMessageBox::Ok, parent);
    SetPlainTexts(box, text, detail);
    box.exec();
}

Prompts::UnencodableAnswer DialogPrompts::askUnencodable(QWidget *parent, qsizetype count)
{
    QMessageBox box(QMessageBox::Question, kAppTitle, QString(), QMessageBox::NoButton, parent);
    SetPlainTexts(box,
                  QObject::tr("%n character(s) of this document cannot be written in the "
                              "Windows-1252 encoding.",
                              nullptr, int(count)),
                  QObject::tr("Save the file as UTF-8 instead, or write each of "
                              "these characters as \"?\"?"));
    QPushButton *utf8 = box.addButton(QObject::tr("Save as UTF-8"), QMessageBox::AcceptRole);
    QPushButton *question = box.addButton(QObject::tr("Write as \"?\""), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(utf8);
    box.exec();
    if (box.clickedButton() == utf8)
        return UnencodableAnswer::SaveAsUtf8;
    if (box.clickedButton() == question)
        return UnencodableAnswer::ReplaceWithQuestionMarks;
    return UnencodableAnswer::Cancel;
}

Prompts::SaveChangesAnswer DialogPrompts::askSaveChanges(QWidget *parent, const QString &name)
{
    QMessageBox box(QMessageBox::Warning, kAppTitle, QString(),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    SetPlainTexts(box, QObject::tr("Save changes to %1?").arg(name), QString());
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        return SaveChangesAnswer::Save;
    case QMessageBox::Discard:
        return SaveChangesAnswer::Discard;
    default:
        return SaveChangesAnswer::Cancel;
    }
}

Prompts::ChangedOnDiskAnswer DialogPrompts::askSaveOverChanged(QWidget *parent, const QString &name)
{
    QMessageBox box(QMessageBox::Warning, kAppTitle, QString(), QMessageBox::NoButton, parent);
    SetPlainTexts(box,
                  QObject::tr("Another program has changed %1 since it was opened here.").arg(name),
                  QObject::tr("Overwrite its changes with this document, or reload the file "
                              "and lose the changes made here?"));
    QPushButton *overwrite = box.addButton(QObject::tr("Overwrite"), QMessageBox::AcceptRole);
    QPushButton *reload = box.addButton(QObject::tr("Reload"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == overwrite)
        return ChangedOnDiskAnswer::Overwrite;
    if (box.clickedButton() == reload)
        return ChangedOnDiskAnswer::Reload;
    return ChangedOnDiskAnswer::Cancel;
}

bool DialogPrompts::askReloadChanged(QWidget *parent, const QString &name, bool modified)
{
    QMessageBox box(QMessageBox::Question, kAppTitle, QString(), QMessageBox::NoButton, parent);
    SetPlainTexts(box, QObject::tr("Another program has changed %1.").arg(name),
                  modified ? QObject::tr("Reload it and lose the changes made here, or keep "
                                         "this document? Saving it then asks again.")
                           : QObject::tr("Reload it, or keep this document? Saving it then "
                                         "asks again."));
    QPushButton *reload = box.addButton(QObject::tr("Reload"), QMessageBox::AcceptRole);
    QPushButton *keep = box.addButton(QObject::tr("Keep"), QMessageBox::RejectRole);
    box.setDefaultButton(modified ? keep : reload);
    box.setEscapeButton(keep);
    box.exec();
    return box.clickedButton() == reload;
}

} // namespace quillmark
