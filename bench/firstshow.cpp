/*
 * Times a process from its launch to its window's first paint and reports that with the peak
 * memory. FirstShowReporter catches the paint event, and a queued call then runs the follow-up or,
 * without one, ReportAndQuit. A follow-up has to call ReportAndQuit itself, as the reporter
 * neither prints nor quits after it. The launch time in the environment must come from
 * CLOCK_MONOTONIC too, or the difference means nothing.
 */
#include "firstshow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace quillmark::bench {

namespace {

qint64 MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace

// The window is the parent and deletes the reporter, so a caller can create it with new and drop
// the pointer.
FirstShowReporter::FirstShowReporter(QWidget &window, std::function<void()> followUp)
    : QObject(&window), m_followUp(std::move(followUp))
{
    window.installEventFilter(this);
}

bool FirstShowReporter::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_seen && event->type() == QEvent::Paint) {
        // Set before the call is queued, so later paints cannot start the follow-up again.
        m_seen = true;
        // Queued, so that it runs once this paint, children included, is done.
        QTimer::singleShot(0, this, [this] {
            if (m_followUp)
                m_followUp();
            else
                ReportAndQuit();
        });
    }
    return QObject::eventFilter(watched, event);
}

qint64 PeakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // Skips the six characters of the label: "VmHWM:  1234 kB" is trimmed to "1234 kB" and
        // gives 1234.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

double MillisecondsSinceLaunch()
{
    bool ok = false;
    const qint64 launched = qEnvironmentVariable("QUILLMARK_BENCH_LAUNCH_NS").toLongLong(&ok);
    // An unset or non-numeric variable gives -1, which ReportAndQuit prints as it is.
    return ok ? double(MonotonicNs() - launched) * 1e-6 : -1.0;
}

void ReportAndQuit(const QString &extra, double shownMs)
{
    std::printf(
        "shown_ms=%.3f peak_rss_kb=%lld%s%s\n", shownMs >= 0 ? shownMs : MillisecondsSinceLaunch(),
        static_cast<long long>(PeakResidentKb()), extra.isEmpty() ? "" : " ", qPrintable(extra));
    std::fflush(stdout);
    QCoreApplication::quit();
}

namespace {

class PaintWatch : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

} // namespace

void ProcessUntilPainted(QWidget &widget)
{
    PaintWatch watch;
    widget.installEventFilter(&watch);
    // A hidden widget gets no paint from update(), so the widget must be visible or the loop below
    // keeps waiting.
    widget.update();
    while (!watch.painted)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The paint itself is over once the event loop is back.
    widget.removeEventFilter(&watch);
}

void ProcessFor(int ms, const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms && !(done && done()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace quillmark::bench
