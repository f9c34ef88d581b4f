#pragma once

#include "draft/draftstep.h"
#include "draft/opaquefiles.h"
#include "sourcecheck/sourcetree.h"

#include <functional>

namespace quillmark {

// A changed region that the draft leaves out, with where it stands.
struct LeftOutRegion
{
    QString file;
    qsizetype stockLine = 0;  // 1-based first line of the region in the stock file
    qsizetype moddedLine = 0; // 1-based first line of its replacement in the modded file
    QString reason;           // plain words

    friend bool operator==(const LeftOutRegion &, const LeftOutRegion &) = default;
};

struct Draft
{
    QList<DraftStep> steps;
    // The UPLOAD list: files only in the modded tree, and files that are not
    // text on both sides and differ (a new copy replaces the old).
    QStringList added;
    QStringList removed; // only in the stock tree: the DELETE list
    QStringList edited;  // in both and changed: one OPEN each
    QList<LeftOutRegion> leftOut;
};

// Proves one file's steps (an OPEN and its FIND and edit pairs): true when
// playing them against the stock text gives the expected lines (line ends
// aside) with every FIND located at one place.
using FileStepsProof =
    std::function<bool(const QString &path, const QString &stockText, const QList<DraftStep> &steps,
                       const QStringList &expectedLines)>;

// Drafts the steps that turn the stock tree into the modded one: DELETE of the
// removed files, UPLOAD of the new ones, then for each changed file its OPEN
// and, per changed region, a FIND and its edit, then SAVE/UPLOAD. With a
// proof, a file's steps are played before they are kept, and a region they do
// not reproduce is left out (and reported) and the file drafted again
// without it. The opaque files (images and the like) count for UPLOAD and
// DELETE only.
Draft DraftSteps(const SourceTree &stock, const SourceTree &modded,
                 const FileStepsProof &proof = {}, const OpaqueFiles &stockOpaque = {},
                 const OpaqueFiles &moddedOpaque = {});

} // namespace quillmark
