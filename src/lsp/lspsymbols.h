#pragma once

#include <QJsonArray>
#include <QStringView>

namespace quillmark {

// The steps as the protocol's DocumentSymbol tree: each OPEN is a file,
// named by the file it opens, holding the steps that change that file (up to
// the next OPEN, its SAVE included); the other steps stand at the top. A
// step reaches from its marker to the line before the next one.
QJsonArray DocumentSymbolsJson(QStringView text);

} // namespace quillmark
