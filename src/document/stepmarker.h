#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include "document/steptypes.h"

namespace quillmark {

// True when the line holds "#---------" anywhere (case-sensitive).
bool IsStepMarkerLine(QStringView line);

// "#---------[ N. TYPE ]---…" or, for a non-empty line reference,
// "#---------[ N. TYPE (line:REF) ]---…", with 51 trailing hyphens.
QString FormatStepMarker(qint32 number, const QString &type, const QString &lineReference);

} // namespace quillmark
