#pragma once

#include "document/lines.h"

namespace quillmark {

// The number the next step gets: the count of steps (marker lines, a
// translated pair counted once) plus one.
qint32 NextStepNumber(QStringView text);

struct AppendedMarker
{
    DocumentText text;
    QString marker;
};

// Appends CR LF, "#", the marker, "#", each line ended by CR LF.
AppendedMarker AppendStepMarker(const DocumentText &text, qint32 number, const QString &type,
                                const QString &lineReference);

// Appends CR LF and the body, plus a closing CR LF unless the body, ignoring
// spaces at both ends, already ends with one.
DocumentText AppendStepBody(const DocumentText &text, const QString &body);

} // namespace quillmark
