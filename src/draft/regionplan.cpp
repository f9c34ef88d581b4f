#include "draft/regionplan.h"

#include "document/stepmarker.h"
#include "draft/codelines.h"

#include <optional>

namespace quillmark {

namespace {

// Context lines tried on the two sides together before giving up.
constexpr qsizetype kMaxContext = 64;

// A readme step's body loses blank lines at its ends; a lone "#" there could
// be taken for the line that frames a marker by readers that strip those.
bool ReadsBackWhole(QStringView line)
{
    return !IsBlankCodeLine(line) && line.trimmed() != u"#";
}

bool EndsAreCode(const QStringList &body)
{
    return !body.isEmpty() && ReadsBackWhole(body.first()) && ReadsBackWhole(body.last());
}

bool HoldsMarker(const QStringList &lines)
{
    for (const QString &line : lines)
        if (IsStepMarkerLine(line))
            return true;
    return false;
}

class Planner
{
public:
    Planner(const QStringList &lines, const ChangedRegion &region, FindStart from)
        : m_lines(lines), m_region(region), m_compared(lines), m_from(from)
    {
        const qsizetype s = region.start, e = region.end;
        for (qsizetype i = s - 1; i >= from.earliest && i >= 0; --i)
            if (!IsBlankCodeLine(lines[i]))
                m_above.append(i);
        for (qsizetype i = e; i < lines.size(); ++i)
            if (!IsBlankCodeLine(lines[i]))
                m_below.append(i);
    }

    RegionPlan plan();

private:
    struct Window
    {
        qsizetype top;
        qsizetype bottom;
        qsizetype weak;
    };
    std::optional<Window> window(qsizetype above, qsizetype below, qsizetype windowFrom) const;
    std::optional<RegionPlan> tryWindow(const Window &w, bool allowWeak, qsizetype countFrom) const;
    // The best window that starts at or after windowFrom and whose code
    // stands at one place among those starting at or after countFrom.
    std::optional<RegionPlan> search(bool allowWeak, qsizetype windowFrom,
                                     qsizetype countFrom) const;

