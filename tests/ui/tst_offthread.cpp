// Work run off the window's thread: the window's event loop keeps running,
// a progress dialog with Cancel shows after a moment, Cancel drops the
// result at once, and the window takes no input meanwhile.

#include "editor/editorcontrol.h"
#include "support/scriptedprompts.h"
#include "support/windowfixture.h"
#include "ui/mainwindow.h"
#include "ui/offthread.h"

#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

using namespace quillmark;

// RunOffThread is called on the window's thread and returns only once the work is done or
// cancelled, while an event loop runs inside the call. The tests therefore start timers
// beforehand, whose handlers look at the window or act on it during that loop. Afterwards they
// check the result and what the timers saw.
class TestOffThread : public QObject, public test::MainWindowFixture<>
{
    Q_OBJECT

private:
    // Looked up anew each time, because the dialog exists only for part of a run; null means there
    // is none at the moment.
    QProgressDialog *progress() const
    {
        return m_window->findChild<QProgressDialog *>(QStringLiteral("WorkProgress"));
    }

private slots:
    void init() { QVERIFY(openWindow(test::WindowState::Exposed)); }
    void cleanup() { closeWindow(); }

    void windowAnswersWhileTheWorkRuns()
    {
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longestGap = 0;
        QTimer ticker;
        ticker.setInterval(5);
        // Records the longest time between two ticks. A blocked event loop would delay the next
        // tick and widen the gap.
        connect(&ticker, &QTimer::timeout, this, [&] {
            longestGap = std::max(longestGap, clock.elapsed() - last);
            last = clock.elapsed();
        });
        bool dialogShown = false;
        QTimer look;
        look.setInterval(20);
        connect(&look, &QTimer::timeout, this,
                [&] { dialogShown = dialogShown || (progress() && progress()->isVisible()); });
        ticker.start();
        look.start();
        clock.start();
        const std::optional<int> result =
            RunOffThread<int>(m_window, QStringLiteral("Working"), [] {
                // The work outlasts the dialog's delay by 400 ms, which leaves the 20 ms timer
                // many chances to see it.
                QThread::msleep(kProgressDelayMs + 400);
                return 42;
            });
        QCOMPARE(result, std::optional<int>(42));
        QVERIFY2(longestGap < 100, qPrintable(QString::number(longestGap)));
        // This also covers a loop that never ran: without a single tick the longest gap would stay
        // 0 and pass.
        QVERIFY(dialogShown);
        QVERIFY(!progress() || !progress()->isVisible());
    }

    void cancelDropsTheResultAtOnce()
    {
        // The work goes on after it is dropped and writes the flag later, so it shares ownership
        // of it; a local variable would be gone by then.
        auto stillRunning = std::make_shared<std::atomic<bool>>(true);
        QTimer::singleShot(kProgressDelayMs + 100, this, [this] {
            QVERIFY(progress() && progress()->isVisible());
            QTest::mouseClick(progress()->findChild<QPushButton *>(), Qt::LeftButton);
        });
        QElapsedTimer clock;
        clock.start();
        const std::optional<int> result =
            RunOffThread<int>(m_window, QStringLiteral("Working"), [stillRunning] {
                QThread::msleep(3000);
                *stillRunning = false;
                return 1;
            });
        QVERIFY(!result);
        // The work sleeps 3000 ms, so returning within 1500 ms shows that the call did not wait
        // for it.
        QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(*stillRunning); // dropped, not waited for
    }

    // A readme large enough to be renumbered off the thread comes back renumbered.
    void hugeRenumberRunsOffTheThread()
    {
        const QString body = QStringLiteral("code line that fills the readme up\r\n").repeated(40);
        QString text;
        int steps = 0;
        // Every marker carries number 7, so the last one must become the number of steps counted
        // here.
        while (text.size() < 4'300'000) {
            text += QStringLiteral("#\r\n#---------[ 7. OPEN ]---\r\n#\r\n") + body;
            ++steps;
        }
        m_window->readme()->setText(text);
        bool progressSeen = false;
        QTimer look;
        // Only the dialog's existence is checked, as the work may end before it is due to show.
        connect(&look, &QTimer::timeout, this, [&] { progressSeen = progressSeen || progress(); });
        look.start(5);
        m_window->findChild<QPushButton *>(QStringLiteral("Command2"))->click();
        const QString renumbered = m_window->readme()->text();
        QVERIFY(progressSeen); // the work ran under the progress dialog's loop
        QVERIFY(renumbered.contains(QStringLiteral("[ 1. OPEN ]")));
        QVERIFY(renumbered.contains(QStringLiteral("[ %1. OPEN ]").arg(steps)));
    }

    void theWindowTakesNoInputMeanwhile()
    {
        m_window->readme()->setFocus();
        // The keys are sent 50 ms into work that sleeps 200 ms, so they arrive while input is shut
        // out.
        QTimer::singleShot(50, this, [this] {
            QTest::keyClicks(m_window->readme(), QStringLiteral("lost"));
            QTest::keyClick(m_window->readme(), Qt::Key_N, Qt::ControlModifier);
        });
        RunOffThread(m_window, QStringLiteral("Working"), [] { QThread::msleep(200); });
        QVERIFY(m_window->readme()->text().isEmpty());
        // Input must work again once the call has returned, and none of the earlier keys may turn
        // up late.
        QTest::keyClicks(m_window->readme(), QStringLiteral("kept"));
        QCOMPARE(m_window->readme()->text(), QStringLiteral("kept"));
    }
};

QTEST_MAIN(TestOffThread)
#include "tst_offthread.moc"
