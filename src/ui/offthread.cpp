#include "ui/offthread.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

namespace quillmark {

namespace {

// Keeps the user's input from the window while the work runs: whatever the
// user does there would act on a document that the work's result replaces.
class InputBlocker : public QObject
{
public:
    explicit InputBlocker(QWidget *window) : m_window(window) { qApp->installEventFilter(this); }
    ~InputBlocker() override { qApp->removeEventFilter(this); }
    InputBlocker(const InputBlocker &) = delete;
    InputBlocker &operator=(const InputBlocker &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::Drop:
        case QEvent::Close:
            break;
        default:
            return false;
        }
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || !m_window || widget->window() != m_window)
            return false;
        if (event->type() == QEvent::Close && widget != m_window)
            return false;
        // Taken here, so that no shortcut of the window fires either; closing
        // the window waits for the work (or its Cancel).
        if (event->type() == QEvent::Close)
            event->ignore();
        else
            event->accept();
        return true;
    }

private:
    QPointer<QWidget> m_window;
};

} // namespace

bool RunOffThread(QWidget *parent, const QString &label, std::function<void()> work)
{
    QWidget *window = parent ? parent->window() : nullptr;
    QThread *thread = QThread::create(std::move(work));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);

    QEventLoop loop;
    bool finished = false;
    QObject::connect(thread, &QThread::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QProgressDialog progress(label, QObject::tr("Cancel"), 0, 0, parent);
    progress.setObjectName(QStringLiteral("WorkProgress"));
    progress.setWindowTitle(QStringLiteral("Quillmark"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.hide(); // shown once the work takes a while
    bool cancelled = false;
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, [&] {
        cancelled = true;
        loop.quit();
    });
    QTimer showLater;
    showLater.setSingleShot(true);
    QObject::connect(&showLater, &QTimer::timeout, &progress, [&] { progress.show(); });

    {
        const InputBlocker blocker(window);
        QApplication::setOverrideCursor(Qt::BusyCursor);
        thread->start();
        showLater.start(kProgressDelayMs);
        loop.exec();
        QApplication::restoreOverrideCursor();
    }
    // A cancelled thread runs on by itself and deletes itself when done.
    if (cancelled && !finished)
        QObject::disconnect(thread, &QThread::finished, &loop, nullptr);
    return finished && !cancelled;
}

} // namespace quillmark
