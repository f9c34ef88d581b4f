/*
 * Takes decoded message bodies, tracks the open documents and sends back replies and notifications
 * through one signal. Each edit raises the document's generation, marks it dirty and restarts its
 * timer; the timer starts a source check tagged with that generation, and a result is taken only
 * while the tag still matches. Hovers and definitions that arrive before the matching result wait
 * in a list, and are answered when it comes or refused when the text changes or closes.
 * Diagnostics are published from a queued flush, so several changes handled in one go cost one
 * publish per document.
 */
#include "lsp/lspserver.h"

#include "document/checkreadme.h"
#include "lsp/lspcodeactions.h"
#include "lsp/lspnavigation.h"
#include "lsp/lspsymbols.h"
#include "lsp/lsptext.h"
#include "package/packagecheck.h"
#include "sourcecheck/filllinenumbers.h"
#include "sourcecheck/sourcefindings.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace quillmark {

namespace {

// JSON-RPC's and the protocol's error codes.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kServerNotInitialized = -32002;
// Sent for a waiting hover or definition that the client cancels.
constexpr int kRequestCancelled = -32800;
// Sent for a waiting hover or definition whose document was edited or closed, as its line number
// belonged to the old text.
constexpr int kContentModified = -32801;

// What is offered here must agree with the methods handleRequest knows and the notifications
// handleNotification takes. Change kind 2 means that the client sends edited ranges, which
// change() applies one after another.
QJsonObject Capabilities()
{
    return {
        {QStringLiteral("positionEncoding"), QStringLiteral("utf-16")},
        {QStringLiteral("textDocumentSync"),
         QJsonObject{
             {QStringLiteral("openClose"), true},
             {QStringLiteral("change"), 2}, // incremental
             {QStringLiteral("save"), QJsonObject{{QStringLiteral("includeText"), false}}}}},
        {QStringLiteral("documentSymbolProvider"), true},
        {QStringLiteral("codeActionProvider"),
         QJsonObject{{QStringLiteral("codeActionKinds"),
                      QJsonArray{QStringLiteral("quickfix"), QStringLiteral("source")}}}},
        {QStringLiteral("hoverProvider"), true},
        {QStringLiteral("definitionProvider"), true},
        {QStringLiteral("documentFormattingProvider"), true},
    };
}

qint64 LineOf(const QJsonObject &params)
{
    return params.value(u"position")[u"line"].toInteger();
}

} // namespace

LspServer::LspServer(QObject *parent) : LspServer(std::make_unique<SourceCheckRunner>(), parent) {}

LspServer::LspServer(std::unique_ptr<SourceCheckRunner> runner, QObject *parent)
    : QObject(parent), m_runner(std::move(runner))
{
    connect(m_runner.get(), &SourceCheckRunner::finished, this, &LspServer::sourceCheckFinished);
}

// Runs while the runner and the documents still exist, as members are destroyed only after this
// body.
LspServer::~LspServer()
{
    stop();
}

void LspServer::stop()
{
    for (const auto &document : std::as_const(m_documents))
        m_runner->cancel(document->uri);
    m_runner->stopAll();
}

// A message with an "id" is a request and must get a reply; one without is a notification and gets
// none. The test is for the key, so an id of null still counts as a request. A body that does not
// parse has no known id, which is why its error goes out with null.
void LspServer::handleMessage(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !json.isObject()) {
        replyError(QJsonValue::Null, kParseError,
                   error.error != QJsonParseError::NoError ? error.errorString()
                                                           : QStringLiteral("not an object"));
        return;
    }
    const QJsonObject message = json.object();
    const QString method = message.value(u"method").toString();
    const QJsonObject params = message.value(u"params").toObject();
    if (method.isEmpty())
        return; // a response to a request of ours: none are sent that need one
    if (message.contains(u"id"))
        handleRequest(message.value(u"id"), method, params);
    else
        handleNotification(method, params);
}

