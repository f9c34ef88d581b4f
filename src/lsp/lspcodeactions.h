#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace quillmark {

// Re-Number as edits of the marker lines it changes; empty when the steps
// are numbered 1, 2, 3 ... already.
QList<QJsonObject> RenumberEdits(QStringView text);

struct CodeActionRequest
{
    QString uri;
    QStringView text;
    qint64 firstLine = 0; // the range asked about
    qint64 lastLine = 0;
    QJsonArray diagnostics; // the client's, from the request's context
    QStringList only;       // the kinds asked for; empty: any
    // The text with Fill line numbers applied, when a forum's play of this
    // very text is at hand.
    std::optional<QString> filled;
};

// Re-Number, Fill line numbers, and the mend of each marker in the range
// whose form the lint faults and can be put right.
QJsonArray CodeActionsJson(const CodeActionRequest &request);

} // namespace quillmark
