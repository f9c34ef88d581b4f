#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace quillmark {

// A marker line with the faults of form the lint can mend put right, and
// nothing else changed: ". " after the number (marker-number-separator), a
// line reference written "(line:N)" (line-reference-form, when it holds a
// number), a known step type written in the form it should have
// (step-type-unknown, when it is a known type miswritten: "Find", "FIND)").
// Nothing when there is nothing to mend.
std::optional<QString> MendedMarker(QStringView line);

} // namespace quillmark
