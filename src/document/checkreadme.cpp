/*
 * Checks the form of a readme's step markers, the order and numbering of its steps and its header,
 * and returns the findings in text order. A scanner takes the lines one by one and builds the
 * steps, each with the findings of its own marker; finish() must follow the last line, because a
 * step is completed only when the next one starts or the text ends. A walk over the steps then
 * applies the rules that depend on earlier steps, and stores its state before each step so that a
 * later call can resume midway. Header findings are gathered apart and merged in at the end.
 */
#include "document/checkreadme.h"

#include "document/checkreadmeparts.h"

#include "document/lines.h"
#include "document/lintheader.h"
#include "document/lintmarker.h"
#include "document/stepindex.h"
#include "document/stepmarker.h"
#include "document/stepreader.h"
#include "document/steptypes.h"

#include <algorithm>

namespace quillmark {

namespace {

// The one place where a lint rule's severity is set. Findings look it up here by id, those taken
// over from the header reader included, so an id must be listed before it can be raised.
constexpr LintRule kRules[] = {
    {u"step-number-sequence", Severity::Error,
     u"a step's number is not the previous step's plus one (a gap, a repeat, out of order)"},
    {u"step-number-missing", Severity::Error, u"a marker line with no step number"},
    {u"step-number-not-digits", Severity::Error, u"a step number that is not made of digits"},
    {u"marker-unclosed", Severity::Error, u"no \"]\" after the marker's \"[\""},
    {u"marker-number-separator", Severity::Warning, u"no \". \" after the step number"},
    {u"step-type-unknown", Severity::Warning,
     u"a step type that is none of the nine and no known variant"},
    {u"step-type-variant", Severity::Note,
     u"a known translation or alias of a step type instead of one of the nine"},
    {u"line-reference-form", Severity::Warning,
     u"a line reference not written \"(line:N)\" or \"(line: N)\""},
    {u"step-before-open", Severity::Error,
     u"FIND, REPLACE WITH or an ADD step with no OPEN before it"},
    {u"step-without-find", Severity::Error,
     u"REPLACE WITH or an ADD step with no FIND before it in the same file"},
    {u"step-empty-body", Severity::Warning,
     u"a step with nothing below its marker (a REPLACE WITH excepted)"},
    {u"replace-with-nothing", Severity::Note,
     u"a REPLACE WITH with nothing below its marker: the found code is removed"},
    {u"open-not-listed", Severity::Warning,
     u"an OPEN of a file that the header's Affected files does not list"},
    {u"listed-not-opened", Severity::Warning,
     u"a file listed in Affected files that no step opens or uploads"},
    {u"header-missing", Severity::Warning, u"no header block of \"##\" lines before the steps"},
    {u"header-field-empty", Severity::Warning,
     u"the header's Mod title, Mod version, Works on or Author empty or missing"},
    {u"header-line-long", Severity::Warning,
     u"a header line longer than 78 characters (the credit line excepted)"},
    {u"header-tab", Severity::Warning, u"a header line holding a tab"},
};

// An unknown id stops a debug build at the assertion; in a release build the finding counts as an
// error.
Severity RuleSeverity(QStringView id)
{
    for (const LintRule &rule : kRules) {
        if (rule.id == id)
            return rule.severity;
    }
    Q_ASSERT_X(false, "RuleSeverity", "no such rule");
    return Severity::Error;
}

// Empty, spaces and tabs only, or a lone "#" as Insert writes around a marker.
bool IsFillerLine(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && IsBlank(line[i]))
        ++i;
    // The "#" has to end the line: "#" with a space or text after it is content.
    return i == line.size() || (line.sliced(i) == u"#");
}

// A file name as a readme writes it, for messages: the first word, without
// quotes or a closing comma, and no leading "./" or "/".
QString FileNameAsWritten(QStringView name)
{
    qsizetype begin = 0;
    while (begin < name.size() && IsBlank(name[begin]))
        ++begin;
    qsizetype end = begin;
    while (end < name.size() && !IsBlank(name[end]))
        ++end;
    // For the word "./viewtopic.php", written in quotes and with a comma after it, the comma and
    // the closing quote go first, then the opening quote, then "./", which leaves viewtopic.php.
    // The quotes have to go before the path prefix, or the prefix would not be at the front. A
    // leading "../" is kept.
    QString out = name.sliced(begin, end - begin).toString();
    while (!out.isEmpty() && QStringView(u"\"'`,;:").contains(out.back()))
        out.chop(1);
    while (!out.isEmpty() && QStringView(u"\"'`").contains(out.front()))
        out.remove(0, 1);
    while (out.startsWith(u"./") || out.startsWith(u".\\"))
        out.remove(0, 2);
    while (out.startsWith(u'/') || out.startsWith(u'\\'))
        out.remove(0, 1);
    return out;
}

// The same, made comparable: in lower case, with "/" for "\".
QString NormalisedFileName(QStringView name)
{
    // Names must pass through here before SameFile compares them: "include\Common.php" becomes
    // "include/common.php".
    QString out = FileNameAsWritten(name).toLower();
    out.replace(u'\\', u'/');
    return out;
}

// "viewtopic.php", "include/", "lang/English/common.php"; not a word of prose.
bool LooksLikeFileName(const QString &name)
{
    if (name.contains(u'/'))
        return true;
    // Something must stand before the last dot and a letter or digit right after it, so "e.g." and
    // ".htaccess" fail while "common.php" passes. A version such as "1.2" passes too.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 && dot + 1 < name.size() && name[dot + 1].isLetterOrNumber();
}

// Names also match when one is the end of the other at a folder boundary: "include/common.php" is
// "common.php", but "mycommon.php" is not. Both must be normalised, as the comparison is exact.
bool SameFile(const QString &a, const QString &b)
{
    return a == b || a.endsWith(u'/' + b) || b.endsWith(u'/' + a);
}

// The severity comes from kRules, so a caller gives only the id. The column is an offset into the
// line, counted from 0.
Finding MakeFinding(qint32 line, QStringView rule, const QString &message, qsizetype column = 0)
{
    return {line, RuleSeverity(rule), rule.toString(), message, qint32(column)};
}

// The form of one marker line: its brackets, number, line reference and type.
StepTypeInfo CheckMarker(qint32 line, QStringView text, const MarkerParts &parts, Findings &out)
{
    const auto add = [&](QStringView rule, const QString &message, qsizetype column = 0) {
        out.append(MakeFinding(line, rule, message, column));
    };
    // The parts point into the line: a finding starts where its part does.
    const auto at = [text](QStringView part) {
        // The subtraction is valid only while the part is a view into this same line, so
        // SplitMarker must be given the text passed here. An empty part has no position and gives
        // column 0.
        return part.isEmpty() ? qsizetype(0) : qsizetype(part.data() - text.data());
    };
    // A missing number is reported where the type starts, since there is nothing of its own to
    // point at.
    const qsizetype numberAt = at(parts.numberText.isEmpty() ? parts.type : parts.numberText);
    // Without a bracket there are no parts to judge, so this is the line's single finding.
    if (!parts.hasOpenBracket) {
        add(u"step-number-missing",
            QStringLiteral("this line holds \"#---------\", so it counts as a step, but it "
                           "has no \"[ N. TYPE ]\""));
        return {StepTypeKind::Unknown, StepRole::Note, {}}; // a rule between sections
    }
    // The column lies just behind the last character, where the line ends without its bracket.
    if (!parts.hasCloseBracket)
        add(u"marker-unclosed", QStringLiteral("no \"]\" closes the marker's \"[\""), text.size());
    // The tests form one chain, so a marker gets at most one finding about its number, the most
    // basic fault first.
    if (parts.numberText.isEmpty()) {
        add(u"step-number-missing", QStringLiteral("the marker has no step number"), numberAt);
    } else if (!parts.numberIsDigits) {
        add(u"step-number-not-digits",
            QStringLiteral("the step number \"%1\" is not made of digits").arg(parts.numberText),
            numberAt);
    } else if (!parts.numberFits) {
        // Digits that exceed the number type share the rule of unreadable numbers, and the scanner
        // likewise leaves such a step out of the count.
        add(u"step-number-not-digits",
            QStringLiteral("the step number %1 is too large").arg(parts.numberText), numberAt);
    } else if (!parts.dotSpaceAfterNumber) {
        add(u"marker-number-separator",
            QStringLiteral("no \". \" after the step number %1").arg(parts.numberText),
            numberAt + parts.numberText.size());
    }
    // The reference is optional: none at all is no finding.
    if (!parts.lineReference.isEmpty() && !parts.lineReferenceWellFormed) {
        add(u"line-reference-form",
            QStringLiteral("the line reference \"%1\" is not written \"(line:N)\" or "
                           "\"(line: N)\"")
                .arg(parts.lineReference),
            at(parts.lineReference));
    }

    const StepTypeInfo type = ClassifyStepType(parts.type);
    switch (type.kind) {
    case StepTypeKind::Standard:
        break;
    case StepTypeKind::Variant:
        // An empty standard name means a variant that corresponds to none of the nine, so the
        // message has no replacement to offer.
        add(u"step-type-variant",
            type.standard.isEmpty()
                ? QStringLiteral("\"%1\" is a step type readmes use, but not one of the nine")
                      .arg(parts.type)
                : QStringLiteral("\"%1\" stands for \"%2\", which is one of the nine step "
                                 "types")
                      .arg(parts.type, type.standard),
            at(parts.type));
        break;
    case StepTypeKind::Miswritten:
        // Here the standard name is the proper spelling of what was meant, and the message shows
        // it.
        add(u"step-type-unknown",
            QStringLiteral("the step type \"%1\" is written \"%2\"").arg(parts.type, type.standard),
            at(parts.type));
        break;
    case StepTypeKind::Unknown:
        add(u"step-type-unknown",
            parts.type.isEmpty()
                ? QStringLiteral("the marker names no step type")
                : QStringLiteral("\"%1\" is none of the nine step types and no known "
                                 "variant of one")
                      .arg(parts.type),
            at(parts.type));
        break;
    }
    return type;
}

// Each step should carry the previous numbered step's number plus one. A
// marker without a readable number is reported as such and takes no place in
// the count, so one fault gives one finding.
struct NumberingRule
{
    // Starting at 0 makes 1 the number expected of the first step.
    qint64 previous = 0;
    bool first = true;

