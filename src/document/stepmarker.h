#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include "document/steptypes.h"

namespace quillmark {

// True when the line holds "#---------" anywhere (case-sensitive).
bool IsStepMarkerLine(QStringView line);
// Where that sign next starts in a text, at from or after, or -1: one search
// over many lines instead of one per line.
qsizetype FindStepMarkerSign(QStringView text, qsizetype from);

// How markers write a line reference: "(line:N)", or "(line: N)" as every
// reference of the real readmes does.
enum class LineReferenceForm { Compact, Spaced };

// The form most of the text's marker lines write their references in;
// Compact when none has one, or as many have each.
LineReferenceForm LineReferenceFormOf(QStringView text);

// "(line:REF)" or "(line: REF)".
QString FormatLineReference(QStringView reference, LineReferenceForm form);

// "#---------[ N. TYPE ]---…" or, for a non-empty line reference,
// "#---------[ N. TYPE (line:REF) ]---…" (in the given form), with 51
// trailing hyphens.
QString FormatStepMarker(qint32 number, const QString &type, const QString &lineReference,
                         LineReferenceForm form = LineReferenceForm::Compact);

// A marker line that was padded to 78 or 80 columns keeps that width once
// rewritten (a number or a line reference that grew or shrank): the closing
// run of hyphens after its "]" gives or takes the difference, down to three
// hyphens. The rewritten line is the end of text, from lineStart on;
// oldLength is the line's length before.
void KeepPaddedWidth(QString &text, qsizetype lineStart, qsizetype oldLength);

} // namespace quillmark
