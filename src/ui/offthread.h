#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace quillmark {

// Runs work on a thread of its own while the window's event loop goes on, so
// that the window keeps painting and answering. After a short while a
// progress dialog with Cancel shows; until then, and while it shows, the
// window takes no input. True when the work finished; false when it was
// cancelled (the work then runs to its end unseen and its result is dropped).
// The work must not touch widgets: give it copies of what it needs.
bool RunOffThread(QWidget *parent, const QString &label, std::function<void()> work);

template <typename T>
std::optional<T> RunOffThread(QWidget *parent, const QString &label, std::function<T()> work)
{
    auto result = std::make_shared<std::optional<T>>();
    if (!RunOffThread(parent, label, [result, work = std::move(work)] { *result = work(); }))
        return std::nullopt;
    return std::move(*result);
}

// How long the work runs before the progress dialog shows.
inline constexpr int kProgressDelayMs = 300;

} // namespace quillmark
