#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace quillmark {

// The main window's menu bar: every command of the window in one of six
// menus, each entry with its shortcut shown. Entries run what the window
// gives them; the shortcuts work anywhere in the window, because every action
// also belongs to the window itself.
class WindowMenus : public QObject
{
    Q_OBJECT

public:
    enum class Menu { File, Edit, Steps, Check, View, Help };

    WindowMenus(QWidget &window, QMenuBar &bar);

    // A new entry named for tests and scripts (the action's objectName).
    QAction *add(Menu menu, const char *name, const QString &text, const QList<QKeySequence> &keys,
                 std::function<void()> run);
    // An action made elsewhere (the step list's commands) also in a menu.
    void addExisting(Menu menu, QAction *action);
    QMenu *addSubmenu(Menu menu, const char *name, const QString &text);
    void addSeparator(Menu menu);

    QMenu *menu(Menu menu) const { return m_menus[static_cast<size_t>(menu)]; }
    // The entry with that objectName, in any menu, or null.
    QAction *action(QStringView name) const;
    QList<QAction *> actions() const { return m_actions; }

private:
    QWidget &m_window;
    std::array<QMenu *, 6> m_menus{};
    QList<QAction *> m_actions;
};

} // namespace quillmark
