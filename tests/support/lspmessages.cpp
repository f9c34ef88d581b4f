/*
 * Builds the JSON objects a client sends and turns them into bytes. Request and Notification make
 * the envelope, DidOpen and DidChange fill in a Notification's parameters, and Message adds the
 * protocol version just before it serializes.
 */
#include "support/lspmessages.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace quillmark::test::lsp {

QByteArray Message(const QJsonObject &object)
{
    // The argument is const, so the member goes into a copy; insert replaces a "jsonrpc" that is
    // already there.
    QJsonObject message = object;
    message.insert(u"jsonrpc"_s, u"2.0"_s);
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}

QJsonObject Request(int id, const QString &method, const QJsonObject &params)
{
    return {{u"id"_s, id}, {u"method"_s, method}, {u"params"_s, params}};
}

QJsonObject Notification(const QString &method, const QJsonObject &params)
{
    // Without an id, JSON-RPC takes the message as a notification, which gets no response.
    return {{u"method"_s, method}, {u"params"_s, params}};
}

QJsonObject DidOpen(const QString &uri, const QString &text)
{
    return Notification(u"textDocument/didOpen"_s,
                        {{u"textDocument"_s, QJsonObject{{u"uri"_s, uri},
                                                         {u"languageId"_s, u"text"_s},
                                                         {u"version"_s, 1},
                                                         {u"text"_s, text}}}});
}

QJsonObject DidChange(const QString &uri, int version, const QJsonArray &changes)
{
    return Notification(u"textDocument/didChange"_s,
                        {{u"textDocument"_s, QJsonObject{{u"uri"_s, uri}, {u"version"_s, version}}},
                         {u"contentChanges"_s, changes}});
}

} // namespace quillmark::test::lsp
