#pragma once

#include "config/checkconfig.h"
#include "document/lines.h"
#include "lsp/lspdiagnostics.h"
#include "lsp/packagecache.h"
#include "lsp/sourcecheckrunner.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <memory>

namespace quillmark {

// The language server: JSON-RPC messages in, messages out, one thread. The
// lint runs on each change (the text core is linear and fast), and so does
// the package's check when the readme's folder is its mod's package (the
// rule `check` follows without --package); the source check, when a
// .quillmark.toml names forum folders, runs on the runner's threads a moment
// after the last change, with the package's files uploaded, and its findings
// join the diagnostics when it is done.
class LspServer : public QObject
{
    Q_OBJECT

public:
    explicit LspServer(QObject *parent = nullptr);
    // With the runner the source check uses (a test may slow it down).
    explicit LspServer(std::unique_ptr<SourceCheckRunner> runner, QObject *parent = nullptr);
    ~LspServer() override;

    // One message's body, as the framing gave it.
    void handleMessage(const QByteArray &body);

    // Publishes the diagnostics of every document changed since the last
    // time; called by itself once the messages at hand are handled.
    void flushDiagnostics();

    // How long after the last change the source check starts.
    void setSourceCheckDelay(int milliseconds) { m_sourceDelay = milliseconds; }

    // Stops the source checks (for the end of the connection).
    void stop();

signals:
    // A message to send, unframed.
    void send(const QByteArray &json);
    // "exit" arrived: the status to end with (0 after "shutdown", 1 otherwise).
    void exitRequested(int status);

private:
    struct Document
    {
        QString uri;
        QString path; // the local file, when the URI names one
        qint64 version = 0;
        DocumentText text;
        qint64 generation = 0; // counts the changes, for the source check
        CheckSettings settings;
        QList<ForumPlay> plays; // the latest play, of playedGeneration
        qint64 playedGeneration = -1;
        QList<SourcedFinding> sourceFindings; // of the latest play
        std::unique_ptr<QTimer> sourceTimer;
    };
    // A hover or definition that waits for the source check of its text.
    struct Pending
    {
        QJsonValue id;
        QString method;
        QString uri;
        qint64 line = 0;
    };

    void handleRequest(const QJsonValue &id, const QString &method, const QJsonObject &params);
    void handleNotification(const QString &method, const QJsonObject &params);
    void reply(const QJsonValue &id, const QJsonValue &result);
    void replyError(const QJsonValue &id, int code, const QString &message);
    void notify(const QString &method, const QJsonObject &params);

    void open(const QJsonObject &params);
    void change(const QJsonObject &params);
    void close(const QJsonObject &params);
    void readSettings(Document &document);
    void scheduleSourceCheck(Document &document, int delay);
    void sourceCheckFinished(const QString &uri, qint64 generation, const QList<ForumPlay> &plays);
    void answerPending(const QString &uri, bool modified);
    void markDirty(const QString &uri);
    void publish(const Document &document);
    // The readme's package as its text now has it, or null (none, or it
    // cannot be read: said once, when it is listed).
    const ModPackage *packageOf(const Document &document);
    QJsonValue navigation(const Document &document, const QString &method, qint64 line) const;

    Document *document(const QJsonObject &params);

    std::unique_ptr<SourceCheckRunner> m_runner;
    PackageCache m_packages;
    QHash<QString, std::shared_ptr<Document>> m_documents;
    QList<Pending> m_pending;
    QSet<QString> m_dirty;
    bool m_flushQueued = false;
    bool m_initialized = false;
    bool m_shutdown = false;
    int m_sourceDelay = 300;
};

} // namespace quillmark
