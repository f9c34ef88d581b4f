/*
 * Answers hover and go to definition from the plays of a readme, one play per forum folder. Both
 * answers find the step that holds the asked line, skip steps that locate no code, and gather one
 * entry per forum, or give null when nothing was gathered. Hover words the outcome, failures
 * included, while definition gives places only for code that was found and that stands in the
 * stock file.
 */
#include "lsp/lspnavigation.h"

#include "lsp/lsptext.h"

#include <QJsonArray>
#include <QJsonObject>

namespace quillmark {

namespace {

// Hover and definition both ask this, so they agree on which steps have a place to show.
bool Locates(const StepResult &step)
{
    return LocatesCode(step.role) || step.role == StepRole::DeleteCode;
}

// The words continue "found" in the hover's sentence, so each must read on from it.
QString MatchName(const StepResult &step)
{
    QString how;
    switch (step.level) {
    case MatchLevel::Exact:
        how = QStringLiteral("exactly");
        break;
    case MatchLevel::EndsIgnored:
        how = QStringLiteral("with spaces at the ends ignored");
        break;
    case MatchLevel::SpaceRunsIgnored:
        how = QStringLiteral("with runs of white space ignored");
        break;
    case MatchLevel::RemarksIgnored:
        how = QStringLiteral("with remarks and PHP tags ignored");
        break;
    case MatchLevel::LineBreaksAsSpaces:
        how = QStringLiteral("wrapped over other lines");
        break;
    }
    if (step.fragment)
        how += QStringLiteral(", as part of a line");
    return how;
}

QString Lines(qint32 first, qint32 last)
{
    return last > first ? QStringLiteral("lines %1–%2").arg(first).arg(last)
                        : QStringLiteral("line %1").arg(first);
}

// Where the code stands: in the stock file, as a "(line: N)" counts, and
// where the earlier steps' edits moved it when they did.
QString Place(const StepResult &step)
{
    // Without a stock line only the position in the edited text can be told.
    if (step.stockLine < 1)
        return QStringLiteral("%1 as the earlier steps left it (in lines they added)")
            .arg(Lines(step.line, step.lastLine));
    QString place = Lines(step.stockLine, step.stockLastLine);
    if (step.line != step.stockLine)
        place +=
            QStringLiteral(" (%1 after the earlier steps)").arg(Lines(step.line, step.lastLine));
    return place;
}

} // namespace

const StepResult *PlayedStepAt(const PlayResult &result, qint64 line)
{
    const StepResult *at = nullptr;
    for (const StepResult &step : result.steps) {
        if (step.markerLine > line)
            break;
        at = &step;
    }
    return at;
}

QJsonValue HoverJson(const QList<ForumPlay> &plays, qint64 line)
{
    QStringList paragraphs;
    for (const ForumPlay &play : plays) {
        // A failed play is reported before any step is looked up, so its error shows on whatever
        // line is hovered.
        if (!play.ok) {
            paragraphs << QStringLiteral("**%1**: %2").arg(play.folder, play.error);
            continue;
        }
        const StepResult *step = PlayedStepAt(play.result, line);
        if (!step || !Locates(*step))
            continue;
        QString text = QStringLiteral("**%1**: ").arg(play.folder);
        switch (step->outcome) {
        case StepOutcome::Ok:
        case StepOutcome::Ambiguous:
            text += QStringLiteral("`%1`, %2, found %3")
                        .arg(step->file, Place(*step), MatchName(*step));
            if (step->places > 1)
                text += QStringLiteral(" (at %1 places; the first is used)").arg(step->places);
            if (step->outOfOrder)
                text += QStringLiteral(" (only before the previous match)");
            break;
        // The remaining outcomes have no place to name, so the step's own message is used, or the
        // outcome's name when that is empty.
        default:
            text += step->message.isEmpty() ? OutcomeName(step->outcome).toString() : step->message;
            break;
        }
        paragraphs << text;
    }
    if (paragraphs.isEmpty())
        return QJsonValue::Null;
    return QJsonObject{{QStringLiteral("contents"),
                        QJsonObject{{QStringLiteral("kind"), QStringLiteral("markdown")},
                                    {QStringLiteral("value"), paragraphs.join(u"\n\n")}}}};
}

QJsonValue DefinitionJson(const QList<ForumPlay> &plays, qint64 line)
{
    QJsonArray locations;
    for (const ForumPlay &play : plays) {
        if (!play.ok)
            continue;
        const StepResult *step = PlayedStepAt(play.result, line);
        // The file on disk holds the stock lines; code an earlier step added is not there.
        if (!step || !Locates(*step) || step->file.isEmpty() || step->stockLine < 1 ||
            (step->outcome != StepOutcome::Ok && step->outcome != StepOutcome::Ambiguous))
            continue;
        locations.append(QJsonObject{
            {QStringLiteral("uri"), UriOfLocalPath(play.folderPath + u'/' + step->file)},
            {QStringLiteral("range"),
             RangeJson(step->stockLine - 1, 0, qMax(step->stockLastLine, step->stockLine) - 1, 0)},
        });
    }
    if (locations.isEmpty())
        return QJsonValue::Null;
    return locations;
}

} // namespace quillmark
