#pragma once

#include "package/modpackage.h"

#include <QHash>
#include <QString>

#include <optional>

namespace quillmark {

// The mod packages of the open readmes, each folder listed once and again
// after forget() (a save: its files may have changed). A folder that cannot
// be read is remembered with its reason, so that it is said once.
class PackageCache
{
public:
    struct Entry
    {
        bool ok = false;
        ModPackage package;
        QString error; // plain words, when !ok
    };

    // The package in the folder, listed now if it was not yet; *fresh tells
    // whether it was.
    const Entry &package(const QString &folder, bool *fresh = nullptr);
    void forget() { m_entries.clear(); }

private:
    QHash<QString, Entry> m_entries;
};

} // namespace quillmark
