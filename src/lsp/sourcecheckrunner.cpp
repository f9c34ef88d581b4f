/*
 * Plays a readme on several forum folders in pool threads and reports through finished. start
 * stores the run's generation in an atomic shared with the job; the job compares it before each
 * folder and again at delivery, so a newer start or a cancel silences it. The folder trees are
 * cached for the jobs under the same mutex that guards the generations.
 */
#include "lsp/sourcecheckrunner.h"

#include "package/packagecheck.h"

#include <QDir>
#include <QMutexLocker>

namespace quillmark {

SourceCheckRunner::SourceCheckRunner(QObject *parent)
    : SourceCheckRunner(
          [](QStringView readme, const SourceTree &tree, const ModPackage &package) {
              return package.isEmpty() ? PlayReadme(readme, tree)
                                       : PlayWithPackage(readme, tree, package);
          },
          parent)
{
}

SourceCheckRunner::SourceCheckRunner(Play play, QObject *parent)
    : QObject(parent), m_play(std::move(play))
{
    // Two runs at once; further ones wait in the pool's queue.
    m_pool.setMaxThreadCount(2);
}

SourceCheckRunner::~SourceCheckRunner()
{
    // The jobs use this object's members, so they must end before those are destroyed.
    stopAll();
}

void SourceCheckRunner::start(const QString &uri, qint64 generation, const DocumentText &text,
                              const QStringList &folders, const ModPackage &package)
{
    // The job keeps its own pointer to the atomic, so it can compare generations without the lock
    // or another look in the hash.
    std::shared_ptr<std::atomic<qint64>> latest;
    {
        QMutexLocker lock(&m_mutex);
        auto &slot = m_latest[uri];
        if (!slot)
            slot = std::make_shared<std::atomic<qint64>>(0);
        slot->store(generation);
        latest = slot;
    }
    m_pool.start([this, uri, generation, text, folders, package, latest] {
        QList<ForumPlay> plays;
        for (const QString &folder : folders) {
            // If generation 5 starts while 4 runs, the atomic holds 5 and run 4 returns here
            // before its next folder. A play under way is not interrupted.
            if (latest->load() != generation || m_stopping)
                return; // stale: a newer text is on its way
            ForumPlay play;
            play.folder = folder;
            play.folderPath = QDir(folder).absolutePath();
            const Tree forum = tree(folder);
            play.ok = forum.ok;
            play.error = forum.error;
            play.package = package;
            if (forum.ok)
                play.result = m_play(text, forum.files, package);
            plays.append(play);
        }
        if (latest->load() != generation || m_stopping)
            return;
        // Queued, so that finished is emitted on this object's thread. The generation is compared
        // once more there, since a newer start may have come while the call waited.
        QMetaObject::invokeMethod(
            this,
            [this, uri, generation, plays, latest] {
                if (latest->load() == generation)
                    emit finished(uri, generation, plays);
            },
            Qt::QueuedConnection);
    });
}

void SourceCheckRunner::cancel(const QString &uri)
{
    QMutexLocker lock(&m_mutex);
    // -1 equals no generation counted from zero up.
    if (const auto found = m_latest.constFind(uri); found != m_latest.constEnd())
        found.value()->store(-1);
}

void SourceCheckRunner::stopAll()
{
    // The flag must be set before the wait, so that running jobs leave at their next check, and
    // reset after it, so that the runner can be used again.
    m_stopping = true;
    m_pool.clear();
    m_pool.waitForDone();
    m_stopping = false;
}

void SourceCheckRunner::forgetTrees()
{
    QMutexLocker lock(&m_mutex);
    m_trees.clear();
}

SourceCheckRunner::Tree SourceCheckRunner::tree(const QString &folder)
{
    {
        QMutexLocker lock(&m_mutex);
        if (const auto found = m_trees.constFind(folder); found != m_trees.constEnd())
            return found.value();
    }
    // Read outside the lock: a large forum takes a while, and another
    // document's run may read it at the same time; either copy will do.
    const SourceTreeReadResult read = ReadSourceTree(folder);
    Tree out{read.ok, read.error, read.tree};
    QMutexLocker lock(&m_mutex);
    // A failed read is kept too, so the folder is not tried again until forgetTrees().
    m_trees.insert(folder, out);
    return out;
}

} // namespace quillmark
