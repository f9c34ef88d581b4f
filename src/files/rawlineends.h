#pragma once

#include <QByteArrayView>

#include <optional>

namespace quillmark {

// Line ends in a file's bytes as its decoded text will have them (a CR LF, a
// lone CR, a lone LF: as `wc -l` counts them, lone CRs included), counted
// without decoding, so that a file of too many lines is refused at once.
// Nothing for bytes whose line ends only the decoder can find: bytes that
// hold a NUL (UTF-16 or UTF-32 without a byte-order mark) or begin with a
// UTF-16 or UTF-32 byte-order mark. Counting stops soon after more than
// `limit` are found, so the count is then only known to be above it.
std::optional<qsizetype> CountRawLineEnds(QByteArrayView bytes, qsizetype limit);

} // namespace quillmark
