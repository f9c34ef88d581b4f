#pragma once

#include "document/headerfields.h"
#include "document/lines.h"

namespace quillmark {

// Host of the download address written into the credit line.
inline constexpr QStringView kDownloadHost = u"quillmark.example.org";

// The forum's name as the block writes it: without the spaces and tabs at
// its ends, PunBB when nothing is left.
QString ForumToWrite(const HeaderFields &fields);

// The longest forum's name whose versions' label ("Works on X:", "Pour X :")
// still reads back as a label in that language.
qsizetype ForumNameRoom(HeaderLanguage language);

// Drops the header lines the block owns (see HeaderLineReader) above the
// first marker line (the whole text when it has none), and the one empty
// line directly below the "##" lines the text opens with when one of them
// was the block's, so that the block Generate wrote goes whole. Every other
// line, the end of the text included, stays as it was.
DocumentText ClearHeader(QStringView text);

// The header block composed from the fields, in their language, followed by
// the text. The "##"
// lines of the text's header that the block does not own move, unchanged and
// in their order, into the block below its Notes line; without them the text
// follows unchanged.
DocumentText Generate(const HeaderFields &fields, QStringView text);

} // namespace quillmark
