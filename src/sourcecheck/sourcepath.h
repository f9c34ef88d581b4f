#pragma once

#include "sourcecheck/sourcetree.h"

namespace quillmark {

// The tree's path for a file as a readme's OPEN step names it, or empty when
// the tree has no such file. Tried in order: the name as given; with "\" as
// "/" and a leading "/" or "./" dropped; "[language]" (and the like) as
// "English"; the first word only; the same without regard to case; last, the
// one file of the tree with that file name, when exactly one has it.
QString ResolveSourcePath(const QString &named, const SourceTree &tree);

// A name as a readme writes it, as a path from the forum's root: "\" as "/",
// a leading "/" or "./" and a trailing "/" dropped ("/img/old/" is "img/old").
QString CleanSourcePath(QString path);

} // namespace quillmark
