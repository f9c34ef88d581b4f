/*
 * Measures how long an operation keeps the event loop from serving a 1 ms timer: LongestFreeze
 * drains older work with Settle, then runs the operation and its follow-up events while the ticker
 * records the widest gap between ticks.
 */
#include "eventloopwatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace quillmark::bench {

void Settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // processEvents alone can leave deferred deletes pending, so they are sent by name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

double LongestFreeze(const std::function<void()> &operation, int idleMs)
{
    Settle();
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    ticker.start();
    clock.start();
    operation();
    // Lets the events queued by the operation run under the ticker.
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < idleMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Counts the gap still open, so a stall after the last tick is not lost.
    longest = std::max(longest, clock.nsecsElapsed() - last);
    return double(longest) * 1e-9;
}

} // namespace quillmark::bench
