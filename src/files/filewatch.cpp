#include "files/filewatch.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace quillmark {

namespace {

// Long enough for a program's write, rename and close to be one change.
constexpr int kSettleMs = 50;

} // namespace

FileWatch::FileWatch(QObject *parent)
    : QObject(parent), m_watcher(new QFileSystemWatcher(this)), m_settle(new QTimer(this))
{
    m_settle->setSingleShot(true);
    m_settle->setInterval(kSettleMs);
    connect(m_settle, &QTimer::timeout, this, [this] {
        rewatch();
        emit touched();
    });
    connect(m_watcher, &QFileSystemWatcher::fileChanged, m_settle, qOverload<>(&QTimer::start));
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        // The folder changes with every file in it; only ours counts, and
        // for a file replaced or removed the file's own watch is gone.
        if (!m_watcher->files().contains(m_path) || !QFileInfo::exists(m_path))
            m_settle->start();
    });
}

void FileWatch::watch(const QString &path)
{
    m_path = path;
    rewatch();
}

void FileWatch::rewatch()
{
    if (!m_watcher->files().isEmpty())
        m_watcher->removePaths(m_watcher->files());
    if (!m_watcher->directories().isEmpty())
        m_watcher->removePaths(m_watcher->directories());
    if (m_path.isEmpty())
        return;
    const QFileInfo info(m_path);
    m_watcher->addPath(info.absolutePath());
    if (info.exists())
        m_watcher->addPath(m_path);
}

} // namespace quillmark
