/*
 * Turns the findings for one text into the protocol's diagnostics array, one object for each
 * finding and in the order given. A line table built once from the text supplies the line lengths
 * the ranges need.
 */
#include "lsp/lspdiagnostics.h"

#include "config/checkrules.h"
#include "lsp/lsptext.h"

#include <QJsonObject>

namespace quillmark {

namespace {

// A note leaves the switch by its break and takes the final return.
int ProtocolSeverity(Severity severity)
{
    switch (severity) {
    case Severity::Error:
        return 1;
    case Severity::Warning:
        return 2;
    case Severity::Note:
        break;
    }
    return 3; // Information
}

} // namespace

QJsonArray DiagnosticsJson(QStringView text, const QList<SourcedFinding> &findings)
{
    const LineTable lines(text);
    QJsonArray out;
    for (const SourcedFinding &sourced : findings) {
        const Finding &f = sourced.finding;
        const qint32 length = lines.lineLength(f.line);
        // A column past the line's end is pulled back to it: column 12 on a line of length 8 gives
        // the empty range 8 to 8.
        const qint32 column = qMin(f.column, length);
        QJsonObject diagnostic{
            {QStringLiteral("range"), RangeJson(f.line, column, f.line, length)},
            {QStringLiteral("severity"), ProtocolSeverity(f.severity)},
            {QStringLiteral("code"), f.rule},
            {QStringLiteral("source"), sourced.source.isEmpty()
                                           ? QStringLiteral("quillmark")
                                           : QStringLiteral("quillmark: ") + sourced.source},
            {QStringLiteral("message"), f.message},
        };
        // A rule that the lookup does not find keeps its code but gets no documentation link.
        if (const CheckRule *rule = FindCheckRule(f.rule))
            diagnostic.insert(QStringLiteral("codeDescription"),
                              QJsonObject{{QStringLiteral("href"), rule->helpUri}});
        out.append(diagnostic);
    }
    return out;
}

} // namespace quillmark
