#pragma once

#include <functional>

namespace quillmark::bench {

// Runs whatever the last change left queued: repaint, deferred calls and deletes.
void Settle();

// The longest time the event loop could not run a timer while the
// operation and the events it caused ran (for idleMs after it): the freeze a
// user would feel, in seconds.
double LongestFreeze(const std::function<void()> &operation, int idleMs = 20);

} // namespace quillmark::bench
