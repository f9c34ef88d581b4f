/*
 * Filters the key presses of a window's push buttons and turns a plain Enter or Return into a
 * click.
 */
#include "ui/enterclicksbutton.h"

#include <QKeyEvent>
#include <QPushButton>

namespace quillmark {

void EnterClicksButton::installOnButtonsOf(QWidget *window)
{
    // Buttons added to the window later are not covered.
    auto *filter = new EnterClicksButton(window);
    for (QPushButton *button : window->findChildren<QPushButton *>())
        button->installEventFilter(filter);
}

bool EnterClicksButton::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // The keypad's Enter carries this modifier and should still count as plain.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    auto *button = qobject_cast<QPushButton *>(watched);
    if (!enter || modifiers != Qt::NoModifier || !button || !button->isEnabled())
        return false;
    button->click();
    return true;
}

} // namespace quillmark
