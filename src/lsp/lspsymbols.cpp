/*
 * Builds the outline of a readme from its step index. An OPEN becomes a parent and the steps after
 * it become its children, until a SAVE, the next OPEN or the end of the text closes it; steps
 * outside such a group stand at the top level. One pass does this, holding the open parent and its
 * children aside until they are complete.
 */
#include "lsp/lspsymbols.h"

#include "document/lines.h"
#include "document/lintmarker.h"
#include "document/stepindex.h"
#include "document/steptypes.h"
#include "lsp/lsptext.h"

#include <QJsonObject>

namespace quillmark {

namespace {

// The protocol's SymbolKind for each role.
int SymbolKind(StepRole role)
{
    switch (role) {
    case StepRole::Open:
        return 1; // File
    case StepRole::Upload:
        return 4; // Package
    case StepRole::Run:
        return 12; // Function
    case StepRole::DeleteFile:
    case StepRole::DeleteCode:
        return 21; // Null
    case StepRole::Find:
    case StepRole::FindInLine:
        return 20; // Key
    case StepRole::Replace:
        return 25; // Operator
    case StepRole::AddAfter:
    case StepRole::AddBefore:
    case StepRole::AddAtEnd:
    case StepRole::AddToArray:
        return 24; // Event
    case StepRole::Save:
        return 14; // Constant
    case StepRole::Note:
        return 15; // String
    case StepRole::Other:
        break;
    }
    return 19; // Object
}

// The first line below the marker that is not empty and not "#" alone.
QString FirstBodyLine(const QStringList &lines, qint32 marker, qint32 last)
{
    // Bounded by the step's last line, so an OPEN with an empty body does not take its name from
    // the next step.
    for (qint32 i = marker + 1; i <= last && i < lines.size(); ++i) {
        const QStringView line = TrimBlanks(lines[i]);
        if (!line.isEmpty() && line != u"#")
            return line.toString();
    }
    return {};
}

} // namespace

QJsonArray DocumentSymbolsJson(QStringView text)
{
    const StepIndex steps = BuildStepIndex(text);
    const QStringList lines = SplitLines(text);
    const LineTable table(text);
    QJsonArray top;
    QJsonObject file; // the OPEN whose steps are being gathered
    QJsonArray children;
    // Does nothing when no OPEN is being gathered, so it can be called at each possible end. The
    // children go in only now because a JSON object holds a copy of the array, not a link to it.
    const auto closeFile = [&] {
        if (file.isEmpty())
            return;
        file.insert(QStringLiteral("children"), children);
        top.append(file);
        file = {};
        children = {};
    };
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const StepIndexEntry &step = steps[i];
        // A step ends on the line before the next marker: markers on 5 and 9 give 5 to 8. The qMax
        // keeps the end from falling above the marker, and the last step runs to the end of the
        // text.
        const qint32 last = i + 1 < steps.size() ? qMax(step.line, steps[i + 1].line - 1)
                                                 : qint32(qMax<qsizetype>(lines.size() - 1, 0));
        const QStringView marker =
            step.line < lines.size() ? QStringView(lines[step.line]) : QStringView();
        const StepRole role = ClassifyStepType(SplitMarker(marker).type).role;
        QString name = QStringLiteral("%1. %2").arg(step.number).arg(step.title);
        QString detail;
        // An OPEN is named by the file in its body, and its numbered title moves to the detail.
        // With no body line the title stays as the name.
        if (role == StepRole::Open) {
            const QString opened = FirstBodyLine(lines, step.line, last);
            if (!opened.isEmpty()) {
                detail = name;
                name = opened;
            }
        }
        const QJsonObject symbol{
            {QStringLiteral("name"), name},
            {QStringLiteral("detail"), detail},
            {QStringLiteral("kind"), SymbolKind(role)},
            {QStringLiteral("range"), RangeJson(step.line, 0, last, table.lineLength(last))},
            {QStringLiteral("selectionRange"),
             RangeJson(step.line, 0, step.line, table.lineLength(step.line))},
        };
        if (role == StepRole::Open) {
            // An OPEN with no SAVE before the next one ends here, so groups never nest.
            closeFile();
            file = symbol;
            continue;
        }
        if (file.isEmpty()) {
            top.append(symbol);
            continue;
        }
        children.append(symbol);
        // The file's range reaches to its last step.
        QJsonObject range = file.value(QStringLiteral("range")).toObject();
        range.insert(QStringLiteral("end"),
                     symbol.value(QStringLiteral("range")).toObject().value(QStringLiteral("end")));
        file.insert(QStringLiteral("range"), range);
        // The SAVE has already been added, so it is the group's last child.
        if (role == StepRole::Save)
            closeFile();
    }
    // Adds a group that the text's end left open, which would otherwise be missing from the
    // outline.
    closeFile();
    return top;
}

} // namespace quillmark