    void check(const LintStep &step, Findings &out)
    {
        if (!step.numbered)
            return;
        const qint64 expected = previous + 1;
        if (step.number != expected) {
            QString message;
            // Tested before the comparisons with previous, which is still 0 here: a first step
            // numbered 0 would otherwise be called a repeat.
            if (first)
                message = QStringLiteral("the first step is numbered %1, not 1").arg(step.number);
            else if (step.number == previous)
                message = QStringLiteral("step number %1 is repeated; %2 was expected")
                              .arg(step.number)
                              .arg(expected);
            else if (step.number < previous)
                message = QStringLiteral("step %1 comes after step %2; %3 was expected")
                              .arg(step.number)
                              .arg(previous)
                              .arg(expected);
            else
                message = QStringLiteral("step %1 follows step %2; %3 was expected")
                              .arg(step.number)
                              .arg(previous)
                              .arg(expected);
            out.append(MakeFinding(step.line, u"step-number-sequence", message));
        }
        // The count goes on from the number found, not the one expected, so 1, 2, 4, 5 gives a
        // single finding, at 4.
        previous = step.number;
        first = false;
    }
};

// FIND and the steps that change code need an OPEN before them, and the
// steps that act on found code a FIND in the same file; a step needs a body.
struct OrderRule
{
    bool opened = false;
    // Keeps a run of steps ahead of the first OPEN down to one finding, at the first of them.
    bool reportedBeforeOpen = false;
    bool foundInFile = false;

