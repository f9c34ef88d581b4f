/*
 * Gives the words a step's marker carries for a draft action, always in the English form. The
 * switch has no default, so compilers that warn about unhandled enum values can point out an
 * action added without its words.
 */
#include "draft/draftstep.h"

namespace quillmark {

QString DraftStepType(DraftAction action)
{
    switch (action) {
    case DraftAction::Upload:
        return QStringLiteral("UPLOAD");
    case DraftAction::Run:
        return QStringLiteral("RUN");
    case DraftAction::Delete:
        return QStringLiteral("DELETE");
    case DraftAction::Open:
        return QStringLiteral("OPEN");
    case DraftAction::Find:
        return QStringLiteral("FIND");
    case DraftAction::Replace:
        return QStringLiteral("REPLACE WITH");
    case DraftAction::AddAfter:
        return QStringLiteral("AFTER, ADD");
    case DraftAction::AddBefore:
        return QStringLiteral("BEFORE, ADD");
    case DraftAction::AddAtEnd:
        return QStringLiteral("AT THE END OF FILE ADD");
    case DraftAction::Save:
        return QStringLiteral("SAVE/UPLOAD");
    }
    // Reached only by a value outside the cases above, which yields an empty type.
    return {};
}

} // namespace quillmark
