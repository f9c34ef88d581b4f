#pragma once

#include "document/headerfields.h"

#include <optional>

namespace quillmark {

// Why the block cannot hold these values so that they read back and a second
// Generate changes nothing, in words for the user; nothing when it can.
// The header dialog and `header --set` refuse such values.
std::optional<QString> HeaderValueProblem(const HeaderFields &fields);

} // namespace quillmark