    const QStringList &m_lines;
    const ChangedRegion &m_region;
    ComparedLines m_compared;
    QList<qsizetype> m_above; // non-blank lines above the region, nearest first
    QList<qsizetype> m_below; // non-blank lines from the region's end, nearest first
    FindStart m_from;
};

// The code window with `above` context lines over the region and `below`
// under it; its first and last lines are never blank, since blank lines at
// the ends of a FIND are not part of what it locates.
std::optional<Planner::Window> Planner::window(qsizetype above, qsizetype below,
                                               qsizetype windowFrom) const
{
    const qsizetype s = m_region.start, e = m_region.end;
    if (above > m_above.size() || below > m_below.size())
        return std::nullopt;
    qsizetype top = 0, bottom = 0;
    // With no context above, the window starts at the region's first line:
    // its own, not blank; or, for an empty region, the line right under it
    // when that line is taken as context below.
    if (above > 0)
        top = m_above[above - 1];
    else if ((s < e && !IsBlankCodeLine(m_lines[s])) ||
             (s == e && below > 0 && m_below.first() == s))
        top = s;
    else
        return std::nullopt;
    if (below > 0)
        bottom = m_below[below - 1];
    else if (s < e && !IsBlankCodeLine(m_lines[e - 1]))
        bottom = e - 1;
    else if (s == e && above > 0 && m_above.first() == s - 1)
        bottom = s - 1;
    else
        return std::nullopt;
    if (top < windowFrom)
        return std::nullopt;
    qsizetype weak = 0;
    for (qsizetype k = 0; k < above; ++k)
        weak += IsWeakCodeLine(m_lines[m_above[k]]);
    for (qsizetype k = 0; k < below; ++k)
        weak += IsWeakCodeLine(m_lines[m_below[k]]);
    return Window{top, bottom, weak};
}

std::optional<RegionPlan> Planner::tryWindow(const Window &w, bool allowWeak,
                                             qsizetype countFrom) const
{
    const qsizetype s = m_region.start, e = m_region.end;
    const QStringList find = m_lines.mid(w.top, w.bottom - w.top + 1);
    if (!allowWeak) {
        bool telling = false;
        for (const QString &line : find)
            telling = telling || !IsWeakCodeLine(line);
        if (!telling)
            return std::nullopt;
    }
    RegionPlan plan;
    if (s == e && w.bottom == s - 1) {
        plan.edit = {StepRole::AddAfter, m_region.replacement, 0};
    } else if (s == e && w.top == s) {
        plan.edit = {StepRole::AddBefore, m_region.replacement, 0};
    } else {
        QStringList body = m_lines.mid(w.top, s - w.top);
        body += m_region.replacement;
        body += m_lines.mid(e, w.bottom + 1 - e);
        plan.edit = {StepRole::Replace, body, 0};
    }
    // The body's blank lines at either end would be lost when the readme is
    // read back; an empty REPLACE WITH is fine (the code is removed).
    const bool emptyReplace = plan.edit.action == StepRole::Replace && plan.edit.body.isEmpty();
    if (!emptyReplace && !EndsAreCode(plan.edit.body))
        return std::nullopt;
    if (!EndsAreCode(find) || HoldsMarker(find) || HoldsMarker(plan.edit.body))
        return std::nullopt;
    if (m_compared.places(w.top, w.bottom, countFrom) != 1)
        return std::nullopt;
    plan.ok = true;
    plan.find = {StepRole::Find, find, w.top + 1};
    plan.first = w.top;
    plan.last = w.bottom;
    const qsizetype growth = m_region.replacement.size() - (e - s);
    plan.nextFrom = w.bottom + 1 + growth;
    // The player goes on from the code located; BEFORE, ADD moves it down.
    plan.nextSearchFrom =
        w.top + (plan.edit.action == StepRole::AddBefore ? m_region.replacement.size() : 0);
    return plan;
}

std::optional<RegionPlan> Planner::search(bool allowWeak, qsizetype windowFrom,
                                          qsizetype countFrom) const
{
    for (qsizetype context = 0; context <= kMaxContext; ++context) {
        std::optional<RegionPlan> best;
        qsizetype bestWeak = 0;
        // More context above first: AFTER, ADD wins a tie with BEFORE, ADD.
        for (qsizetype above = context; above >= 0; --above) {
            const std::optional<Window> w = window(above, context - above, windowFrom);
            if (!w || (best && w->weak >= bestWeak))
                continue;
            if (std::optional<RegionPlan> p = tryWindow(*w, allowWeak, countFrom)) {
                best = p;
                bestWeak = w->weak;
            }
        }
        if (best)
            return best;
        if (context > m_above.size() + m_below.size())
            break;
    }
    return std::nullopt;
}

RegionPlan Planner::plan()
{
    // Unique in the whole file first; then, as the search for a FIND starts at
    // the previous one, unique from there on; clear of the previous edit before
    // overlapping it; a FIND of lone braces last.
    for (const bool allowWeak : {false, true}) {
        for (const qsizetype windowFrom : {m_from.preferred, m_from.earliest}) {
            if (std::optional<RegionPlan> p = search(allowWeak, windowFrom, 0))
                return *p;
            if (std::optional<RegionPlan> p = search(allowWeak, windowFrom, m_from.earliest))
                return *p;
        }
    }
    // Code added below the last line needs no context: an empty file has
    // none, and a file's last lines may stand elsewhere too.
    const qsizetype s = m_region.start, e = m_region.end;
    const QStringList &added = m_region.replacement;
    const bool atEnd = s == e && s == m_lines.size();
    if (atEnd && EndsAreCode(added) && !HoldsMarker(added)) {
        RegionPlan p;
        p.ok = true;
        p.edit = {StepRole::AddAtEnd, added, 0};
        p.first = p.last = s;
        p.nextFrom = p.nextSearchFrom = s + added.size();
        return p;
    }
    RegionPlan failed;
    if (HoldsMarker(added))
        failed.reason = QStringLiteral("the code holds a line that reads as a step marker");
    else if (atEnd && m_lines.isEmpty())
        failed.reason = QStringLiteral("the file is empty, and the code added begins or ends "
                                       "with a blank line or a lone \"#\", which a step "
                                       "cannot hold");
    else
        failed.reason = QStringLiteral("no context around the change stands at one place");
    return failed;
}

} // namespace

RegionPlan PlanRegion(const QStringList &lines, const ChangedRegion &region, FindStart from)
{
    return Planner(lines, region, from).plan();
}

} // namespace quillmark
