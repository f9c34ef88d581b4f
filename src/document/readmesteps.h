#pragma once

#include "document/steptypes.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace quillmark {

// The one model of a readme's steps. A step is opened by a marker line
// (document/stepmarker.h: a line holding "#---------") and holds the lines
// below it up to the next step's marker. Marker lines pair by the rule of
// StepPairing (document/stepreader.h): "4. OPEN" over "4. OUVRIR", with or
// without the "#" lines Insert writes around each, is one step. Re-Number,
// the step list, `steps`, the lint, the source check and the draft all count
// steps this way; BuildStepIndex gives the same steps without their bodies.
//
// What a step does is its role (document/steptypes.h), taken from its type
// by the one vocabulary and settled here where it depends on the steps
// before: DELETE (SUPPRIMER) is DeleteFile outside an opened file, and
// DeleteCode between an OPEN and the SAVE, RUN, UPLOAD or file DELETE that
// ends it, unless its body is only file names.
//
// Usage, as a player would:
//   for (const ReadmeStep &step : ParseReadmeSteps(text)) {
//       if (step.role == StepRole::Open) open(step.body.value(0).trimmed());
//       else if (LocatesCode(step.role)) find(step.body);
//       else if (NeedsOpenFile(step.role)) edit(step.role, step.body);
//   }
struct ReadmeStep
{
    qint32 number = 0;     // position among the steps, from 1, as the step list counts
    qint32 markerLine = 0; // 0-based line of the step's first marker line
    // Every marker line of the step, markerLine first: more than one for a
    // step titled in several languages.
    QList<qint32> markerLines;
    QString title; // as the step list shows it: the marker's title, "OPEN / OUVRIR" for a pair
    // The step type as written, and what the vocabulary makes of it: of the
    // first marker line whose type it knows, else of the first.
    QString type;
    StepTypeInfo typeInfo;
    StepRole role = StepRole::Other; // what the step does, its context settled
    // The body: the lines between the step's last marker line and the next
    // step, without the companion "#" lines and without blank lines at
    // either end. File names for Open, Upload, Run and DeleteFile; code for
    // the roles that TakesCode; prose for a Note.
    QStringList body;
    qint32 bodyLine = 0; // 0-based line of the body's first line (where it would be when empty)
};

// Every step of the readme, in document order. Linear in the text.
QList<ReadmeStep> ParseReadmeSteps(QStringView text);

} // namespace quillmark
