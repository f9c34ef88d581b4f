/*
 * Finds the runs of changed elements between two lists of ids, or of text lines first turned into
 * ids. The work is done by marking: each side has one flag per element, and a range is trimmed,
 * split around a common run and split again until what is left has no match and is flagged. The
 * histogram search picks the splits and hands ranges it cannot split to the Myers search, which
 * sets the same flags. Only when the marking is complete are the flags read back as hunks, so the
 * order in which ranges are worked on does not affect the result.
 */
#include "diff/histogramdiff.h"

#include <QHash>

#include <algorithm>
#include <limits>
#include <vector>

namespace quillmark {

namespace {

// Elements occurring more often than this in a range are not used as anchors.
constexpr int kMaxOccurrences = 64;

// Both halves are half-open: a0 up to but not including a1 in the old list, b0 up to b1 in the new
// one. Equal bounds mean an empty side.
struct Range
{
    qsizetype a0, a1, b0, b1;
};

// Marks which elements of each side are not part of the common subsequence.
class ChangeMarker
{
public:
    // The lists are held by reference and must outlive the marker. Flags start at 0, unchanged,
    // and are only ever raised.
    ChangeMarker(const QList<int> &a, const QList<int> &b)
        : m_a(a), m_b(b), m_oldChanged(size_t(a.size()), 0), m_newChanged(size_t(b.size()), 0)
    {
    }

    void histogram(Range whole);
    void myers(Range r);
    QList<DiffHunk> hunks() const;

private:
    // Drops the common head and tail of the range; true when both sides
    // still hold something afterwards, otherwise the rest is marked changed.
    bool trim(Range &r);
    void markAll(const Range &r);

    // A run of equal elements from (x0, y0) to (x1, y1), in positions of the whole lists. It may
    // be empty, and then it is just the point at which to split.
    struct Snake
    {
        qsizetype x0, y0, x1, y1;
    };
    Snake middleSnake(const Range &r);

    // The longest common run around the least frequent common element, or
    // false when there is none (noCommon tells whether nothing is common).
    bool findAnchor(const Range &r, Range &anchor, bool &noCommon) const;

