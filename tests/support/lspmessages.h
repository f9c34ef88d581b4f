#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// What a language server client sends, for the tests that talk to the server
// in process or on pipes.
namespace quillmark::test::lsp {

// The message as compact JSON with "jsonrpc": "2.0", not yet framed.
QByteArray Message(const QJsonObject &object);

QJsonObject Request(int id, const QString &method, const QJsonObject &params = {});
QJsonObject Notification(const QString &method, const QJsonObject &params = {});

// textDocument/didOpen of the text at the uri, as version 1.
QJsonObject DidOpen(const QString &uri, const QString &text);

// textDocument/didChange of the document at the uri: the changes that make
// the version.
QJsonObject DidChange(const QString &uri, int version, const QJsonArray &changes);

} // namespace quillmark::test::lsp