    void check(const LintStep &step, Findings &out)
    {
        if (step.role == StepRole::Open) {
            opened = true;
            reportedBeforeOpen = false;
            // A FIND holds for its own file only, so each OPEN starts without one.
            foundInFile = false;
        } else if (NeedsOpenFile(step.role)) {
            if (!opened && !reportedBeforeOpen) {
                out.append(MakeFinding(
                    step.line, u"step-before-open",
                    QStringLiteral("\"%1\" comes before any OPEN step: which file does it "
                                   "change?")
                        .arg(step.typeName)));
                reportedBeforeOpen = true;
            }
            // Unlike the missing OPEN, this is reported for each step concerned.
            if (NeedsFind(step.role) && !foundInFile) {
                out.append(MakeFinding(step.line, u"step-without-find",
                                       QStringLiteral("\"%1\" has no FIND before it in this file")
                                           .arg(step.typeName)));
            }
            // Set after the test above, so a step does not count as its own FIND.
            if (LocatesCode(step.role))
                foundInFile = true;
        }
        // An empty REPLACE WITH removes the code found, which is how a
        // readme (and the draft) writes a deletion: worth a note, no fault.
        if (!step.hasBody && step.bracketed && step.role == StepRole::Replace) {
            out.append(MakeFinding(
                step.line, u"replace-with-nothing",
                QStringLiteral("the \"%1\" step replaces the found code with nothing: the "
                               "code is removed")
                    .arg(step.typeName)));
        } else if (!step.hasBody && step.bracketed && step.role != StepRole::Save) {
            // Steps with the Save role may be empty, and a marker line without brackets has been
            // reported already, so neither gets this finding.
            out.append(
                MakeFinding(step.line, u"step-empty-body",
                            step.typeName.isEmpty()
                                ? QStringLiteral("the step has nothing below its marker")
                                : QStringLiteral("the \"%1\" step has nothing below its marker")
                                      .arg(step.typeName)));
        }
    }
};

// Says nothing when the header has no Affected files line (filesLine is negative) or when the OPEN
// gave no name to compare.
void CheckOpenListed(const LintStep &step, const LintHeader &header, Findings &out)
{
    if (header.filesLine < 0 || step.role != StepRole::Open || step.openedFile.isEmpty())
        return;
    const QString &name = step.openedFile;
    const bool isListed =
        std::any_of(header.listed.begin(), header.listed.end(),
                    [&name](const QString &file) { return SameFile(file, name); });
    if (!isListed) {
        out.append(MakeFinding(step.line, u"open-not-listed",
                               QStringLiteral("\"%1\" is opened here, but the header's Affected "
                                              "files does not list it")
                                   .arg(step.openedFileAsWritten)));
    }
}

// Orders by line and then by the enum's order of severities. Columns are not compared, so callers
// use a stable sort to keep findings that tie in the order they were raised.
bool FindingBefore(const Finding &a, const Finding &b)
{
    return a.line != b.line ? a.line < b.line : a.severity < b.severity;
}

} // namespace