    const QList<int> &m_a;
    const QList<int> &m_b;
    std::vector<char> m_oldChanged;
    std::vector<char> m_newChanged;
    // Scratch space of middleSnake, refilled on each call; as members they keep their memory
    // between calls.
    std::vector<qsizetype> m_forward;
    std::vector<qsizetype> m_backward;
};

// With old 1 2 3 and new 1 3, the head 1 and the tail 3 go, the new side is empty, and 2 is marked
// as removed. The bounds are tested again for the tail, so an element taken by the head is not
// matched twice: old 1 1 against new 1 leaves one 1 marked.
bool ChangeMarker::trim(Range &r)
{
    while (r.a0 < r.a1 && r.b0 < r.b1 && m_a[r.a0] == m_b[r.b0]) {
        ++r.a0;
        ++r.b0;
    }
    while (r.a0 < r.a1 && r.b0 < r.b1 && m_a[r.a1 - 1] == m_b[r.b1 - 1]) {
        --r.a1;
        --r.b1;
    }
    if (r.a0 < r.a1 && r.b0 < r.b1)
        return true;
    markAll(r);
    return false;
}

void ChangeMarker::markAll(const Range &r)
{
    std::fill(m_oldChanged.begin() + r.a0, m_oldChanged.begin() + r.a1, 1);
    std::fill(m_newChanged.begin() + r.b0, m_newChanged.begin() + r.b1, 1);
}

// Indexes the old side by id, then tries each new element at its old positions and grows the match
// both ways. For old 1 2 1 3 5 and new 4 1 3 6, the first 1 gives a run of length 1, the second
// grows to 1 3, which is longer and holds the rarer 3, so the anchor is {2, 4, 1, 3}.
bool ChangeMarker::findAnchor(const Range &r, Range &anchor, bool &noCommon) const
{
    QHash<int, QList<qsizetype>> positions;
    for (qsizetype i = r.a0; i < r.a1; ++i)
        positions[m_a[i]].append(i);
    const auto count = [&](int id) {
        return positions.value(id).size();
    };

    noCommon = true;
    qsizetype bestCount = kMaxOccurrences;
    qsizetype bestLength = 0;
    for (qsizetype j = r.b0; j < r.b1;) {
        qsizetype next = j + 1;
        const auto found = positions.constFind(m_b[j]);
        if (found != positions.cend()) {
            noCommon = false;
            // Elements more frequent than the best run's rarest one are passed over, though
            // noCommon has already noted that they are shared.
            if (found->size() <= kMaxOccurrences && found->size() <= bestCount) {
                for (const qsizetype i : *found) {
                    qsizetype lowest = found->size();
                    qsizetype as = i, bs = j;
                    while (as > r.a0 && bs > r.b0 && m_a[as - 1] == m_b[bs - 1]) {
                        --as;
                        --bs;
                        // A run is rated by its rarest element, not by the one it was grown from.
                        lowest = std::min(lowest, count(m_a[as]));
                    }
                    qsizetype ae = i + 1, be = j + 1;
                    while (ae < r.a1 && be < r.b1 && m_a[ae] == m_b[be]) {
                        lowest = std::min(lowest, count(m_a[ae]));
                        ++ae;
                        ++be;
                    }
                    // New elements already covered by a run tried here are not used as starting
                    // points again.
                    next = std::max(next, be);
                    // With bestLength at 0 the first run tried is taken, so the search fails only
                    // if no shared element occurs 64 times or fewer.
                    if (ae - as > bestLength || lowest < bestCount) {
                        anchor = {as, ae, bs, be};
                        bestLength = ae - as;
                        bestCount = lowest;
                    }
                }
            }
        }
        j = next;
    }
    return bestLength > 0;
}

void ChangeMarker::histogram(Range whole)
{
    // A work list instead of recursion keeps the stack flat on any input.
    std::vector<Range> work{whole};
    while (!work.empty()) {
        Range r = work.back();
        work.pop_back();
        if (!trim(r))
            continue;
        Range anchor{};
        bool noCommon = false;
        if (findAnchor(r, anchor, noCommon)) {
            // The anchor stays unmarked and holds at least one element, so both parts are smaller
            // than the range and the loop ends.
            work.push_back({anchor.a1, r.a1, anchor.b1, r.b1});
            work.push_back({r.a0, anchor.a0, r.b0, anchor.b0});
        } else if (noCommon) {
            markAll(r);
        } else {
            myers(r);
        }
    }
}

// The snake in the middle of a shortest edit path (Myers 1986, section 4b):
// forward and backward searches run in turn until their paths overlap.
ChangeMarker::Snake ChangeMarker::middleSnake(const Range &r)
{
    const qsizetype n = r.a1 - r.a0, m = r.b1 - r.b0;
    const qsizetype delta = n - m;
    const bool odd = (delta & 1) != 0;
    const qsizetype maxD = (n + m + 1) / 2;
    // Diagonals k = x - y run from -maxD - 1 to maxD + 1 when neighbours are read, hence 2 * maxD
    // + 3 slots and pointers moved to the middle, so that k can be negative.
    const qsizetype off = maxD + 1;
    m_forward.assign(size_t(2 * maxD + 3), 0);
    m_backward.assign(size_t(2 * maxD + 3), 0);
    qsizetype *vf = m_forward.data() + off;
    qsizetype *vb = m_backward.data() + off;

    for (qsizetype d = 0; d <= maxD; ++d) {
        for (qsizetype k = -d; k <= d; k += 2) {
            // Takes the neighbour that reaches farther: from k + 1 a new element is inserted and x
            // stays, from k - 1 an old one is deleted and x grows by one. At d = 0 this reads the
            // zero in vf[1].
            qsizetype x =
                (k == -d || (k != d && vf[k - 1] < vf[k + 1])) ? vf[k + 1] : vf[k - 1] + 1;
            qsizetype y = x - k;
            const qsizetype xs = x, ys = y;
            while (x < n && y < m && m_a[r.a0 + x] == m_b[r.b0 + y]) {
                ++x;
                ++y;
            }
            vf[k] = x;
            // The same diagonal counted from the far end. The paths overlap once both x values add
            // up to n; an odd delta can only meet here, an even one only in the backward pass. Old
            // 1 against new 2 meets at d = 1 with an empty snake at (1, 0).
            const qsizetype c = delta - k;
            if (odd && c >= -(d - 1) && c <= d - 1 && vf[k] + vb[c] >= n)
                return {r.a0 + xs, r.b0 + ys, r.a0 + x, r.b0 + y};
        }
        for (qsizetype k = -d; k <= d; k += 2) {
            qsizetype x =
                (k == -d || (k != d && vb[k - 1] < vb[k + 1])) ? vb[k + 1] : vb[k - 1] + 1;
            qsizetype y = x - k;
            const qsizetype xs = x, ys = y;
            while (x < n && y < m && m_a[r.a1 - 1 - x] == m_b[r.b1 - 1 - y]) {
                ++x;
                ++y;
            }
            vb[k] = x;
            const qsizetype c = delta - k;
            if (!odd && c >= -d && c <= d && vb[k] + vf[c] >= n)
                return {r.a1 - x, r.b1 - y, r.a1 - xs, r.b1 - ys};
        }
    }
    // Not reached: the paths always meet by maxD.
    return {r.a0, r.b0, r.a0, r.b0};
}

void ChangeMarker::myers(Range r)
{
    // Ranges from histogram() are trimmed already, but MyersDiff and the halves below are not.
    if (!trim(r))
        return;
    // After trimming, both sides are non-empty and differ at both ends, so the
    // edit distance is at least 2 and each half below is strictly smaller.
    const Snake s = middleSnake(r);
    // The snake's elements are equal and stay unmarked. Each half gets about half of the edits,
    // which keeps the recursion shallow.
    myers({r.a0, s.x0, r.b0, s.y0});
    myers({s.x1, r.a1, s.y1, r.b1});
}

QList<DiffHunk> ChangeMarker::hunks() const
{
    QList<DiffHunk> result;
    const qsizetype n = m_a.size(), m = m_b.size();
    qsizetype i = 0, j = 0;
    while (i < n || j < m) {
        // Unmarked elements pair up in order, since both sides keep equally many of them.
        if (i < n && j < m && !m_oldChanged[size_t(i)] && !m_newChanged[size_t(j)]) {
            ++i;
            ++j;
            continue;
        }
        // Removed and added elements that touch make one hunk: old 1 2 3 against new 1 4 3 gives
        // {1, 1, 1, 1}.
        DiffHunk h{i, 0, j, 0};
        while (i < n && m_oldChanged[size_t(i)]) {
            ++i;
            ++h.oldCount;
        }
        while (j < m && m_newChanged[size_t(j)]) {
            ++j;
            ++h.newCount;
        }
        result.append(h);
    }
    return result;
}

} // namespace

QList<DiffHunk> HistogramDiff(const QList<int> &oldIds, const QList<int> &newIds)
{
    ChangeMarker marker(oldIds, newIds);
    marker.histogram({0, oldIds.size(), 0, newIds.size()});
    return marker.hunks();
}

QList<DiffHunk> MyersDiff(const QList<int> &oldIds, const QList<int> &newIds)
{
    ChangeMarker marker(oldIds, newIds);
    marker.myers({0, oldIds.size(), 0, newIds.size()});
    return marker.hunks();
}

QList<DiffHunk> DiffLines(const QStringList &oldLines, const QStringList &newLines)
{
    // Both sides must go through the same map, or equal lines would get different ids. The lines a
    // b a become 0 1 0.
    QHash<QString, int> ids;
    const auto intern = [&ids](const QStringList &lines) {
        QList<int> out;
        out.reserve(lines.size());
        for (const QString &line : lines) {
            auto it = ids.find(line);
            if (it == ids.end())
                it = ids.insert(line, int(ids.size()));
            out.append(it.value());
        }
        return out;
    };
    const QList<int> a = intern(oldLines);
    const QList<int> b = intern(newLines);
    return HistogramDiff(a, b);
}

} // namespace quillmark
