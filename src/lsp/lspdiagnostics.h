#pragma once

#include "document/checkreadme.h"

#include <QJsonArray>
#include <QList>
#include <QString>

namespace quillmark {

// A finding with the forum folder the source check found it in (empty for the lint's).
struct SourcedFinding
{
    Finding finding;
    QString source;
};

// The protocol's diagnostics for the findings: from the finding's column to
// its line's end, the rule as the code with its documentation as the code's
// description; errors, warnings, notes as information.
QJsonArray DiagnosticsJson(QStringView text, const QList<SourcedFinding> &findings);

} // namespace quillmark
