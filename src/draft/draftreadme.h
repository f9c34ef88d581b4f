#pragma once

#include "document/lines.h"
#include "draft/draftproof.h"

namespace quillmark {

// The readme with the drafted steps appended (numbered on from its own) and
// its header's Affected files and Works on filled from the draft: the files it
// edits and uploads are added to those the header names, and the stock tree's
// version is added to "Works on" unless that already names it (a header
// without one takes the tree's forum, PunBB or FluxBB, too). The window's
// command and the CLI's both write this text.
DocumentText AppendDraftToReadme(const DocumentText &readme, const ProvedDraft &draft,
                                 const SourceTree &stock);

} // namespace quillmark
