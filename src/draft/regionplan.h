#pragma once

#include "draft/draftstep.h"

#include <QStringList>

namespace quillmark {

// One changed region of a file: the lines [start, end) of the file as the
// earlier steps leave it become the replacement lines.
struct ChangedRegion
{
    qsizetype start = 0;
    qsizetype end = 0;
    QStringList replacement;
};

// The FIND and the edit that make one region's change.
struct RegionPlan
{
    bool ok = false;
    QString reason; // why no plan was found, in plain words, when !ok
    DraftStep find; // unused when the edit is AT THE END OF FILE ADD
    DraftStep edit;
    // The code located, [first, last] of the file before the edit.
    qsizetype first = 0;
    qsizetype last = 0;
    // Where the next region's FIND starts at the earliest in the file after
    // the edit: the line after the edited code, so that FINDs do not overlap,
    // or, when nothing there will do, where the search for the next FIND
    // starts (the first line of this one, where the edit leaves it).
    qsizetype nextFrom = 0;
    qsizetype nextSearchFrom = 0;
};

// Where a region's FIND may start: from `preferred` on when anything there
// will do, otherwise from `earliest` on (never before it).
struct FindStart
{
    qsizetype preferred = 0;
    qsizetype earliest = 0;
};

// Plans the region with the fewest context lines around it that make the FIND
// stand at one place of the file, as code is compared when it is looked for
// (blank lines skipped, white space runs counted as one). Context lines that
// are blank or hold no letter or digit are passed over in favour of ones that
// say more. A pure insertion becomes
// AFTER, ADD below its context or BEFORE, ADD above it; anything else, and an
// insertion whose code begins or ends with a blank line, becomes REPLACE WITH
// with the context written again around the new lines. Code added at the end
// of a file where no context will do (an empty file above all) becomes AT THE
// END OF FILE ADD, which needs no FIND.
RegionPlan PlanRegion(const QStringList &lines, const ChangedRegion &region, FindStart from);

} // namespace quillmark
