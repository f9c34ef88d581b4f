#include "ui/prompts.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace quillmark {

QString DialogPrompts::askLine(QWidget *parent, const QString &title, const QString &prompt)
{
    bool ok = false;
    const QString answer =
        QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, QString(), &ok);
    return ok ? answer : QString();
}

QString DialogPrompts::askOpenFileName(QWidget *parent, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
}

QString DialogPrompts::askSaveFileName(QWidget *parent, const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, QString(), QString(), filter);
}

void DialogPrompts::showMessage(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

Prompts::UnencodableAnswer DialogPrompts::askUnencodable(QWidget *parent, qsizetype count)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Quillmark"),
                    QObject::tr("%n character(s) of this document cannot be written in the "
                                "Windows-1252 encoding.",
                                nullptr, int(count)),
                    QMessageBox::NoButton, parent);
    box.setInformativeText(QObject::tr("Save the file as UTF-8 instead, or write each of "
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

} // namespace quillmark
