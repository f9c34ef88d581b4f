/*
 * Lists a package folder at its first request and keeps the result, failures included. A returned
 * reference holds until another folder is added or forget() is called.
 */
#include "lsp/packagecache.h"

namespace quillmark {

const PackageCache::Entry &PackageCache::package(const QString &folder, bool *fresh)
{
    auto found = m_entries.find(folder);
    if (fresh)
        *fresh = found == m_entries.end();
    if (found == m_entries.end()) {
        ModPackageReadResult read = ReadModPackage(folder);
        found = m_entries.insert(folder, {read.ok, std::move(read.package), read.error});
    }
    return found.value();
}

} // namespace quillmark
