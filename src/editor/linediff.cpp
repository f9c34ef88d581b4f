#include "editor/linediff.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace quillmark {

namespace {

// The edit distance up to which a gap between anchors is aligned exactly, and
// the work allowed for it (line comparisons per line of the gap, plus a base).
constexpr qsizetype kMaxEditDistance = 256;
constexpr qsizetype kWorkPerLine = 16;
constexpr qsizetype kWorkBase = 4096;

struct LineKey
{
    QStringView text;
    size_t hash;

    friend bool operator==(const LineKey &a, const LineKey &b)
    {
        return a.hash == b.hash && a.text == b.text;
    }
};

size_t qHash(const LineKey &key, size_t seed) noexcept
{
    return key.hash ^ seed;
}

// Collects an edit script (keep, remove, insert) into hunks.
class HunkBuilder
{
public:
    explicit HunkBuilder(qsizetype start) : m_old(start), m_new(start) {}

    // Lines removed plus lines inserted so far.
    qsizetype cost() const { return m_cost; }

    void keep(qsizetype n)
    {
        if (n <= 0)
            return;
        close();
        m_old += n;
        m_new += n;
    }
    void remove(qsizetype n)
    {
        if (n <= 0)
            return;
        open();
        m_hunk.oldCount += n;
        m_old += n;
        m_cost += n;
    }
    void insert(qsizetype n)
    {
        if (n <= 0)
            return;
        open();
        m_hunk.newCount += n;
        m_new += n;
        m_cost += n;
    }
    QList<DiffHunk> finish()
    {
        close();
        return std::move(m_hunks);
    }

private:
    void open()
    {
        if (m_open)
            return;
        m_open = true;
        m_hunk = DiffHunk{m_old, 0, m_new, 0};
    }
    void close()
    {
        if (!m_open)
            return;
        m_open = false;
        m_hunks.append(m_hunk);
    }

    QList<DiffHunk> m_hunks;
    DiffHunk m_hunk;
    qsizetype m_old = 0;
    qsizetype m_new = 0;
    qsizetype m_cost = 0;
    bool m_open = false;
};

// The two sides' lines with their hashes, compared by hash first.
class LineTable
{
public:
    LineTable(const QList<QStringView> &a, const QList<QStringView> &b, qsizetype a0, qsizetype a1,
              qsizetype b0, qsizetype b1)
        : m_a(a), m_b(b), m_hashA(size_t(a.size())), m_hashB(size_t(b.size()))
    {
        for (qsizetype i = a0; i < a1; ++i)
            m_hashA[size_t(i)] = qHash(m_a[i]);
        for (qsizetype j = b0; j < b1; ++j)
            m_hashB[size_t(j)] = qHash(m_b[j]);
    }

