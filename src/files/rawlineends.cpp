#include "files/rawlineends.h"

#include <algorithm>
#include <cstring>

namespace quillmark {

namespace {

// Vectors of bytes, compared a whole vector at a time. The compiler maps them
// onto the machine's vector registers (SSE2, AVX2, NEON).
typedef unsigned char Bytes16 __attribute__((vector_size(16)));
typedef unsigned char Bytes32 __attribute__((vector_size(32)));

// One pass over the bytes: every LF, every CR that no LF follows, and whether
// a NUL is among them. The vector loop looks at the byte after each one, so it
// covers all bytes but the last; per lane, a byte counter holds up to 255
// vectors before it is added up. Stops at the first block past the limit,
// where the rest is only searched for a NUL.
template <typename Vector>
[[gnu::always_inline]] inline RawLineEnds TallyLineEnds(const unsigned char *data, qsizetype n,
                                                        qsizetype limit)
{
    constexpr int W = sizeof(Vector);
    RawLineEnds tally;
    qsizetype i = 0;
    while (i + W < n) {
        const qsizetype vectors = std::min<qsizetype>((n - 1 - i) / W, 255);
        Vector counted = {};
        Vector nuls = {};
        for (qsizetype v = 0; v < vectors; ++v, i += W) {
            Vector at;
            Vector next;
            std::memcpy(&at, data + i, W);
            std::memcpy(&next, data + i + 1, W);
            const Vector ends = Vector(at == '\n') | (Vector(at == '\r') & ~Vector(next == '\n'));
            counted -= ends; // a match is all ones, -1
            nuls |= Vector(at == 0);
        }
        unsigned char anyNul = 0;
        for (int lane = 0; lane < W; ++lane) {
            tally.count += counted[lane];
            anyNul |= nuls[lane];
        }
        tally.nul = tally.nul || anyNul;
        // Past the limit only a NUL can still change the answer.
        if (tally.count > limit) {
            tally.nul = tally.nul || std::memchr(data + i, 0, size_t(n - i)) != nullptr;
            return tally;
        }
    }
    for (; i < n; ++i) {
        const unsigned char c = data[i];
        tally.nul = tally.nul || c == 0;
        tally.count += c == '\n' || (c == '\r' && (i + 1 == n || data[i + 1] != '\n'));
    }
    return tally;
}

#if defined(__x86_64__)
[[gnu::target("avx2")]] RawLineEnds TallyLineEndsAvx2(const unsigned char *data, qsizetype n,
                                                      qsizetype limit)
{
    return TallyLineEnds<Bytes32>(data, n, limit);
}
#endif

RawLineEnds TallyLineEndsHere(const unsigned char *data, qsizetype n, qsizetype limit)
{
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return TallyLineEndsAvx2(data, n, limit);
#endif
    return TallyLineEnds<Bytes16>(data, n, limit);
}

} // namespace

RawLineEnds CountRawLineEnds(QByteArrayView bytes, qsizetype limit)
{
    return TallyLineEndsHere(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(),
                             limit);
}

} // namespace quillmark
