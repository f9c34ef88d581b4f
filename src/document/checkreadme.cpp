#include "document/checkreadme.h"

#include "document/lines.h"
#include "document/lintheader.h"
#include "document/lintmarker.h"
#include "document/lintsteptypes.h"
#include "document/stepmarker.h"
#include "document/stepreader.h"

#include <algorithm>

namespace quillmark {

namespace {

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
    return i == line.size() || (line.sliced(i) == u"#");
}

// As StepLineReader decides: only lines of "#" alone (or empty) may stand
// between the two markers of a pair, and only numbered markers pair up.
bool IsHashesOnly(QStringView line)
{
    for (const QChar c : line) {
        if (c != u'#')
            return false;
    }
    return true;
}

bool HoldsNumber(QStringView numberText)
{
    const QStringView trimmed = TrimSpaces(numberText);
    return !trimmed.isEmpty() && trimmed.front() >= u'0' && trimmed.front() <= u'9';
}

// A file name as readmes write it, made comparable: the first word, without
// quotes or a closing comma, in lower case, with "/" for "\" and no leading "./" or "/".
QString NormalisedFileName(QStringView name)
{
    qsizetype begin = 0;
    while (begin < name.size() && IsBlank(name[begin]))
        ++begin;
    qsizetype end = begin;
    while (end < name.size() && !IsBlank(name[end]))
        ++end;
    QString out = name.sliced(begin, end - begin).toString().toLower();
    out.replace(u'\\', u'/');
    while (!out.isEmpty() && QStringView(u"\"'`,;:").contains(out.back()))
        out.chop(1);
    while (!out.isEmpty() && QStringView(u"\"'`").contains(out.front()))
        out.remove(0, 1);
    while (out.startsWith(u"./"))
        out.remove(0, 2);
    while (out.startsWith(u'/'))
        out.remove(0, 1);
    return out;
}

// "viewtopic.php", "include/", "lang/English/common.php"; not a word of prose.
bool LooksLikeFileName(const QString &name)
{
    if (name.contains(u'/'))
        return true;
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 && dot + 1 < name.size() && name[dot + 1].isLetterOrNumber();
}

bool SameFile(const QString &a, const QString &b)
{
    return a == b || a.endsWith(u'/' + b) || b.endsWith(u'/' + a);
}

struct Step
{
    qint32 line = 0;
    bool bracketed = false; // false for a line of hyphens that only counts as a marker
    StepRole role = StepRole::Other;
    QStringView typeName;
    bool numbered = false;
    qint32 number = 0;
    bool hasBody = false;
    QStringView firstBodyLine;
    qsizetype bodyStart = 0; // offsets of the body in the text
    qsizetype bodyEnd = 0;
};

class Checker
{
public:
    explicit Checker(QStringView text) : m_text(text) {}

    Findings run()
    {
        scanSteps();
        checkNumbering();
        checkOrder();
        checkHeader();
        std::stable_sort(m_findings.begin(), m_findings.end(),
                         [](const Finding &a, const Finding &b) {
                             return a.line != b.line ? a.line < b.line : a.severity < b.severity;
                         });
        return m_findings;
    }

    QList<qint32> stepLines() const
    {
        QList<qint32> lines;
        lines.reserve(m_steps.size());
        for (const Step &step : m_steps)
            lines.append(step.line);
        return lines;
    }

private:
    void add(qint32 line, QStringView rule, const QString &message, qsizetype column = 0)
    {
        m_findings.append({line, RuleSeverity(rule), rule.toString(), message, qint32(column)});
    }