    bool equal(qsizetype i, qsizetype j) const
    {
        return m_hashA[size_t(i)] == m_hashB[size_t(j)] && m_a[i] == m_b[j];
    }
    LineKey keyA(qsizetype i) const { return {m_a[i], m_hashA[size_t(i)]}; }
    LineKey keyB(qsizetype j) const { return {m_b[j], m_hashB[size_t(j)]}; }

private:
    const QList<QStringView> &m_a;
    const QList<QStringView> &m_b;
    std::vector<size_t> m_hashA;
    std::vector<size_t> m_hashB;
};

// Lines a[a0, a1) against b[b0, b1).
struct Gap
{
    qsizetype a0 = 0;
    qsizetype a1 = 0;
    qsizetype b0 = 0;
    qsizetype b1 = 0;
};

using Anchors = std::vector<std::pair<qsizetype, qsizetype>>;

// The longest chain of pairs with increasing positions in b (patience
// sorting); the pairs come in increasing positions in a.
Anchors LongestIncreasingChain(const Anchors &pairs)
{
    std::vector<size_t> tails; // index into pairs of the best chain end per length
    std::vector<qsizetype> before(pairs.size(), -1);
    for (size_t p = 0; p < pairs.size(); ++p) {
        const auto pos =
            std::lower_bound(tails.begin(), tails.end(), pairs[p].second,
                             [&](size_t t, qsizetype value) { return pairs[t].second < value; });
        if (pos != tails.begin())
            before[p] = qsizetype(*(pos - 1));
        if (pos == tails.end())
            tails.push_back(p);
        else
            *pos = p;
    }
    Anchors chain;
    for (qsizetype p = tails.empty() ? -1 : qsizetype(tails.back()); p >= 0; p = before[size_t(p)])
        chain.push_back(pairs[size_t(p)]);
    std::reverse(chain.begin(), chain.end());
    return chain;
}

// Lines found exactly once on each side, paired, as the longest chain that
// is in order on both sides.
Anchors UniqueAnchors(const LineTable &lines, const Gap &gap)
{
    struct Count
    {
        qsizetype inA = 0;
        qsizetype inB = 0;
        qsizetype posB = -1;
    };
    QHash<LineKey, Count> counts;
    counts.reserve(gap.a1 - gap.a0);
    for (qsizetype i = gap.a0; i < gap.a1; ++i)
        ++counts[lines.keyA(i)].inA;
    for (qsizetype j = gap.b0; j < gap.b1; ++j) {
        const auto it = counts.find(lines.keyB(j));
        if (it != counts.end()) {
            ++it->inB;
            it->posB = j;
        }
    }
    Anchors pairs;
    for (qsizetype i = gap.a0; i < gap.a1; ++i) {
        const Count c = counts.value(lines.keyA(i));
        if (c.inA == 1 && c.inB == 1)
            pairs.emplace_back(i, c.posB);
    }
    return LongestIncreasingChain(pairs);
}

// Replays the path Myers' search found, from the rows of furthest reaching
// x it kept (row d holds v[-d..d], starting at index d * d).
void EmitPath(const std::vector<qsizetype> &rows, qsizetype distance, qsizetype n, qsizetype m,
              HunkBuilder &out)
{
    enum Op { Keep, Remove, Insert };
    std::vector<std::pair<Op, qsizetype>> ops; // back to front
    qsizetype x = n;
    qsizetype y = m;
    const auto at = [&](qsizetype d, qsizetype k) {
        return rows[size_t(d * d + k + d)];
    };
    for (qsizetype d = distance; d > 0; --d) {
        const qsizetype k = x - y;
        const bool down = k == -d || (k != d && at(d - 1, k - 1) < at(d - 1, k + 1));
        const qsizetype prevK = down ? k + 1 : k - 1;
        const qsizetype prevX = at(d - 1, prevK);
        const qsizetype midX = down ? prevX : prevX + 1;
        ops.emplace_back(Keep, x - midX);
        ops.emplace_back(down ? Insert : Remove, 1);
        x = prevX;
        y = prevX - prevK;
    }
    ops.emplace_back(Keep, x);
    for (auto it = ops.rbegin(); it != ops.rend(); ++it) {
        switch (it->first) {
        case Keep:
            out.keep(it->second);
            break;
        case Remove:
            out.remove(it->second);
            break;
        case Insert:
            out.insert(it->second);
            break;
        }
    }
}

// Myers' greedy shortest edit script, given up when the edit distance or
// the work grows beyond its bounds.
bool AlignShortest(const LineTable &lines, const Gap &gap, HunkBuilder &out)
{
    const qsizetype n = gap.a1 - gap.a0;
    const qsizetype m = gap.b1 - gap.b0;
    const qsizetype maxD = std::min(n + m, kMaxEditDistance);
    qsizetype work = kWorkPerLine * (n + m) + kWorkBase;
    const qsizetype offset = maxD + 1;
    std::vector<qsizetype> v(size_t(2 * maxD + 3), 0);
    const auto at = [&](qsizetype k) -> qsizetype & {
        return v[size_t(offset + k)];
    };
    std::vector<qsizetype> rows;
    for (qsizetype d = 0; d <= maxD; ++d) {
        for (qsizetype k = -d; k <= d; k += 2) {
            const bool down = k == -d || (k != d && at(k - 1) < at(k + 1));
            qsizetype x = down ? at(k + 1) : at(k - 1) + 1;
            qsizetype y = x - k;
            const qsizetype start = x;
            while (x < n && y < m && lines.equal(gap.a0 + x, gap.b0 + y)) {
                ++x;
                ++y;
            }
            work -= x - start + 1;
            at(k) = x;
            if (x >= n && y >= m) {
                EmitPath(rows, d, n, m, out);
                return true;
            }
        }
        rows.insert(rows.end(), v.begin() + (offset - d), v.begin() + (offset + d + 1));
        if (work < 0)
            return false;
    }
    return false;
}

// Pairs the lines by position, with all the lines one side has in excess
// put at the one place that keeps the most lines paired with equal ones:
// scattered changes plus one run of added or removed lines cost nothing
// more than those lines.
void AlignWithOneShift(const LineTable &lines, const Gap &gap, HunkBuilder &out)
{
    const qsizetype n = gap.a1 - gap.a0;
    const qsizetype m = gap.b1 - gap.b0;
    const qsizetype common = std::min(n, m);
    const qsizetype shift = std::max(n, m) - common;
    // Line i of the shorter side pairs with line i of the longer one before
    // the split and with line i + shift from the split on.
    const auto same = [&](qsizetype i, bool shifted) {
        const qsizetype s = shifted ? shift : 0;
        return n <= m ? lines.equal(gap.a0 + i, gap.b0 + i + s)
                      : lines.equal(gap.a0 + i + s, gap.b0 + i);
    };
    std::vector<qsizetype> front(size_t(common + 1), 0);
    for (qsizetype i = 0; i < common; ++i)
        front[size_t(i + 1)] = front[size_t(i)] + (same(i, false) ? 1 : 0);
    qsizetype split = common;
    qsizetype best = front[size_t(common)];
    qsizetype back = 0;
    for (qsizetype i = common - 1; i >= 0; --i) {
        back += same(i, true) ? 1 : 0;
        if (front[size_t(i)] + back > best) {
            best = front[size_t(i)] + back;
            split = i;
        }
    }
    const auto pair = [&](qsizetype i, bool shifted) {
        if (same(i, shifted)) {
            out.keep(1);
        } else {
            out.remove(1);
            out.insert(1);
        }
    };
    for (qsizetype i = 0; i < split; ++i)
        pair(i, false);
    if (n <= m)
        out.insert(shift);
    else
        out.remove(shift);
    for (qsizetype i = split; i < common; ++i)
        pair(i, true);
}

// The common head and tail kept, the rest aligned exactly where that is
// cheap, else by position with one shift.
void AlignGap(const LineTable &lines, Gap gap, HunkBuilder &out)
{
    qsizetype head = 0;
    while (gap.a0 + head < gap.a1 && gap.b0 + head < gap.b1 &&
           lines.equal(gap.a0 + head, gap.b0 + head))
        ++head;
    out.keep(head);
    gap.a0 += head;
    gap.b0 += head;
    qsizetype tail = 0;
    while (gap.a0 < gap.a1 - tail && gap.b0 < gap.b1 - tail &&
           lines.equal(gap.a1 - 1 - tail, gap.b1 - 1 - tail))
        ++tail;
    gap.a1 -= tail;
    gap.b1 -= tail;
    if (gap.a0 == gap.a1 || gap.b0 == gap.b1) {
        out.remove(gap.a1 - gap.a0);
        out.insert(gap.b1 - gap.b0);
    } else if (!AlignShortest(lines, gap, out)) {
        AlignWithOneShift(lines, gap, out);
    }
    out.keep(tail);
}

// Between lines found once on each side, kept as they are.
void AlignAnchored(const LineTable &lines, const Gap &gap, HunkBuilder &out)
{
    qsizetype ia = gap.a0;
    qsizetype ib = gap.b0;
    for (const auto &[anchorA, anchorB] : UniqueAnchors(lines, gap)) {
        AlignGap(lines, {ia, anchorA, ib, anchorB}, out);
        out.keep(1);
        ia = anchorA + 1;
        ib = anchorB + 1;
    }
    AlignGap(lines, {ia, gap.a1, ib, gap.b1}, out);
}

} // namespace