// The order of the checks decides the error a client sees: "initialize" is taken first, then
// everything before it is refused, then everything after "shutdown", then unknown methods. Only
// after these is the document looked up, so an unknown method is an error even for a file that is
// not open.
void LspServer::handleRequest(const QJsonValue &id, const QString &method,
                              const QJsonObject &params)
{
    if (method == u"initialize") {
        m_initialized = true;
        reply(id, QJsonObject{{QStringLiteral("capabilities"), Capabilities()},
                              {QStringLiteral("serverInfo"),
                               QJsonObject{{QStringLiteral("name"), QStringLiteral("quillmark")},
                                           {QStringLiteral("version"),
                                            QStringLiteral(QUILLMARK_VERSION)}}}});
        return;
    }
    if (!m_initialized) {
        replyError(id, kServerNotInitialized, QStringLiteral("initialize first"));
        return;
    }
    if (m_shutdown) {
        replyError(id, kInvalidRequest, QStringLiteral("the server is shutting down"));
        return;
    }
    // Only the source checks end here; the process stays until "exit", whose status depends on the
    // flag set here.
    if (method == u"shutdown") {
        m_shutdown = true;
        stop();
        reply(id, QJsonValue::Null);
        return;
    }
    const bool known = method == u"textDocument/documentSymbol" ||
                       method == u"textDocument/codeAction" ||
                       method == u"textDocument/formatting" || method == u"textDocument/hover" ||
                       method == u"textDocument/definition";
    if (!known) {
        replyError(id, kMethodNotFound, QStringLiteral("no method %1").arg(method));
        return;
    }
    Document *doc = document(params);
    if (!doc) {
        reply(id, QJsonValue::Null); // not open: nothing to say about it
        return;
    }
    if (method == u"textDocument/documentSymbol") {
        reply(id, DocumentSymbolsJson(doc->text));
    } else if (method == u"textDocument/formatting") {
        QJsonArray edits;
        for (const QJsonObject &edit : RenumberEdits(doc->text))
            edits.append(edit);
        reply(id, edits);
    } else if (method == u"textDocument/codeAction") {
        CodeActionRequest request;
        request.uri = doc->uri;
        request.text = doc->text;
        request.firstLine = params.value(u"range")[u"start"][u"line"].toInteger();
        request.lastLine = params.value(u"range")[u"end"][u"line"].toInteger();
        const QJsonObject context = params.value(u"context").toObject();
        request.diagnostics = context.value(u"diagnostics").toArray();
        for (const auto &kind : context.value(u"only").toArray())
            request.only << kind.toString();
        // Line numbers are filled in only from a play of exactly this text, since an older play's
        // steps may stand on other lines. With several forums the first one's play is used, and if
        // that one failed nothing is filled in.
        if (doc->playedGeneration == doc->generation && !doc->plays.isEmpty() &&
            doc->plays.first().ok)
            request.filled = FillLineNumbers(doc->text, doc->plays.first().result);
        reply(id, CodeActionsJson(request));
    } else {
        // Three cases: no forum folders means no play will come, so null at once; a play of the
        // present generation answers at once; otherwise the request waits for sourceCheckFinished.
        const qint64 line = LineOf(params);
        if (doc->settings.sources.isEmpty())
            reply(id, QJsonValue::Null);
        else if (doc->playedGeneration == doc->generation)
            reply(id, navigation(*doc, method, line));
        else
            m_pending.append({id, method, doc->uri, line}); // answered when the play is in
    }
}

// "exit" and cancelling are handled ahead of the state check, so a client can leave before
// "initialize" or after "shutdown".
void LspServer::handleNotification(const QString &method, const QJsonObject &params)
{
    if (method == u"exit") {
        stop();
        emit exitRequested(m_shutdown ? 0 : 1);
        return;
    }
    if (method == u"$/cancelRequest") {
        const QJsonValue id = params.value(u"id");
        // Only waiting requests can be cancelled. An id not in the list gets no second reply, as
        // other requests were answered when they arrived.
        for (qsizetype i = 0; i < m_pending.size(); ++i) {
            if (m_pending[i].id == id) {
                m_pending.removeAt(i);
                replyError(id, kRequestCancelled, QStringLiteral("cancelled"));
                break;
            }
        }
        return;
    }
    // Dropped without a word, because a notification has no id to send an error to.
    if (!m_initialized || m_shutdown)
        return;
    if (method == u"textDocument/didOpen")
        open(params);
    else if (method == u"textDocument/didChange")
        change(params);
    else if (method == u"textDocument/didClose")
        close(params);
    else if (method == u"textDocument/didSave") {
        // The config file may have changed beside the readme, and the forum's
        // and the package's files.
        if (Document *doc = document(params)) {
            // The caches are dropped before the settings are read and the check is scheduled, so
            // that both work from the files as saved. The generation stays as it is, since the
            // text did not change: hovers are still answered from the play at hand until the new
            // one arrives.
            m_runner->forgetTrees();
            m_packages.forget();
            readSettings(*doc);
            markDirty(doc->uri);
            scheduleSourceCheck(*doc, 0);
        }
    }
}

