#pragma once

#include "document/lines.h"
#include "package/modpackage.h"
#include "sourcecheck/player.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>

namespace quillmark {

// One forum's play of a readme.
struct ForumPlay
{
    QString folder;
    QString folderPath; // absolute, for the files' URIs
    bool ok = false;    // false when the folder could not be read
    QString error;
    ModPackage package; // the mod's files the play uploaded; empty: none
    PlayResult result;
};

// Runs the source check off the thread that reads the client, one run per
// document at a time: a run started for a document makes its earlier runs
// stale, and a stale run is not started, or stops at the next forum, and
// never reports. Forum folders are read once and kept until forgetTrees().
class SourceCheckRunner : public QObject
{
    Q_OBJECT

public:
    // How a readme is played on a tree, with its package's files uploaded
    // when it has one; a test may slow it down.
    using Play = std::function<PlayResult(QStringView readme, const SourceTree &tree,
                                          const ModPackage &package)>;

    explicit SourceCheckRunner(QObject *parent = nullptr);
    explicit SourceCheckRunner(Play play, QObject *parent = nullptr);
    ~SourceCheckRunner() override;

    // Starts a run; the generation comes back with its result.
    void start(const QString &uri, qint64 generation, const DocumentText &text,
               const QStringList &folders, const ModPackage &package = {});
    // Makes the document's runs stale.
    void cancel(const QString &uri);
    // Waits for the running checks (each stops at its next forum once stale).
    void stopAll();
    // Reads the forum folders again at their next use (their files may have changed).
    void forgetTrees();

signals:
    void finished(const QString &uri, qint64 generation, const QList<ForumPlay> &plays);

private:
    struct Tree
    {
        bool ok = false;
        QString error;
        SourceTree files;
    };
    Tree tree(const QString &folder);

    Play m_play;
    QThreadPool m_pool;
    QMutex m_mutex; // guards m_trees and m_latest
    QHash<QString, Tree> m_trees;
    QHash<QString, std::shared_ptr<std::atomic<qint64>>> m_latest;
    std::atomic<bool> m_stopping = false;
};

} // namespace quillmark
