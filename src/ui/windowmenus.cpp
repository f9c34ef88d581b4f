/*
 * Builds the six menus of the bar in the constructor and fills them afterwards on request. New
 * actions go through add(), which also gives them to the window, and on to addExisting(), which
 * puts them in a menu and in the one list that action() searches by object name. Submenus and
 * separators go into a menu without entering that list.
 */
#include "ui/windowmenus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace quillmark {

WindowMenus::WindowMenus(QWidget &window, QMenuBar &bar) : QObject(&window), m_window(window)
{
    const std::array<std::pair<const char *, QString>, 6> titles = {{
        {"menuFile", tr("&File")},
        {"menuEdit", tr("&Edit")},
        {"menuSteps", tr("&Steps")},
        {"menuCheck", tr("&Check")},
        {"menuView", tr("&View")},
        {"menuHelp", tr("&Help")},
    }};
    // The index is also the value of Menu, so the titles must stand in the enumerators' order:
    // Menu::Check is 3 and has to find "menuCheck".
    for (size_t i = 0; i < titles.size(); ++i) {
        m_menus[i] = bar.addMenu(titles[i].second);
        m_menus[i]->setObjectName(QLatin1String(titles[i].first));
        // The menus show every entry's tooltip (the unavailable ones say why).
        m_menus[i]->setToolTipsVisible(true);
    }
}

QAction *WindowMenus::add(Menu menu, const char *name, const QString &text,
                          const QList<QKeySequence> &keys, std::function<void()> run)
{
    auto *action = new QAction(text, &m_window);
    action->setObjectName(QLatin1String(name));
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    m_window.addAction(action);
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    addExisting(menu, action);
    return action;
}

void WindowMenus::addExisting(Menu menu, QAction *action)
{
    this->menu(menu)->addAction(action);
    // An action put in a second menu is still listed once.
    if (!m_actions.contains(action))
        m_actions.append(action);
}

QMenu *WindowMenus::addSubmenu(Menu menu, const char *name, const QString &text)
{
    QMenu *submenu = this->menu(menu)->addMenu(text);
    submenu->setObjectName(QLatin1String(name));
    return submenu;
}

void WindowMenus::addSeparator(Menu menu)
{
    this->menu(menu)->addSeparator();
}

QAction *WindowMenus::action(QStringView name) const
{
    for (QAction *a : m_actions) {
        if (a->objectName() == name)
            return a;
    }
    return nullptr;
}

} // namespace quillmark
