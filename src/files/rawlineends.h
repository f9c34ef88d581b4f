#pragma once

#include <QByteArrayView>

namespace quillmark {

// Line ends in a file's bytes as their text will have them when the decoder
// reads them byte for byte (UTF-8 or Windows-1252; see LookBeforeDecoding in
// files/textencoding.h): a CR LF, a lone CR, a lone LF, as `wc -l` counts
// them, lone CRs included. Counted without decoding, so that a file of too
// many lines is refused at once. Counting stops soon after more than `limit`
// are found: `count` is then only known to be above it. `nul` tells whether
// the bytes hold a NUL, looked for in all of them.
struct RawLineEnds
{
    qsizetype count = 0;
    bool nul = false;
};
RawLineEnds CountRawLineEnds(QByteArrayView bytes, qsizetype limit);

} // namespace quillmark