// Tells in advance whether feed() would start a new step at this line, without changing the
// scanner. The two must follow the same rule: a marker starts a step unless it continues the last
// one.
bool LintStepScanner::opensStep(QStringView line) const
{
    if (!IsStepMarkerLine(line))
        return false;
    return m_steps.isEmpty() || !m_pairing.wouldContinue(line);
}

void LintStepScanner::feed(qint32 number, QStringView line)
{
    // A translated pair is one step, by the rule that Re-Number and the step
    // list follow, applied here in the same pass.
    if (!IsStepMarkerLine(line)) {
        // The pairing has to hear of the lines between markers as well, even those before the
        // first step, to judge whether a later marker belongs to the one above.
        m_pairing.otherLine(line);
        if (m_steps.isEmpty())
            return;
        LintStep &step = m_steps.last();
        // Only these steps name files in their body, so only their text is kept for
        // ListedNotOpened.
        if (step.role == StepRole::Open || step.role == StepRole::Upload) {
            step.namedBody += kLineBreak;
            step.namedBody += line;
        }
        if (!IsFillerLine(line)) {
            // Kept once, for the first line with content. Other is included because a translated
            // marker may still turn the step into an OPEN; finishStep decides by the final role.
            if (!step.hasBody && (step.role == StepRole::Open || step.role == StepRole::Other))
                m_firstBodyLine = line.toString();
            step.hasBody = true;
        }
        return;
    }

    // The call stands first so that the pairing also sees the readme's very first marker, when
    // there is no step yet.
    const bool translation = m_pairing.continuesStep(line) && !m_steps.isEmpty();

    const MarkerParts parts = SplitMarker(line);
    if (translation) {
        // The same step in a second language: one step, its body below both.
        LintStep &step = m_steps.last();
        const StepTypeInfo type = CheckMarker(number, line, parts, step.markerFindings);
        // The first marker's role stands unless it was Other: an unrecognised type followed by a
        // recognised one takes the role of the second.
        if (step.role == StepRole::Other)
            step.role = type.role;
        step.title += u" / ";
        step.title += StepTitle(line);
        // Text gathered between the two markers is dropped; the step's body starts below the
        // second.
        step.namedBody.clear();
        return;
    }
    // Must come before the new step is appended, as it works on the last step in the list.
    finishStep();
    LintStep step;
    const StepTypeInfo type = CheckMarker(number, line, parts, step.markerFindings);
    step.line = number;
    step.title = StepTitle(line).toString();
    step.bracketed = parts.hasOpenBracket;
    step.role = type.role;
    step.typeName = parts.type.toString();
    // Only a number that can be read and fits takes part in the numbering rule.
    step.numbered = parts.numberIsDigits && parts.numberFits;
    step.number = parts.number;
    step.numberText = parts.numberText.toString();
    m_steps.append(std::move(step));
}

