#pragma once

#include <QObject>

namespace quillmark {

// Installed on push buttons outside dialogs: Enter and Return press the
// focused button, as Space does.
class EnterClicksButton : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Installs one filter, owned by the window, on every push button in it.
    static void installOnButtonsOf(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace quillmark
