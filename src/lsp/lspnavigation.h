#pragma once

#include "lsp/sourcecheckrunner.h"

#include <QJsonValue>
#include <QList>

namespace quillmark {

// The played step the readme's line belongs to (from its marker to the line
// before the next), or nullptr.
const StepResult *PlayedStepAt(const PlayResult &result, qint64 line);

// Hover on a FIND: where its code stands in each forum (the file, the lines,
// how it matched) or why it was not found; null on any other step.
QJsonValue HoverJson(const QList<ForumPlay> &plays, qint64 line);

// Go to definition on a FIND: the forum file at the located lines, as the
// file on disk has them, one location per forum; null on any other step.
QJsonValue DefinitionJson(const QList<ForumPlay> &plays, qint64 line);

} // namespace quillmark