    void scanSteps()
    {
        // A translated pair is one step, by the rule of StepLineReader (that
        // Re-Number and the step list follow), applied here in the same pass.
        QStringView pairableNumber; // of the marker line above, while it can pair
        for (LineReader reader(m_text); reader.next();) {
            const QStringView line = reader.line();
            const qint32 number = qint32(reader.number());
            if (!IsStepMarkerLine(line)) {
                if (!IsHashesOnly(line))
                    pairableNumber = {};
                if (m_steps.isEmpty())
                    continue;
                Step &step = m_steps.last();
                step.bodyEnd = reader.position() + line.size();
                if (!IsFillerLine(line)) {
                    if (!step.hasBody)
                        step.firstBodyLine = line;
                    step.hasBody = true;
                }
                continue;
            }

            const QStringView numberText = StepNumberText(line);
            const bool numbered = HoldsNumber(numberText);
            const bool translation =
                numbered && !pairableNumber.isNull() && numberText == pairableNumber;
            pairableNumber = numbered ? numberText : QStringView();

            const MarkerParts parts = SplitMarker(line);
            const StepTypeInfo type = checkMarker(number, line, parts);
            const qsizetype bodyStart = reader.position() + line.size();
            if (translation && !m_steps.isEmpty()) {
                // The same step in a second language: one step, its body below both.
                Step &step = m_steps.last();
                if (step.role == StepRole::Other)
                    step.role = type.role;
                step.bodyStart = step.bodyEnd = bodyStart;
                continue;
            }
            Step step;
            step.line = number;
            step.bracketed = parts.hasOpenBracket;
            step.role = type.role;
            step.typeName = parts.type;
            step.numbered = parts.numberIsDigits && parts.numberFits;
            step.number = parts.number;
            step.bodyStart = step.bodyEnd = bodyStart;
            m_steps.append(step);
        }
    }

