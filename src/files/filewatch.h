#pragma once

#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QTimer;

namespace quillmark {

// Tells, soon after it happens, that something may have happened to a file:
// written, replaced (as editors replace a file when they save), removed.
// Watches the file and its folder; a burst of changes comes as one signal.
// Whether the file really differs is for the caller to find out.
class FileWatch : public QObject
{
    Q_OBJECT

public:
    explicit FileWatch(QObject *parent = nullptr);

    // Watches this file from now on (an empty path: none). Called again after
    // every save, for a file that is replaced is a new file to watch.
    void watch(const QString &path);

signals:
    void touched();

private:
    void rewatch();

    QFileSystemWatcher *m_watcher;
    QTimer *m_settle;
    QString m_path;
};

} // namespace quillmark
