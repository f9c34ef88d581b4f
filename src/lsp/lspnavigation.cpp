#include "lsp/lspnavigation.h"

#include "lsp/lsptext.h"

#include <QJsonArray>
#include <QJsonObject>

namespace quillmark {

namespace {

bool Locates(const StepResult &step)
{
    return step.action == StepAction::Find || step.action == StepAction::FindInLine ||
           step.action == StepAction::FindAndDelete;
}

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
    }
    if (step.fragment)
        how += QStringLiteral(", as part of a line");
    return how;
}

QString Lines(const StepResult &step)
{
    return step.lastLine > step.line
               ? QStringLiteral("lines %1–%2").arg(step.line).arg(step.lastLine)
               : QStringLiteral("line %1").arg(step.line);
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
                        .arg(step->file, Lines(*step), MatchName(*step));
            if (step->places > 1)
                text += QStringLiteral(" (at %1 places; the first is used)").arg(step->places);
            if (step->outOfOrder)
                text += QStringLiteral(" (only before the previous match)");
            break;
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
        if (!step || !Locates(*step) || step->file.isEmpty() || step->line < 1 ||
            (step->outcome != StepOutcome::Ok && step->outcome != StepOutcome::Ambiguous))
            continue;
        locations.append(QJsonObject{
            {QStringLiteral("uri"), UriOfLocalPath(play.folderPath + u'/' + step->file)},
            {QStringLiteral("range"),
             RangeJson(step->line - 1, 0, qMax(step->lastLine, step->line) - 1, 0)},
        });
    }
    if (locations.isEmpty())
        return QJsonValue::Null;
    return locations;
}

} // namespace quillmark
