/*
 * Turns a readme into a list of steps by joining the marker index with the text between markers.
 * ParseReadmeSteps walks the index, has ClassifyStepMarker read an action from the marker's title,
 * and trims the lines below it into a body. TitleWords first reduces the title to plain upper-case
 * words, so the keyword tests need one spelling per phrase. Those tests run from specific to
 * general, and the first match decides. A second pass then compares neighbouring steps to spot
 * doubled titles.
 */
#include "sourcecheck/readmesteps.h"

#include "document/stepindex.h"

#include <QRegularExpression>

namespace quillmark {

namespace {

// The marker's title reduced to upper-case words: the text inside the
// brackets, without the step number, parentheses, a "line N" reference,
// accents and punctuation.
QString TitleWords(QStringView markerLine)
{
    QStringView title = markerLine;
    const qsizetype open = title.indexOf(u'[');
    if (open >= 0)
        title = title.mid(open + 1);
    const qsizetype close = title.lastIndexOf(u']');
    if (close >= 0)
        title = title.left(close);

    // Form D splits an accented letter into its base letter and a combining mark. With the marks
    // dropped, "Après" becomes "APRES"; otherwise nonLetters would break the word at the accent.
    QString words = title.toString().normalized(QString::NormalizationForm_D);
    words.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
    words = words.toUpper();
    // An unclosed parenthesis takes the rest of the title with it.
    static const QRegularExpression parenthesised(QStringLiteral("\\([^)]*(\\)|$)"));
    // The closing \b keeps BIS and TER from being cut out of a longer word: "8 BIS FIND" becomes
    // "FIND", but "TERMINER" stays whole.
    static const QRegularExpression leadingNumber(
        QStringLiteral("^\\s*(\\d+(\\.\\d+)*\\.?)?\\s*(BIS|TER)?\\b"));
    static const QRegularExpression lineReference(QStringLiteral("\\bLINE\\s*:?\\s*\\d+"));
    static const QRegularExpression nonLetters(QStringLiteral("[^A-Z]+"));
    words.remove(parenthesised);
    words.remove(leadingNumber);
    // Must run before nonLetters, which removes the digits this pattern needs. "REMOVE LINE: 12"
    // becomes "REMOVE", which the classifier compares as a whole title.
    words.remove(lineReference);
    words.replace(nonLetters, QStringLiteral(" "));
    return words.trimmed();
}

bool StartsWithAny(const QString &words, std::initializer_list<const char16_t *> prefixes)
{
    for (const char16_t *prefix : prefixes) {
        const QStringView p(prefix);
        // A prefix has to end at a word boundary: "TO" accepts "TO" and "TO THIS" but not "TOTAL".
        if (words.startsWith(p) && (words.size() == p.size() || words.at(p.size()) == u' '))
            return true;
    }
    return false;
}

bool IsCompanionLine(QStringView line)
{
    return line.trimmed() == u"#";
}

bool IsBlank(QStringView line)
{
    return line.trimmed().isEmpty();
}

} // namespace

StepAction ClassifyStepMarker(QStringView markerLine)
{
    const QString w = TitleWords(markerLine);
    if (w.isEmpty())
        return StepAction::NoFileChange; // a bare "#-----" rule between sections
    if (w.contains(u"IN THIS LINE") || w.contains(u"DANS LA LIGNE"))
        return StepAction::FindInLine;
    // Tested before the plain FIND prefix, which would also accept "FIND AND DELETE". REMOVE
    // counts only as the whole title; "REMOVE THE OLD FILES" ends as Unknown.
    if (w.contains(u"FIND AND DELETE") || w.contains(u"TROUVER ET SUPPRIMER") || w == u"REMOVE")
        return StepAction::FindAndDelete;
    if (w.contains(u"END OF FILE") || w.contains(u"AJOUTER EN BAS") || w.contains(u"A LA FIN"))
        return StepAction::AddAtEnd;
    if (StartsWithAny(w, {u"AFTER", u"APRES", u"ADD AFTER", u"AJOUTER APRES"}))
        return StepAction::AddAfter;
    if (StartsWithAny(w, {u"BEFORE", u"AVANT", u"ADD BEFORE", u"AJOUTER AVANT"}))
        return StepAction::AddBefore;
    if (StartsWithAny(w, {u"REPLACE", u"REMPLACER", u"TO"}))
        return StepAction::Replace;
    if (StartsWithAny(w, {u"FIND", u"TROUVER", u"DANS LA FONCTION", u"CHANGE"}))
        return StepAction::Find;
    // An OPEN title that mentions FTP falls through to the OPEN in the next list and changes no
    // file.
    if (StartsWithAny(w, {u"OPEN", u"OUVRIR"}) && !w.contains(u"FTP"))
        return StepAction::Open;
    if (StartsWithAny(w, {u"UPLOAD", u"RUN", u"DELETE", u"SAVE", u"NOTE", u"NOTES", u"TELECHARGER",
                          u"ENVOYER", u"ENREGISTRER", u"EXECUTER", u"LANCER", u"SUPPRIMER",
                          u"DO THIS", u"GO TO", u"HAVE FUN", u"UPDATE", u"ATTENTION", u"OPEN"}))
        return StepAction::NoFileChange;
    return StepAction::Unknown;
}

QList<ReadmeStep> ParseReadmeSteps(QStringView readme)
{
    const QStringList lines = SplitLines(readme);
    const StepIndex index = BuildMarkerIndex(readme);
    QList<ReadmeStep> steps;
    steps.reserve(index.size());
    for (qsizetype i = 0; i < index.size(); ++i) {
        const StepIndexEntry &entry = index.at(i);
        ReadmeStep step;
        step.number = entry.number;
        step.markerLine = entry.line;
        step.title = entry.title;
        step.action = ClassifyStepMarker(lines.at(entry.line));

        qsizetype first = entry.line + 1;
        // Exclusive end: the next marker's line, or the end of the readme for the last step.
        qsizetype end = i + 1 < index.size() ? index.at(i + 1).line : lines.size();
        if (first < end && IsCompanionLine(lines.at(first)))
            ++first;
        while (first < end && IsBlank(lines.at(first)))
            ++first;
        while (end > first && IsBlank(lines.at(end - 1)))
            --end;
        if (end > first && IsCompanionLine(lines.at(end - 1)))
            --end;
        while (end > first && IsBlank(lines.at(end - 1)))
            --end;
        step.body = lines.mid(first, end - first);
        step.bodyLine = qint32(first);
        steps.append(step);
    }
    // Runs after the main loop because it needs the next step's action. With three equal markers
    // stacked, the first two are flagged and the third carries the body.
    for (qsizetype i = 0; i + 1 < steps.size(); ++i) {
        ReadmeStep &step = steps[i];
        const ReadmeStep &next = steps.at(i + 1);
        step.sameAsNext = step.body.isEmpty() && next.markerLine == step.markerLine + 1 &&
                          next.action == step.action && step.action != StepAction::NoFileChange;
    }
    return steps;
}

} // namespace quillmark
