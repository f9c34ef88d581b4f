#pragma once

#include "document/lines.h"

#include <QList>

namespace quillmark {

// What a step does to the forum's files, read from its marker's title.
enum class StepAction {
    Open,          // OPEN, OUVRIR: makes a file current
    Find,          // FIND, TROUVER: locates code in the current file
    FindInLine,    // IN THIS LINE FIND, DANS LA LIGNE, TROUVER: a fragment of the located line
    FindAndDelete, // FIND AND DELETE, REMOVE: locates code and removes it
    Replace,       // REPLACE WITH, REMPLACER PAR
    AddAfter,      // AFTER, ADD; APRES, AJOUTER; ADD AFTER
    AddBefore,     // BEFORE, ADD; AVANT, AJOUTER; ADD BEFORE
    AddAtEnd,      // AT THE END OF FILE ADD, AJOUTER EN BAS
    NoFileChange,  // UPLOAD, RUN, DELETE, SAVE/UPLOAD, NOTE and the like
    Unknown,       // a title this player does not know
};

struct ReadmeStep
{
    qint32 number = 0;     // position among the marker lines, from 1
    qint32 markerLine = 0; // 0-based line of the marker in the readme
    QString title;         // the marker's title, as the step list shows it
    StepAction action = StepAction::Unknown;
    // The body: the lines between the marker and the next one, without the
    // companion "#" lines and without blank lines at either end.
    QStringList body;
    qint32 bodyLine = 0; // 0-based readme line of the body's first line
    // The marker stands right above another marker of the same action and
    // has no body of its own: one step titled in two languages ("OPEN" over
    // "OUVRIR"); it is played once, with the body below the second.
    bool sameAsNext = false;
};

// The action a marker line stands for, from its title: number, line
// reference and punctuation aside, upper or lower case, accents ignored.
StepAction ClassifyStepMarker(QStringView markerLine);

// Every step of the readme, one per marker line, in document order.
QList<ReadmeStep> ParseReadmeSteps(QStringView readme);

} // namespace quillmark
