/*
 * Builds the code actions a language client can offer for a range of a document. CodeActionsJson
 * works through three sources in turn: mends of single marker lines in the range, renumbering of
 * the whole text, and the filled text if the request carries one. Each becomes a JSON action
 * holding its own edits, so nothing is applied here. Actions are passed through Wanted before they
 * join the result, and the client's diagnostics they settle are attached to them.
 */
#include "lsp/lspcodeactions.h"

#include "document/lines.h"
#include "document/renumber.h"
#include "lsp/lsptext.h"
#include "lsp/markermend.h"

namespace quillmark {

namespace {

// An action that settles diagnostics carries them and is marked preferred, which lets a client tie
// it to the problem and choose it for an automatic fix; without any, both keys are left out.
QJsonObject ActionJson(const QString &title, const QString &kind, const QString &uri,
                       const QList<QJsonObject> &edits, const QJsonArray &diagnostics = {})
{
    QJsonArray array;
    for (const QJsonObject &edit : edits)
        array.append(edit);
    QJsonObject action{
        {QStringLiteral("title"), title},
        {QStringLiteral("kind"), kind},
        {QStringLiteral("edit"),
         QJsonObject{{QStringLiteral("changes"), QJsonObject{{uri, array}}}}},
    };
    if (!diagnostics.isEmpty()) {
        action.insert(QStringLiteral("diagnostics"), diagnostics);
        action.insert(QStringLiteral("isPreferred"), true);
    }
    return action;
}

// The client's diagnostics on the line whose code is one of the rules.
QJsonArray DiagnosticsFor(const QJsonArray &diagnostics, qint64 line, const QStringList &rules)
{
    QJsonArray out;
    for (const auto &value : diagnostics) {
        const QJsonObject d = value.toObject();
        // A negative line asks for diagnostics on any line. One that gives no start line gets -1
        // here and so matches no real line.
        const qint64 at = d.value(u"range")[u"start"][u"line"].toInteger(-1);
        if ((line < 0 || at == line) && rules.contains(d.value(u"code").toString()))
            out.append(d);
    }
    return out;
}

// Kinds form a hierarchy split by dots: asking for "source" also allows "source.x", but not
// "sources", and asking for "source.x" does not allow plain "source". An empty list allows
// everything.
bool Wanted(const QStringList &only, const QString &kind)
{
    if (only.isEmpty())
        return true;
    for (const QString &k : only) {
        if (kind == k || kind.startsWith(k + u'.'))
            return true;
    }
    return false;
}

} // namespace

QList<QJsonObject> RenumberEdits(QStringView text)
{
    return ChangedLineEdits(text, RenumberSteps(text));
}

QJsonArray CodeActionsJson(const CodeActionRequest &request)
{
    QJsonArray actions;
    const auto add = [&](const QJsonObject &action) {
        if (Wanted(request.only, action.value(u"kind").toString()))
            actions.append(action);
    };

    // Reading starts at the top of the text to keep the line numbers right; lines before the range
    // are passed over, and both ends of the range are included.
    LineReader lines(request.text);
    while (lines.next() && lines.number() <= request.lastLine) {
        if (lines.number() < request.firstLine)
            continue;
        if (const std::optional<QString> mended = MendedMarker(lines.line())) {
            // Only the title is cut to 60 characters; the edit carries the whole mended line.
            add(ActionJson(QStringLiteral("Mend the marker: %1").arg(TrimSpaces(*mended).left(60)),
                           QStringLiteral("quickfix"), request.uri,
                           {LineEditJson(lines.number(), qint32(lines.line().size()), *mended)},
                           DiagnosticsFor(request.diagnostics, lines.number(),
                                          {QStringLiteral("marker-number-separator"),
                                           QStringLiteral("line-reference-form"),
                                           QStringLiteral("step-type-unknown")})));
        }
    }

    // Steps are numbered across the whole text, so this ignores the range, and the diagnostics are
    // gathered with -1 from any line.
    const QList<QJsonObject> renumber = RenumberEdits(request.text);
    if (!renumber.isEmpty()) {
        const QJsonArray numbering = DiagnosticsFor(
            request.diagnostics, -1,
            {QStringLiteral("step-number-sequence"), QStringLiteral("step-number-missing")});
        add(ActionJson(QStringLiteral("Re-Number"),
                       numbering.isEmpty() ? QStringLiteral("source") : QStringLiteral("quickfix"),
                       request.uri, renumber, numbering));
    }
    if (request.filled) {
        // An action without edits would do nothing when chosen, so none is offered when the filled
        // text equals the present one.
        const QList<QJsonObject> fill = ChangedLineEdits(request.text, *request.filled);
        if (!fill.isEmpty())
            add(ActionJson(QStringLiteral("Fill line numbers"), QStringLiteral("source"),
                           request.uri, fill));
    }
    return actions;
}

} // namespace quillmark
