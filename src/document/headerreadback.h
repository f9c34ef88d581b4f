#pragma once

#include "document/headerfields.h"
#include "document/lines.h"

namespace quillmark {

// Fills the fields found in the header region of the text (the lines above the
// first marker line), from the labelled lines the block owns and their
// continuation lines; fields that no line sets keep their values.
void ReadHeader(QStringView text, HeaderFields &fields);

} // namespace quillmark
