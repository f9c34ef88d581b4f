#include "sourcecheck/filllinenumbers.h"

#include "document/lines.h"
#include "document/stepmarker.h"
#include "document/stepreader.h"

#include <QHash>
#include <QRegularExpression>

namespace quillmark {

namespace {

// The marker line with its reference set to the line number.
QString WithLineReference(const QString &marker, qint32 line, LineReferenceForm form)
{
    const QString number = QString::number(line);
    static const QRegularExpression parenthesised(
        QStringLiteral("(\\(\\s*line\\s*:\\s*)([^)\\]]*?)(\\s*(?:\\)|\\]|$))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression loose(QStringLiteral("(\\bline\\s+)(\\d+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (const QRegularExpression *pattern : {&parenthesised, &loose}) {
        const QRegularExpressionMatch match = pattern->match(marker);
        if (match.hasMatch()) {
            QString out = marker;
            out.replace(match.capturedStart(2), match.capturedLength(2), number);
            return out;
        }
    }
    const qsizetype open = marker.indexOf(u'[');
    qsizetype close = marker.indexOf(u']', open + 1);
    if (open < 0 || close < 0)
        return marker;
    while (close > open + 1 && marker.at(close - 1) == u' ')
        --close;
    QString out = marker;
    out.insert(close, u' ' + FormatLineReference(number, form));
    return out;
}

} // namespace

QString FillLineNumbers(QStringView readme, const PlayResult &result)
{
    QHash<qint32, qint32> lineOfStep; // by the step's first marker line
    for (const StepResult &step : result.steps) {
        const bool located =
            step.outcome == StepOutcome::Ok || step.outcome == StepOutcome::Ambiguous;
        if (step.role == StepRole::Find && located && step.stockLine > 0)
            lineOfStep.insert(step.markerLine, step.stockLine);
    }
    // A new reference is written as the readme's others are.
    const LineReferenceForm form = LineReferenceFormOf(readme);
    QString out;
    out.reserve(readme.size() + 16 * lineOfStep.size());
    qsizetype copied = 0;
    // Every marker line of a step titled in two languages gets the reference.
    qint32 line = 0;
    for (StepLineReader reader(readme); reader.next();) {
        if (reader.opensStep()) {
            const auto it = lineOfStep.constFind(qint32(reader.number()));
            line = it == lineOfStep.constEnd() ? 0 : *it;
        }
        if (line == 0)
            continue;
        out += readme.mid(copied, reader.position() - copied);
        const qsizetype lineStart = out.size();
        out += WithLineReference(reader.line().toString(), line, form);
        KeepPaddedWidth(out, lineStart, reader.line().size());
        // Only the reference changes: a marker whose text the reference's
        // pattern would run into (its "#---------" sign, the text before its
        // "[") is left as it is, so that it stays the same step.
        const QStringView before = reader.line();
        const QStringView after = QStringView(out).mid(lineStart);
        const qsizetype open = before.indexOf(u'[');
        if (!IsStepMarkerLine(after) || (open >= 0 && !after.startsWith(before.left(open + 1)))) {
            out.truncate(lineStart);
            out += before;
        }
        copied = reader.position() + reader.line().size();
    }
    out += readme.mid(copied);
    return out;
}

} // namespace quillmark
