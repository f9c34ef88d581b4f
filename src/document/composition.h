#pragma once

#include "document/lines.h"
#include "document/stepmarker.h"

namespace quillmark {

// The number the next step gets: the count of steps (marker lines, a
// translated pair counted once) plus one.
qint32 NextStepNumber(QStringView text);

struct AppendedMarker
{
    DocumentText text;
    QString marker;
};

// Appends CR LF, "#", the marker, "#", each line ended by CR LF. The line
// reference is written in the form the text's markers use (see
// LineReferenceFormOf), unless one is given.
AppendedMarker AppendStepMarker(const DocumentText &text, qint32 number, const QString &type,
                                const QString &lineReference);
AppendedMarker AppendStepMarker(const DocumentText &text, qint32 number, const QString &type,
                                const QString &lineReference, LineReferenceForm form);

// Appends CR LF and the body, plus a closing CR LF unless the body, ignoring
// spaces at both ends, already ends with one.
DocumentText AppendStepBody(const DocumentText &text, const QString &body);

} // namespace quillmark
