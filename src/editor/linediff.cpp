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
    QList<LineHunk> finish()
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
        m_hunk = LineHunk{m_old, 0, m_new, 0};
    }
    void close()
    {
        if (!m_open)
            return;
        m_open = false;
        m_hunks.append(m_hunk);
    }

    QList<LineHunk> m_hunks;
    LineHunk m_hunk;
    qsizetype m_old = 0;
    qsizetype m_new = 0;
    qsizetype m_cost = 0;
    bool m_open = false;
};

// Aligns a[a0, a1) with b[b0, b1).
class Aligner
{
public:
    Aligner(const QList<QStringView> &a, const QList<QStringView> &b, qsizetype a0, qsizetype a1,
            qsizetype b0, qsizetype b1)
        : m_a(a), m_b(b), m_a0(a0), m_a1(a1), m_b0(b0), m_b1(b1), m_hashA(a.size()),
          m_hashB(b.size())
    {
        for (qsizetype i = a0; i < a1; ++i)
            m_hashA[i] = qHash(m_a[i]);
        for (qsizetype j = b0; j < b1; ++j)
            m_hashB[j] = qHash(m_b[j]);
    }

    // Between lines found once on each side, kept as they are.
    void alignAnchored(HunkBuilder &out)
    {
        m_out = &out;
        qsizetype ia = m_a0;
        qsizetype ib = m_b0;
        for (const auto &[anchorA, anchorB] : uniqueAnchors()) {
            alignGap(ia, anchorA, ib, anchorB);
            m_out->keep(1);
            ia = anchorA + 1;
            ib = anchorB + 1;
        }
        alignGap(ia, m_a1, ib, m_b1);
    }

    // All in one, without anchors. Unique lines mislead where changed lines
    // happen to repeat lines from elsewhere: renumbered markers take the
    // numbers other markers had.
    void alignDirect(HunkBuilder &out)
    {
        m_out = &out;
        alignGap(m_a0, m_a1, m_b0, m_b1);
    }

private:
    bool equal(qsizetype i, qsizetype j) const
    {
        return m_hashA[i] == m_hashB[j] && m_a[i] == m_b[j];
    }

    // Lines found exactly once on each side, paired, as the longest chain that
    // is in order on both sides.
    std::vector<std::pair<qsizetype, qsizetype>> uniqueAnchors() const
    {
        const qsizetype a0 = m_a0;
        const qsizetype a1 = m_a1;
        const qsizetype b0 = m_b0;
        const qsizetype b1 = m_b1;
        struct Count
        {
            qsizetype inA = 0;
            qsizetype inB = 0;
            qsizetype posB = -1;
        };
        QHash<LineKey, Count> counts;
        counts.reserve(a1 - a0);
        for (qsizetype i = a0; i < a1; ++i)
            ++counts[LineKey{m_a[i], m_hashA[i]}].inA;
        for (qsizetype j = b0; j < b1; ++j) {
            const auto it = counts.find(LineKey{m_b[j], m_hashB[j]});
            if (it != counts.end()) {
                ++it->inB;
                it->posB = j;
            }
        }
        std::vector<std::pair<qsizetype, qsizetype>> pairs;
        for (qsizetype i = a0; i < a1; ++i) {
            const Count c = counts.value(LineKey{m_a[i], m_hashA[i]});
            if (c.inA == 1 && c.inB == 1)
                pairs.emplace_back(i, c.posB);
        }

        // Longest chain with increasing positions in b (patience sorting).
        std::vector<qsizetype> tails; // index into pairs of the best chain end per length
        std::vector<qsizetype> before(pairs.size(), -1);
        for (qsizetype p = 0; p < qsizetype(pairs.size()); ++p) {
            const auto pos = std::lower_bound(
                tails.begin(), tails.end(), pairs[p].second,
                [&](qsizetype t, qsizetype value) { return pairs[t].second < value; });
            if (pos != tails.begin())
                before[p] = *(pos - 1);
            if (pos == tails.end())
                tails.push_back(p);
            else
                *pos = p;
        }
        std::vector<std::pair<qsizetype, qsizetype>> chain;
        for (qsizetype p = tails.empty() ? -1 : tails.back(); p >= 0; p = before[p])
            chain.push_back(pairs[p]);
        std::reverse(chain.begin(), chain.end());
        return chain;
    }

    void alignGap(qsizetype a0, qsizetype a1, qsizetype b0, qsizetype b1)
    {
        qsizetype head = 0;
        while (a0 + head < a1 && b0 + head < b1 && equal(a0 + head, b0 + head))
            ++head;
        m_out->keep(head);
        a0 += head;
        b0 += head;
        qsizetype tail = 0;
        while (a0 < a1 - tail && b0 < b1 - tail && equal(a1 - 1 - tail, b1 - 1 - tail))
            ++tail;
        a1 -= tail;
        b1 -= tail;
        if (a0 == a1 || b0 == b1) {
            m_out->remove(a1 - a0);
            m_out->insert(b1 - b0);
        } else if (!alignShortest(a0, a1, b0, b1)) {
            alignWithOneShift(a0, a1, b0, b1);
        }
        m_out->keep(tail);
    }

