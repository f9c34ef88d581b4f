/*
 * Reports the result of playing a readme as lint findings. SourceFindings maps the version check
 * and the step outcomes to a severity and a rule name, and CheckReadmeAgainstSource merges them
 * with the findings of the text lint. Steps that went well or do not apply add nothing, except a
 * match found out of order.
 */
#include "sourcecheck/sourcefindings.h"

#include "document/lines.h"

#include <QRegularExpression>

#include <algorithm>

namespace quillmark {

qint32 WorksOnLine(QStringView readme)
{
    static const QRegularExpression label(QStringLiteral("^##\\s*(works on|pour (punbb|fluxbb))"),
                                          QRegularExpression::CaseInsensitiveOption);
    // The first matching line wins, so a later line with the same label is ignored.
    for (LineReader reader(readme); reader.next();)
        if (label.match(reader.line().toString()).hasMatch())
            return qint32(reader.number());
    return 0;
}

Findings SourceFindings(QStringView readme, const PlayResult &result)
{
    Findings findings;
    if (result.version.mismatch)
        findings.append(
            {WorksOnLine(readme), Severity::Warning, QStringLiteral("source-version"),
             QStringLiteral("the forum folder is version %1, which \"Works on\" does not name")
                 .arg(result.version.declared)});
    for (const StepResult &step : result.steps) {
        // In the lint's voice: "FILE: message", starting in lower case.
        QString message = step.message;
        if (!message.isEmpty())
            message[0] = message.at(0).toLower();
        // The path is put in front after the lower-casing, so it keeps its own case. A message
        // that already names the file is left alone, so the path is not given twice.
        if (!step.file.isEmpty() && !message.contains(step.file))
            message = step.file + QStringLiteral(": ") + message;
        auto add = [&](Severity severity, const char *rule) {
            findings.append({step.markerLine, severity, QString::fromLatin1(rule), message});
        };
        switch (step.outcome) {
        case StepOutcome::NotFound:
            add(Severity::Error, "source-not-found");
            break;
        // The role separates an OPEN that failed from an edit or search that could not be applied.
        case StepOutcome::Failed:
            add(Severity::Error,
                step.role == StepRole::Open ? "source-missing-file" : "source-cannot-apply");
            break;
        case StepOutcome::Skipped:
            add(Severity::Note, "source-skipped");
            break;
        case StepOutcome::Ambiguous:
            add(Severity::Warning, "source-ambiguous");
            break;
        // Order is checked for Ok steps only; an ambiguous step that is also out of order gives
        // just the ambiguity warning.
        case StepOutcome::Ok:
            if (step.outOfOrder)
                add(Severity::Warning, "source-out-of-order");
            break;
        case StepOutcome::NotApplicable:
            break;
        }
    }
    return findings;
}

Findings CheckReadmeAgainstSource(QStringView readme, const SourceTree &tree)
{
    Findings findings = CheckReadme(readme);
    findings += SourceFindings(readme, PlayReadme(readme, tree));
    // The sort must be stable: the lint's findings were put in first, and that is what keeps them
    // ahead of the play's on the same line.
    std::stable_sort(findings.begin(), findings.end(),
                     [](const Finding &a, const Finding &b) { return a.line < b.line; });
    return findings;
}

} // namespace quillmark
