#pragma once

#include "sourcecheck/sourcetree.h"

#include <QStringList>

namespace quillmark {

// The forum version a tree declares, from the first of: include/common.php
// (define('FORUM_VERSION', ...)), cache/cache_config.php (o_cur_version of an
// installed forum), install.php ($punbb_version or FORUM_VERSION).
struct DeclaredVersion
{
    QString version; // empty when the tree declares none
    QString file;    // where it was read
};

DeclaredVersion ReadDeclaredVersion(const SourceTree &tree);

// The files ReadDeclaredVersion looks in, so that a partial tree holds them.
QStringList VersionDeclaringFiles();

// The header's "Works on ..." value (or its French form "Pour PunBB :"), as
// the header reader reads it; empty when the header has none.
QString ReadWorksOn(QStringView readme);

// Whether the version is one the "Works on" text names: an equal version, a
// prefix of it ("1.4", "1.4.*", "1.4.x"), or a lower bound ("1.5.11+").
bool WorksOnNames(const QString &worksOn, const QString &version);

struct VersionCheck
{
    QString declared; // the tree's version, empty when unknown
    QString worksOn;  // the readme's "Works on" text, empty when none
    bool mismatch = false;
    QString message; // plain words for the user; empty when there is nothing to say
};

VersionCheck CheckVersion(QStringView readme, const SourceTree &tree);

} // namespace quillmark
