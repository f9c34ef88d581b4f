#pragma once

#include "document/headerfields.h"
#include "document/lines.h"
#include "draft/draftproof.h"

namespace quillmark {

// What the author says about the draft, and how its UPLOAD names the files.
struct DraftReadmeOptions
{
    // The header's Mod title, Mod version and Author; empty keeps the
    // readme's own (an empty field is left for the lint to name).
    QString title;
    QString version;
    QString author;
    // Yes or No as chosen; NotChosen decides from the draft: Yes when it
    // uploads install_mod.php or its changes touch the database layer.
    AffectsDbChoice affectsDb = AffectsDbChoice::NotChosen;
    // The UPLOAD step's body as the mod's package names the files ("files/x.php
    // to /include/"); empty: the new files' paths, as in the tree.
    QStringList uploadLines;
};

// The script a mod's readme runs once installed: install_mod.php at the
// forum's root, when the draft uploads it; empty otherwise.
QString DraftInstaller(const Draft &draft);

// Whether the draft's changes touch the database: a file of the database
// layer (include/dblayer/) changed or added, or new code that changes the
// schema (create_table, add_field, ALTER TABLE ...).
bool DraftTouchesDatabase(const Draft &draft, const SourceTree &modded);

// The readme with the drafted steps appended (numbered on from its own) and
// its header filled: Affected files gains the files the draft opens, Works on
// the stock tree's version unless it names it already (a header without one
// takes the tree's forum, PunBB or FluxBB, too), Affects DB and the fields
// the options give. When the draft uploads install_mod.php, a RUN and a
// DELETE of it follow the UPLOAD, as published readmes have them (the files
// the mod removes are deleted before the UPLOAD). A readme that titles its
// steps in two languages gets the new steps titled in both, its own
// translations first. The window's command and the CLI's both write this text.
DocumentText AppendDraftToReadme(const DocumentText &readme, const ProvedDraft &draft,
                                 const SourceTree &stock, const SourceTree &modded = {},
                                 const DraftReadmeOptions &options = {});

} // namespace quillmark
