#pragma once

// The pieces CheckReadme is made of, shared with the incremental check that
// keeps a document's findings in step with its edits (checkreadmesession.h):
// a scan that cuts the lines into steps and checks each marker, the header's
// rules over the lines above the first marker, and the rules that walk the
// steps in order (numbering, order, the files the header lists).

#include "document/checkreadme.h"
#include "document/stepreader.h"
#include "document/steptypes.h"

#include <vector>

namespace quillmark {

// Where the rules that walk the steps in order stand before a step: the
// numbering's last number and the order rule's flags. Every field of the
// rules' state belongs here, so that a walk resumed from it goes on as the
// whole walk would.
struct LintWalk
{
    qint64 previousNumber = 0;
    bool firstNumber = true;
    bool opened = false;
    bool reportedBeforeOpen = false;
    bool foundInFile = false;

    friend bool operator==(const LintWalk &, const LintWalk &) = default;
};

// A step as the lint sees it: a marker line (a translated pair counted once)
// and the lines below it up to the next step.
struct LintStep
{
    qint32 line = 0;        // 0-based line of its first marker
    QString title;          // as the step list shows it ("FIRST / SECOND" for a pair)
    bool bracketed = false; // false for a line of hyphens that only counts as a marker
    StepRole role = StepRole::Other;
    QString typeName;
    bool numbered = false;
    qint32 number = 0;
    QString numberText; // the number as the marker writes it ("29bis"); empty without one
    bool hasBody = false;
    QString openedFile;          // OPEN: the file its first body line names, made comparable
    QString openedFileAsWritten; // the same, as the readme writes it (for messages)
    QString namedBody;           // OPEN and UPLOAD: its body, lower case, "/" for "\"
    Findings markerFindings;     // of its marker lines, in line order
    Findings findings;           // all of the step's, sorted as CheckReadme sorts
    LintWalk walk;               // the walk's state before the step, as last checked
};

// Cuts lines fed in text order into steps, checking each marker line.
class LintStepScanner
{
public:
    // Whether the line, fed next, would open a step (a marker line that is
    // not the translation of the marker line above).
    bool opensStep(QStringView line) const;
    void feed(qint32 number, QStringView line);
    // Completes the last step; call once the last line has been fed.
    void finish();
    QList<LintStep> &steps() { return m_steps; }

private:
    void finishStep();

    QString m_firstBodyLine; // of the last step, while it may be an OPEN
    QList<LintStep> m_steps;
    StepPairing m_pairing;
};

// What the header's rules found, and what the step rules need of it.
struct LintHeader
{
    Findings findings;           // in the order the rules add them
    QStringList listed;          // the files Affected files names, made comparable
    QStringList listedAsWritten; // the same files, as the header writes them
    qint32 filesLine = -1;
};

// The header's rules over the text from the readme's start; they read no
// further than its first marker line.
LintHeader CheckLintHeader(QStringView text);

// The rules that walk the steps in order: numbering, order, empty bodies,
// the OPENs the header does not list. Sets each step's findings; when changed
// is given, it receives the positions of the steps whose findings differ
// from those they held. With from and until, only the steps from `from` on
// are new or changed, up to `until`: the walk starts there, and stops past
// `until` at the first step before which it stands where it stood before.
void CheckLintSteps(QList<LintStep> &steps, const LintHeader &header,
                    std::vector<qsizetype> *changed = nullptr, qsizetype from = 0,
                    qsizetype until = -1);

// The files Affected files lists that no step opens or uploads.
Findings ListedNotOpened(const QList<LintStep> &steps, const LintHeader &header);

// Every finding of the steps and of the header, sorted as CheckReadme sorts.
Findings JoinFindings(const QList<LintStep> &steps, const Findings &header);

// Sorts findings by line, errors first within a line, keeping the order of
// the rest.
void SortFindings(Findings &findings);

} // namespace quillmark
