/*
 * Builds the list of steps from a readme's text in three passes that depend on each other. The
 * first walks the marker lines and opens a step or joins a translated line to the step above, the
 * second cuts each body out of the lines between markers, and the third settles what DELETE means.
 * The last pass needs the finished bodies and the document order, so it cannot run earlier. Titles
 * and bodies are copied out as strings.
 */
#include "document/readmesteps.h"

#include "document/lines.h"
#include "document/stepindex.h"
#include "document/stepreader.h"

namespace quillmark {

namespace {

bool IsCompanionLine(QStringView line)
{
    return TrimBlanks(line) == u"#";
}

bool IsBlankLine(QStringView line)
{
    return TrimBlanks(line).isEmpty();
}

// "$", ";" and "(" are not in the set, which is what rules out most code.
bool IsNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || QStringView(u"._-/\\[]").contains(c);
}

// "install_mod.php", "include/", "lang/[language]/forum.php", maybe with a
// remark after it in parentheses; not a line of code ("// New PMS", "$a;").
bool IsFileNameLine(QStringView line)
{
    const QStringView trimmed = TrimBlanks(line);
    qsizetype end = 0;
    bool letter = false;
    while (end < trimmed.size() && !IsBlank(trimmed[end])) {
        if (!IsNameCharacter(trimmed[end]))
            return false;
        letter = letter || trimmed[end].isLetter();
        ++end;
    }
    // The first word must hold a letter and look like a path. "//" has a slash but no letter, so
    // "// New PMS" fails; "v1.2" fails because a digit follows its last full stop.
    const QStringView name = trimmed.first(end);
    const qsizetype dot = name.lastIndexOf(u'.');
    const bool looksLikePath =
        name.contains(u'/') || (dot > 0 && dot + 1 < name.size() && name[dot + 1].isLetter());
    const QStringView rest = TrimBlanks(trimmed.sliced(end));
    return letter && looksLikePath && (rest.isEmpty() || rest.startsWith(u'('));
}

// True for an empty body as well, so SettleRoles tests for that itself.
bool IsFileNameList(const QStringList &body)
{
    for (const QString &line : body) {
        if (!IsBlankLine(line) && !IsFileNameLine(line))
            return false;
    }
    return true;
}

// Settles the roles that depend on the steps before: whether a file is open.
void SettleRoles(QList<ReadmeStep> &steps)
{
    bool fileOpen = false;
    for (ReadmeStep &step : steps) {
        switch (step.role) {
        case StepRole::Open:
            fileOpen = true;
            break;
        case StepRole::DeleteFile:
            // A delete of code leaves the file open, and any other delete closes it. After OPEN, a
            // DELETE of "$a;" becomes DeleteCode; a DELETE of "old.php" stays DeleteFile, and so
            // does a later DELETE of code until the next OPEN.
            if (fileOpen && !step.body.isEmpty() && !IsFileNameList(step.body))
                step.role = StepRole::DeleteCode;
            else
                fileOpen = false;
            break;
        case StepRole::Save:
        case StepRole::Upload:
        case StepRole::Run:
            fileOpen = false;
            break;
        default:
            break;
        }
    }
}

} // namespace

QList<ReadmeStep> ParseReadmeSteps(QStringView text)
{
    QList<ReadmeStep> steps;
    // Indexed by the same 0-based line numbers that StepLineReader reports.
    QList<QStringView> lines;
    for (LineReader reader(text); reader.next();)
        lines.append(reader.line());

    // Each step's marker lines and type, then the bodies between them.
    QList<qint32> lastMarker; // of each step
    for (StepLineReader reader(text); reader.next();) {
        const qint32 line = qint32(reader.number());
        const MarkerType &type = reader.type();
        const QStringView title = StepTitle(reader.line());
        if (!reader.opensStep() && !steps.isEmpty()) {
            ReadmeStep &step = steps.last();
            step.markerLines.append(line);
            step.title += u" / ";
            step.title += title;
            // The first type the vocabulary knows wins: "4. FOO" over "4. OUVRIR" becomes an Open
            // step of type "OUVRIR", and a third line would not change it.
            if (step.typeInfo.role == StepRole::Other && type.info.role != StepRole::Other) {
                step.type = type.name.toString();
                step.typeInfo = type.info;
                step.role = type.info.role;
            }
            lastMarker.last() = line;
            continue;
        }
        ReadmeStep step;
        step.number = qint32(steps.size() + 1);
        step.markerLine = line;
        step.markerLines = {line};
        step.title = title.toString();
        step.type = type.name.toString();
        step.typeInfo = type.info;
        step.role = type.info.role;
        steps.append(step);
        lastMarker.append(line);
    }

    for (qsizetype i = 0; i < steps.size(); ++i) {
        ReadmeStep &step = steps[i];
        qsizetype first = lastMarker.at(i) + 1;
        qsizetype end = i + 1 < steps.size() ? steps.at(i + 1).markerLine : lines.size();
        if (first < end && IsCompanionLine(lines.at(first)))
            ++first;
        while (first < end && IsBlankLine(lines.at(first)))
            ++first;
        // Blank lines are dropped on both sides of the closing "#", since they can stand below it
        // as well as above it.
        while (end > first && IsBlankLine(lines.at(end - 1)))
            --end;
        if (end > first && IsCompanionLine(lines.at(end - 1)))
            --end;
        while (end > first && IsBlankLine(lines.at(end - 1)))
            --end;
        step.body.reserve(end - first);
        for (qsizetype l = first; l < end; ++l)
            step.body.append(lines.at(l).toString());
        step.bodyLine = qint32(first);
    }
    SettleRoles(steps);
    return steps;
}

} // namespace quillmark