void LspServer::reply(const QJsonValue &id, const QJsonValue &result)
{
    const QJsonObject message{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                              {QStringLiteral("id"), id},
                              {QStringLiteral("result"), result}};
    emit send(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

void LspServer::replyError(const QJsonValue &id, int code, const QString &text)
{
    const QJsonObject message{
        {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
        {QStringLiteral("id"), id},
        {QStringLiteral("error"),
         QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), text}}}};
    emit send(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

void LspServer::notify(const QString &method, const QJsonObject &params)
{
    const QJsonObject message{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                              {QStringLiteral("method"), method},
                              {QStringLiteral("params"), params}};
    emit send(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

// The pointer belongs to m_documents and ends when the document is closed or opened again, so it
// must not be kept across messages.
LspServer::Document *LspServer::document(const QJsonObject &params)
{
    const QString uri = params.value(u"textDocument")[u"uri"].toString();
    const auto found = m_documents.constFind(uri);
    return found == m_documents.constEnd() ? nullptr : found.value().get();
}

// Opening a URI that is already open replaces its document. The settings must be read before the
// check is scheduled, which looks at their sources.
void LspServer::open(const QJsonObject &params)
{
    const QJsonObject item = params.value(u"textDocument").toObject();
    auto doc = std::make_shared<Document>();
    doc->uri = item.value(u"uri").toString();
    doc->path = LocalPathOfUri(doc->uri);
    doc->version = item.value(u"version").toInteger();
    doc->text = NormalisedLineEnds(item.value(u"text").toString());
    readSettings(*doc);
    // The new document starts again at generation 0, so a run of the old one at 0 would pass the
    // generation test; cancelling it by URI keeps it out.
    if (const auto old = m_documents.constFind(doc->uri); old != m_documents.constEnd())
        m_runner->cancel(doc->uri);
    m_documents.insert(doc->uri, doc);
    markDirty(doc->uri);
    scheduleSourceCheck(*doc, 0);
}

void LspServer::change(const QJsonObject &params)
{
    Document *doc = document(params);
    if (!doc)
        return;
    // The order matters: each change's range counts in the text that the one before it left.
    for (const auto &change : params.value(u"contentChanges").toArray())
        ApplyContentChange(doc->text, change.toObject());
    doc->version = params.value(u"textDocument")[u"version"].toInteger(doc->version);
    // Raised before anything else is told of the edit, so that a play still under way no longer
    // matches. The waiting requests are then refused, not moved to the new text.
    ++doc->generation;
    answerPending(doc->uri, true);
    markDirty(doc->uri);
    scheduleSourceCheck(*doc, m_sourceDelay);
}

void LspServer::close(const QJsonObject &params)
{
    Document *doc = document(params);
    if (!doc)
        return;
    // A copy, because removing the document below frees the one that doc points to.
    const QString uri = doc->uri;
    m_runner->cancel(uri);
    answerPending(uri, true);
    m_documents.remove(uri);
    m_dirty.remove(uri);
    // The client keeps showing the last list it was sent, so an empty one clears it.
    notify(QStringLiteral("textDocument/publishDiagnostics"),
           {{QStringLiteral("uri"), uri}, {QStringLiteral("diagnostics"), QJsonArray()}});
}

void LspServer::readSettings(Document &document)
{
    // Starting from the defaults means that settings dropped from the config file do not linger.
    // They also stay in force when the URI names no local file or the config cannot be read.
    document.settings = {};
    if (document.path.isEmpty())
        return;
    const ConfigFile config = ConfigForReadme(document.path);
    if (!config.ok) {
        notify(QStringLiteral("window/showMessage"),
               {{QStringLiteral("type"), 1}, {QStringLiteral("message"), config.error}});
        return;
    }
    document.settings = ApplyConfig(document.settings, config.settings);
}

void LspServer::scheduleSourceCheck(Document &document, int delay)
{
    if (document.settings.sources.isEmpty()) {
        document.plays.clear();
        document.sourceFindings.clear();
        // Generations count up from 0, so -1 matches none of them.
        document.playedGeneration = -1;
        return;
    }
    // One timer serves the document for its whole life, and starting it again restarts the wait.
    // With a delay of 300 ms, edits at 0, 200 and 400 ms lead to one run at 700 ms.
    if (!document.sourceTimer) {
        document.sourceTimer = std::make_unique<QTimer>();
        document.sourceTimer->setSingleShot(true);
        const QString uri = document.uri;
        // The URI is captured instead of the document, which is looked up afresh when the timer
        // fires. Text, generation and package are thus read at that moment, not when the timer was
        // set.
        connect(document.sourceTimer.get(), &QTimer::timeout, this, [this, uri] {
            if (Document *doc = m_documents.value(uri).get()) {
                const ModPackage *package = packageOf(*doc);
                m_runner->start(uri, doc->generation, doc->text, doc->settings.sources,
                                package ? *package : ModPackage());
            }
        });
    }
    // The run under way, if any, is stale from now on.
    m_runner->cancel(document.uri);
    document.sourceTimer->start(delay);
}

void LspServer::sourceCheckFinished(const QString &uri, qint64 generation,
                                    const QList<ForumPlay> &plays)
{
    Document *doc = m_documents.value(uri).get();
    // A run begun at generation 4 is dropped when the text is at 5 by now, or when the document
    // was closed.
    if (!doc || doc->generation != generation)
        return;
    doc->plays = plays;
    doc->playedGeneration = generation;
    doc->sourceFindings.clear();
    for (const ForumPlay &play : plays) {
        if (!play.ok) {
            // One forum's failure is shown as a message and the other forums' findings are still
            // gathered.
            notify(QStringLiteral("window/showMessage"),
                   {{QStringLiteral("type"), 1}, {QStringLiteral("message"), play.error}});
            continue;
        }
        // As `check` has them: with the package, what the play says of an
        // UPLOAD step the package's findings say at the name.
        const Findings findings =
            play.package.isEmpty()
                ? SourceFindings(doc->text, play.result)
                : SourceFindingsWithPackage(doc->text, play.package, play.result);
        for (const Finding &finding : findings)
            doc->sourceFindings.append({finding, play.folder});
    }
    markDirty(uri);
    // Must come after the plays are stored, since the answers are made from them.
    answerPending(uri, false);
}

// Answers each waiting request for the document, with an error when the text was modified and from
// the latest plays otherwise. The index moves on only past requests of other documents, because
// removing one brings the next into its place. The entry is copied first, as it is still needed
// once removed from the list.
void LspServer::answerPending(const QString &uri, bool modified)
{
    for (qsizetype i = 0; i < m_pending.size();) {
        const Pending pending = m_pending[i];
        if (pending.uri != uri) {
            ++i;
            continue;
        }
        m_pending.removeAt(i);
        const Document *doc = m_documents.value(uri).get();
        if (modified || !doc)
            replyError(pending.id, kContentModified, QStringLiteral("the text changed"));
        else
            reply(pending.id, navigation(*doc, pending.method, pending.line));
    }
}

QJsonValue LspServer::navigation(const Document &document, const QString &method, qint64 line) const
{
    return method == u"textDocument/hover" ? HoverJson(document.plays, line)
                                           : DefinitionJson(document.plays, line);
}

// The zero timer fires when control is back in the event loop. The flag keeps it to one queued
// flush however many documents are marked before then.
void LspServer::markDirty(const QString &uri)
{
    m_dirty.insert(uri);
    if (!m_flushQueued) {
        m_flushQueued = true;
        QTimer::singleShot(0, this, &LspServer::flushDiagnostics);
    }
}

void LspServer::flushDiagnostics()
{
    // The flag and the set are reset before publishing, so a document marked meanwhile queues a
    // flush of its own and is not lost.
    m_flushQueued = false;
    const QSet<QString> dirty = std::exchange(m_dirty, {});
    for (const QString &uri : dirty) {
        // A URI whose document is gone by now is passed over.
        if (const Document *doc = m_documents.value(uri).get())
            publish(*doc);
    }
}

// Lint and package findings are made anew from the present text, while the source findings are
// those of the latest play and may be from before the last edit. The settings filter is applied
// here, so sourceFindings holds unfiltered ones.
void LspServer::publish(const Document &document)
{
    QList<SourcedFinding> findings;
    for (const Finding &finding : CheckReadme(document.text)) {
        if (IsReported(document.settings, finding.rule))
            findings.append({finding, {}});
    }
    if (const ModPackage *package = packageOf(document)) {
        for (const Finding &finding : PackageFindings(document.text, *package, SourceTree())) {
            if (IsReported(document.settings, finding.rule))
                findings.append({finding, {}});
        }
    }
    for (const SourcedFinding &finding : document.sourceFindings) {
        if (IsReported(document.settings, finding.finding.rule))
            findings.append(finding);
    }
    // Stable, so that findings on the same line stay in the order lint, package, source check.
    std::stable_sort(findings.begin(), findings.end(),
                     [](const SourcedFinding &a, const SourcedFinding &b) {
                         return a.finding.line < b.finding.line;
                     });
    notify(QStringLiteral("textDocument/publishDiagnostics"),
           {{QStringLiteral("uri"), document.uri},
            {QStringLiteral("version"), document.version},
            {QStringLiteral("diagnostics"), DiagnosticsJson(document.text, findings)}});
}

// The result points into the cache, so callers use it at once and do not store it. The folder is
// worked out from the text each time, so an edit can change which package applies.
const ModPackage *LspServer::packageOf(const Document &document)
{
    const QString folder = ReadmePackageFolder(document.path, document.text);
    if (folder.isEmpty())
        return nullptr;
    bool fresh = false;
    const PackageCache::Entry &entry = m_packages.package(folder, &fresh);
    if (!entry.ok) {
        // The flag limits the message to a fresh listing; without it each publish would show the
        // error again.
        if (fresh)
            notify(QStringLiteral("window/showMessage"),
                   {{QStringLiteral("type"), 1}, {QStringLiteral("message"), entry.error}});
        return nullptr;
    }
    return &entry.package;
}

} // namespace quillmark