    StepTypeInfo checkMarker(qint32 line, QStringView text, const MarkerParts &parts)
    {
        // The parts point into the line: a finding starts where its part does.
        const auto at = [text](QStringView part) {
            return part.isEmpty() ? qsizetype(0) : qsizetype(part.data() - text.data());
        };
        const qsizetype numberAt = at(parts.numberText.isEmpty() ? parts.type : parts.numberText);
        if (!parts.hasOpenBracket) {
            add(line, u"step-number-missing",
                QStringLiteral("this line holds \"#---------\", so it counts as a step, but it "
                               "has no \"[ N. TYPE ]\""));
            return {};
        }
        if (!parts.hasCloseBracket)
            add(line, u"marker-unclosed", QStringLiteral("no \"]\" closes the marker's \"[\""),
                text.size());
        if (parts.numberText.isEmpty()) {
            add(line, u"step-number-missing", QStringLiteral("the marker has no step number"),
                numberAt);
        } else if (!parts.numberIsDigits) {
            add(line, u"step-number-not-digits",
                QStringLiteral("the step number \"%1\" is not made of digits")
                    .arg(parts.numberText),
                numberAt);
        } else if (!parts.numberFits) {
            add(line, u"step-number-not-digits",
                QStringLiteral("the step number %1 is too large").arg(parts.numberText), numberAt);
        } else if (!parts.dotSpaceAfterNumber) {
            add(line, u"marker-number-separator",
                QStringLiteral("no \". \" after the step number %1").arg(parts.numberText),
                numberAt + parts.numberText.size());
        }
        if (!parts.lineReference.isEmpty() && !parts.lineReferenceWellFormed) {
            add(line, u"line-reference-form",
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
            add(line, u"step-type-variant",
                type.standard.isEmpty()
                    ? QStringLiteral("\"%1\" is a step type readmes use, but not one of the nine")
                          .arg(parts.type)
                    : QStringLiteral("\"%1\" stands for \"%2\", which is one of the nine step "
                                     "types")
                          .arg(parts.type, type.standard),
                at(parts.type));
            break;
        case StepTypeKind::Miscased:
            add(line, u"step-type-unknown",
                QStringLiteral("the step type \"%1\" is written \"%2\"")
                    .arg(parts.type, type.standard),
                at(parts.type));
            break;
        case StepTypeKind::Unknown:
            add(line, u"step-type-unknown",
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

    // Each step should carry the previous numbered step's number plus one.
    void checkNumbering()
    {
        qint64 previous = 0;
        bool first = true;
        for (const Step &step : std::as_const(m_steps)) {
            // A marker without a readable number is reported as such and takes
            // no place in the count, so one fault gives one finding.
            if (!step.numbered)
                continue;
            const qint64 expected = previous + 1;
            if (step.numbered && step.number != expected) {
                QString message;
                if (first)
                    message =
                        QStringLiteral("the first step is numbered %1, not 1").arg(step.number);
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
                add(step.line, u"step-number-sequence", message);
            }
            previous = step.number;
            first = false;
        }
    }

    void checkOrder()
    {
        bool opened = false;
        bool reportedBeforeOpen = false;
        bool foundInFile = false;
        for (const Step &step : std::as_const(m_steps)) {
            switch (step.role) {
            case StepRole::Open:
                opened = true;
                reportedBeforeOpen = false;
                foundInFile = false;
                m_opened.append({step.line, NormalisedFileName(step.firstBodyLine)});
                break;
            case StepRole::Find:
            case StepRole::Replace:
            case StepRole::AddNearFind:
            case StepRole::AddAtEnd:
                if (!opened && !reportedBeforeOpen) {
                    add(step.line, u"step-before-open",
                        QStringLiteral("\"%1\" comes before any OPEN step: which file does it "
                                       "change?")
                            .arg(step.typeName));
                    reportedBeforeOpen = true;
                }
                if ((step.role == StepRole::Replace || step.role == StepRole::AddNearFind) &&
                    !foundInFile) {
                    add(step.line, u"step-without-find",
                        QStringLiteral("\"%1\" has no FIND before it in this file")
                            .arg(step.typeName));
                }
                if (step.role == StepRole::Find)
                    foundInFile = true;
                break;
            default:
                break;
            }
            // An empty REPLACE WITH removes the code found, which is how a
            // readme (and the draft) writes a deletion: worth a note, no fault.
            if (!step.hasBody && step.bracketed && step.role == StepRole::Replace) {
                add(step.line, u"replace-with-nothing",
                    QStringLiteral("the \"%1\" step replaces the found code with nothing: the "
                                   "code is removed")
                        .arg(step.typeName));
            } else if (!step.hasBody && step.bracketed && step.role != StepRole::Save) {
                add(step.line, u"step-empty-body",
                    step.typeName.isEmpty()
                        ? QStringLiteral("the step has nothing below its marker")
                        : QStringLiteral("the \"%1\" step has nothing below its marker")
                              .arg(step.typeName));
            }
        }
    }

    // The header is read as Create Headers reads it: by the header reader.
    void checkHeader()
    {
        const HeaderLint header = CheckHeader(m_text);
        for (const Finding &f : header.findings)
            add(f.line, f.rule, f.message, f.column);
        if (header.filesLine >= 0)
            checkAffectedFiles(header.files, header.filesLine);
    }

    void checkAffectedFiles(const QString &files, qint32 filesLine)
    {
        QStringList listed;
        for (const QString &word : files.split(u' ', Qt::SkipEmptyParts)) {
            for (const QString &piece : word.split(u',', Qt::SkipEmptyParts)) {
                const QString name = NormalisedFileName(piece);
                if (LooksLikeFileName(name) && !listed.contains(name))
                    listed.append(name);
            }
        }
        for (const auto &open : std::as_const(m_opened)) {
            const qint32 line = open.first;
            const QString &name = open.second;
            if (name.isEmpty())
                continue;
            const bool isListed =
                std::any_of(listed.begin(), listed.end(),
                            [&name](const QString &file) { return SameFile(file, name); });
            if (!isListed) {
                add(line, u"open-not-listed",
                    QStringLiteral("\"%1\" is opened here, but the header's Affected files does "
                                   "not list it")
                        .arg(name));
            }
        }
        if (listed.isEmpty())
            return;
        // Where the files are named: the bodies of OPEN and UPLOAD steps.
        QString named;
        for (const Step &step : std::as_const(m_steps)) {
            if (step.role == StepRole::Open || step.role == StepRole::Upload) {
                named += m_text.sliced(step.bodyStart, step.bodyEnd - step.bodyStart);
                named += u'\n';
            }
        }
        named = named.toLower();
        named.replace(u'\\', u'/');
        for (const QString &file : std::as_const(listed)) {
            const bool opened =
                std::any_of(m_opened.begin(), m_opened.end(),
                            [&file](const auto &open) { return SameFile(file, open.second); });
            if (!opened && !named.contains(file)) {
                add(filesLine, u"listed-not-opened",
                    QStringLiteral("\"%1\" is listed in Affected files, but no step opens or "
                                   "uploads it")
                        .arg(file));
            }
        }
    }

    QStringView m_text;
    Findings m_findings;
    QList<Step> m_steps;
    QList<std::pair<qint32, QString>> m_opened; // line of each OPEN, the file it names
};

} // namespace

Findings CheckReadme(QStringView text, QList<qint32> *stepLines)
{
    Checker checker(text);
    Findings findings = checker.run();
    if (stepLines)
        *stepLines = checker.stepLines();
    return findings;
}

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

std::span<const LintRule> LintRules()
{
    return kRules;
}

} // namespace quillmark
