#pragma once

#include "support/scriptedprompts.h"
#include "ui/mainwindow.h"

#include <QTest>
#include <QWidget>

namespace quillmark::test {

// How far a window is brought up before a test uses it.
enum class WindowState {
    Created, // built, not shown
    Shown,   // show() called, not waited for
    Exposed, // on screen
    Active,  // on screen and active, so that focus checks also hold on an X
             // server without a window manager
};

// Shows the window and waits until it is `state`; false when the window system
// did not get it there in time.
[[nodiscard]] inline bool ShowWindow(QWidget &window, WindowState state)
{
    switch (state) {
    case WindowState::Created:
        return true;
    case WindowState::Shown:
        window.show();
        return true;
    case WindowState::Exposed:
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    case WindowState::Active:
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
    return false;
}

// The main window a window test works on, with the scripted prompts it asks:
// a test class derives from it, opens the window in init() and closes it in
// cleanup(), and uses m_window and m_prompts in between.
template <typename ScriptedPromptsType = ScriptedPrompts> class MainWindowFixture
{
public:
    MainWindowFixture() = default;
    MainWindowFixture(const MainWindowFixture &) = delete;
    MainWindowFixture &operator=(const MainWindowFixture &) = delete;
    ~MainWindowFixture() { closeWindow(); }

protected:
    ScriptedPromptsType *m_prompts = nullptr;
    MainWindow *m_window = nullptr;

    // A new window on new prompts, brought up to `state`.
    [[nodiscard]] bool openWindow(WindowState state = WindowState::Active)
    {
        closeWindow();
        m_prompts = new ScriptedPromptsType;
        m_window = new MainWindow(*m_prompts);
        return ShowWindow(*m_window, state);
    }
    void closeWindow()
    {
        delete m_window;
        m_window = nullptr;
        delete m_prompts;
        m_prompts = nullptr;
    }
};

} // namespace quillmark::test
