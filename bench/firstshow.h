#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace quillmark::bench {

// Watches a window for its first paint. Once that paint is done it prints one
// line, "shown_ms=… peak_rss_kb=…": the time since the start-up runner
// launched the process and the process's peak resident memory so far; then
// it runs the follow-up, if any, or quits the application.
class FirstShowReporter : public QObject
{
public:
    explicit FirstShowReporter(QWidget &window, std::function<void()> followUp = {});

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_followUp;
    bool m_seen = false;
};

// The peak resident memory of this process in kilobytes (VmHWM).
qint64 PeakResidentKb();

// Milliseconds since the runner launched this process; the runner passes its
// clock in QUILLMARK_BENCH_LAUNCH_NS.
double MillisecondsSinceLaunch();

// Prints the result line and quits the application; shownMs, when not
// below 0, is reported in place of the time now.
void ReportAndQuit(const QString &extra = QString(), double shownMs = -1);

// Runs the event loop until the widget has been painted once more.
void ProcessUntilPainted(QWidget &widget);

// Runs the event loop for this long, or until the condition holds.
void ProcessFor(int ms, const std::function<bool()> &done = {});

} // namespace quillmark::bench