    // Myers' greedy shortest edit script, given up when the edit distance or
    // the work grows beyond its bounds.
    bool alignShortest(qsizetype a0, qsizetype a1, qsizetype b0, qsizetype b1)
    {
        const qsizetype n = a1 - a0;
        const qsizetype m = b1 - b0;
        const qsizetype maxD = std::min(n + m, kMaxEditDistance);
        qsizetype work = kWorkPerLine * (n + m) + kWorkBase;
        const qsizetype offset = maxD + 1;
        std::vector<qsizetype> v(2 * maxD + 3, 0);
        // Row d holds v[-d..d] after round d, starting at index d * d.
        std::vector<qsizetype> rows;
        for (qsizetype d = 0; d <= maxD; ++d) {
            for (qsizetype k = -d; k <= d; k += 2) {
                const bool down = k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1]);
                qsizetype x = down ? v[offset + k + 1] : v[offset + k - 1] + 1;
                qsizetype y = x - k;
                const qsizetype start = x;
                while (x < n && y < m && equal(a0 + x, b0 + y)) {
                    ++x;
                    ++y;
                }
                work -= x - start + 1;
                v[offset + k] = x;
                if (x >= n && y >= m) {
                    emitPath(rows, d, n, m);
                    return true;
                }
            }
            rows.insert(rows.end(), v.begin() + (offset - d), v.begin() + (offset + d + 1));
            if (work < 0)
                return false;
        }
        return false;
    }

    void emitPath(const std::vector<qsizetype> &rows, qsizetype distance, qsizetype n, qsizetype m)
    {
        enum Op { Keep, Remove, Insert };
        std::vector<std::pair<Op, qsizetype>> ops; // back to front
        qsizetype x = n;
        qsizetype y = m;
        const auto at = [&](qsizetype d, qsizetype k) {
            return rows[d * d + k + d];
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
                m_out->keep(it->second);
                break;
            case Remove:
                m_out->remove(it->second);
                break;
            case Insert:
                m_out->insert(it->second);
                break;
            }
        }
    }

    // Pairs the lines by position, with all the lines one side has in excess
    // put at the one place that keeps the most lines paired with equal ones:
    // scattered changes plus one run of added or removed lines cost nothing
    // more than those lines.
    void alignWithOneShift(qsizetype a0, qsizetype a1, qsizetype b0, qsizetype b1)
    {
        const qsizetype n = a1 - a0;
        const qsizetype m = b1 - b0;
        const qsizetype common = std::min(n, m);
        const qsizetype shift = std::max(n, m) - common;
        // Line i of the shorter side pairs with line i of the longer one before
        // the split and with line i + shift from the split on.
        const auto same = [&](qsizetype i, bool shifted) {
            const qsizetype s = shifted ? shift : 0;
            return n <= m ? equal(a0 + i, b0 + i + s) : equal(a0 + i + s, b0 + i);
        };
        std::vector<qsizetype> front(common + 1, 0);
        for (qsizetype i = 0; i < common; ++i)
            front[i + 1] = front[i] + (same(i, false) ? 1 : 0);
        qsizetype split = common;
        qsizetype best = front[common];
        qsizetype back = 0;
        for (qsizetype i = common - 1; i >= 0; --i) {
            back += same(i, true) ? 1 : 0;
            if (front[i] + back > best) {
                best = front[i] + back;
                split = i;
            }
        }
        const auto pair = [&](qsizetype i, bool shifted) {
            if (same(i, shifted)) {
                m_out->keep(1);
            } else {
                m_out->remove(1);
                m_out->insert(1);
            }
        };
        for (qsizetype i = 0; i < split; ++i)
            pair(i, false);
        if (n <= m)
            m_out->insert(shift);
        else
            m_out->remove(shift);
        for (qsizetype i = split; i < common; ++i)
            pair(i, true);
    }

    const QList<QStringView> &m_a;
    const QList<QStringView> &m_b;
    const qsizetype m_a0;
    const qsizetype m_a1;
    const qsizetype m_b0;
    const qsizetype m_b1;
    std::vector<size_t> m_hashA;
    std::vector<size_t> m_hashB;
    HunkBuilder *m_out = nullptr;
};

} // namespace

QList<LineHunk> LinearLineDiff(const QList<QStringView> &oldLines,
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
    Aligner aligner(oldLines, newLines, head, n - tail, head, m - tail);
    HunkBuilder anchored(head);
    aligner.alignAnchored(anchored);
    HunkBuilder direct(head);
    const bool tryDirect = anchored.cost() > std::abs(n - m);
    if (tryDirect)
        aligner.alignDirect(direct);
    HunkBuilder &best = tryDirect && direct.cost() < anchored.cost() ? direct : anchored;
    best.keep(tail);
    return best.finish();
}

} // namespace quillmark