QList<DiffHunk> LinearLineDiff(const QList<QStringView> &oldLines,
                               const QList<QStringView> &newLines)
{
    const qsizetype n = oldLines.size();
    const qsizetype m = newLines.size();
    qsizetype head = 0;
    while (head < n && head < m && oldLines[head] == newLines[head])
        ++head;
    qsizetype tail = 0;
    while (tail < n - head && tail < m - head && oldLines[n - 1 - tail] == newLines[m - 1 - tail])
        ++tail;

    // Both alignments are linear; the cheaper one wins. No alignment costs less
    // than the difference in length.
    const Gap gap{head, n - tail, head, m - tail};
    const LineTable lines(oldLines, newLines, gap.a0, gap.a1, gap.b0, gap.b1);
    HunkBuilder anchored(head);
    AlignAnchored(lines, gap, anchored);
    // All in one, without anchors: unique lines mislead where changed lines
    // happen to repeat lines from elsewhere (renumbered markers take the
    // numbers other markers had).
    HunkBuilder direct(head);
    const bool tryDirect = anchored.cost() > std::abs(n - m);
    if (tryDirect)
        AlignGap(lines, gap, direct);
    HunkBuilder &best = tryDirect && direct.cost() < anchored.cost() ? direct : anchored;
    best.keep(tail);
    return best.finish();
}

} // namespace quillmark