// Completes the last step once its role and body are settled. It has to run once per step: it
// empties m_firstBodyLine, so a second run on an OPEN would blank the file name. With no steps it
// does nothing.
void LintStepScanner::finishStep()
{
    if (m_steps.isEmpty())
        return;
    LintStep &step = m_steps.last();
    if (step.role == StepRole::Open && step.hasBody) {
        step.openedFile = NormalisedFileName(m_firstBodyLine);
        step.openedFileAsWritten = FileNameAsWritten(m_firstBodyLine);
    }
    if (!step.namedBody.isEmpty()) {
        // Brought to the form of the header's normalised names, so that a plain substring search
        // can find them.
        step.namedBody = step.namedBody.toLower();
        step.namedBody.replace(u'\\', u'/');
    }
    m_firstBodyLine.clear();
}

// No marker follows the last step to close it, so this does. No line may be fed afterwards.
void LintStepScanner::finish()
{
    finishStep();
}

// The header is read as Create Headers reads it: by the header reader.
LintHeader CheckLintHeader(QStringView text)
{
    LintHeader result;
    const HeaderLint header = CheckHeader(text);
    // Line, rule, message and column are taken over, while the severity is looked up again in
    // kRules.
    for (const Finding &f : header.findings)
        result.findings.append(MakeFinding(f.line, f.rule, f.message, f.column));
    if (header.filesLine < 0)
        return result;
    result.filesLine = header.filesLine;
    // Names may be parted by spaces, commas or both: "viewtopic.php, include/a.php" and
    // "viewtopic.php,include/a.php" give the same two.
    for (const QString &word : header.files.split(u' ', Qt::SkipEmptyParts)) {
        for (const QString &piece : word.split(u',', Qt::SkipEmptyParts)) {
            const QString name = NormalisedFileName(piece);
            // Words such as "and" are dropped, and so are repeats. Both lists grow together, since
            // ListedNotOpened uses one index for the two.
            if (LooksLikeFileName(name) && !result.listed.contains(name)) {
                result.listed.append(name);
                result.listedAsWritten.append(FileNameAsWritten(piece));
            }
        }
    }
    return result;
}

// Checks the steps again from index from, or from the first when it is 0, and adds to changed, if
// given, the indexes whose findings differ from before. A negative until means going on to the
// last step; otherwise the walk may stop at that index or later. from may be at most the number of
// steps.
void CheckLintSteps(QList<LintStep> &steps, const LintHeader &header,
                    std::vector<qsizetype> *changed, qsizetype from, qsizetype until)
{
    // The walk before `from` is the one stored before the step above it,
    // which is checked again to reach it.
    const qsizetype start = std::clamp<qsizetype>(from - 1, 0, steps.size());
    // With from = 5 the walk takes the state stored before step 4 and checks step 4 again, which
    // gives the state before step 5. At step 0 it starts afresh.
    const LintWalk resumed = start > 0 ? steps[start].walk : LintWalk();
    NumberingRule numbering{resumed.previousNumber, resumed.firstNumber};
    OrderRule order{resumed.opened, resumed.reportedBeforeOpen, resumed.foundInFile};
    Findings fresh;
    for (qsizetype i = start; i < steps.size(); ++i) {
        LintStep &step = steps[i];
        const LintWalk before{numbering.previous, numbering.first, order.opened,
                              order.reportedBeforeOpen, order.foundInFile};
        // From here on the steps and the walk are as they were.
        if (until >= 0 && i >= until && i > start && before == step.walk)
            break;
        step.walk = before;
        // Starts from the marker's findings rather than the previous result, so repeated checks do
        // not pile up.
        fresh = step.markerFindings;
        numbering.check(step, fresh);
        order.check(step, fresh);
        CheckOpenListed(step, header, fresh);
        if (fresh.size() > 1)
            std::stable_sort(fresh.begin(), fresh.end(), FindingBefore);
        if (fresh == step.findings)
            continue;
        step.findings = fresh;
        if (changed)
            changed->push_back(i);
    }
}

// Needs steps that the scanner has finished, as it relies on their normalised names and bodies.
// Its findings all sit on the header's Affected files line.
Findings ListedNotOpened(const QList<LintStep> &steps, const LintHeader &header)
{
    Findings found;
    // Where the files are named: the bodies of OPEN and UPLOAD steps.
    for (qsizetype i = 0; i < header.listed.size(); ++i) {
        const QString &file = header.listed[i];
        // An OPEN matches by its file name, with or without folders. Otherwise the name may stand
        // anywhere in a kept body, which covers UPLOAD steps that list several files.
        const bool named = std::any_of(steps.begin(), steps.end(), [&file](const LintStep &step) {
            return (step.role == StepRole::Open && SameFile(file, step.openedFile)) ||
                   step.namedBody.contains(file);
        });
        if (!named) {
            found.append(MakeFinding(header.filesLine, u"listed-not-opened",
                                     QStringLiteral("\"%1\" is listed in Affected files, but no "
                                                    "step opens or uploads it")
                                         .arg(header.listedAsWritten[i])));
        }
    }
    return found;
}

void SortFindings(Findings &findings)
{
    std::stable_sort(findings.begin(), findings.end(), FindingBefore);
}

Findings JoinFindings(const QList<LintStep> &steps, const Findings &header)
{
    // Each step's findings lie on its own lines, sorted, and the steps are in
    // text order: only the header's need placing among them.
    Findings sortedHeader = header;
    SortFindings(sortedHeader);
    qsizetype count = sortedHeader.size();
    for (const LintStep &step : steps)
        count += step.findings.size();
    Findings all;
    all.reserve(count);
    qsizetype h = 0;
    for (const LintStep &step : steps) {
        for (const Finding &finding : step.findings) {
            while (h < sortedHeader.size() && FindingBefore(sortedHeader[h], finding))
                all.append(sortedHeader[h++]);
            all.append(finding);
        }
    }
    while (h < sortedHeader.size())
        all.append(sortedHeader[h++]);
    return all;
}

// Runs the whole check in the order it needs: scan, header, steps, then the listed files.
// stepLines may be null; otherwise it is emptied and receives the marker line of each step, a
// translated pair giving the first of its two lines.
Findings CheckReadme(QStringView text, QList<qint32> *stepLines)
{
    LintStepScanner scanner;
    for (LineReader reader(text); reader.next();)
        scanner.feed(qint32(reader.number()), reader.line());
    // Without this the last step, if an OPEN, would have no file name for the checks below.
    scanner.finish();
    QList<LintStep> &steps = scanner.steps();
    const LintHeader header = CheckLintHeader(text);
    CheckLintSteps(steps, header);
    if (stepLines) {
        stepLines->clear();
        stepLines->reserve(steps.size());
        for (const LintStep &step : std::as_const(steps))
            stepLines->append(step.line);
    }
    // Findings about listed files belong to a header line, so they are merged along with the
    // header's own.
    return JoinFindings(steps, header.findings + ListedNotOpened(steps, header));
}

// These are the words that fail-on takes in a config file, so the two have to stay the same.
QStringView SeverityName(Severity severity)
{
    switch (severity) {
    case Severity::Error:
        return u"error";
    case Severity::Warning:
        return u"warning";
    case Severity::Note:
        break;
    }
    return u"note";
}

// The span points at the constant table, so it stays valid for the whole run.
std::span<const LintRule> LintRules()
{
    return kRules;
}

} // namespace quillmark
