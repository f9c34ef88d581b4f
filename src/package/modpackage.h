#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quillmark {

// A mod as its author publishes it: a folder holding the readme and the files
// the readme uploads, either beside the readme or under "files/" or
// "upload/" (the layout root).
struct ModPackage
{
    QString folder;     // absolute path of the package's folder
    QString layoutRoot; // "files", "upload", or empty: the files stand beside the readme
    // Every file of the package that an UPLOAD may name, relative to the
    // folder with "/" between names, sorted.
    QStringList files;
    // The files left out of that list by the documentation rule (readmes,
    // licences, screenshots, notes, the author's own archives), sorted.
    QStringList documents;

    bool isEmpty() const { return folder.isEmpty(); }
    // Whether the path names a folder of the package that holds files.
    bool hasFolder(QStringView path) const;
    // The files under the folder (every file for an empty path), sorted.
    QStringList filesUnder(QStringView under) const;
    // The path a package file is uploaded to when the readme names no
    // destination: relative to the layout root when under it.
    QString placeOf(const QString &file) const;
};

struct ModPackageReadResult
{
    bool ok = false;
    ModPackage package;
    QString error; // plain words naming the folder, when !ok
};

// Lists the package's files; reads none of them. Only regular files count;
// links and hidden files are left out. A folder of more than kMaxPackageFiles
// files or kMaxPackageBytes bytes is refused.
ModPackageReadResult ReadModPackage(const QString &folder);

constexpr qsizetype kMaxPackageFiles = 20000;
constexpr qint64 kMaxPackageBytes = 512ll * 1024 * 1024;

// The documentation rule: true for a readme, a licence or a screenshot
// anywhere in the package, and at the package's root for notes (".txt",
// ".md", a name without an extension, "howto", "todo" and the like) and
// archives (".zip", ".tar.gz" ...). Paths relative to the package's folder.
bool IsPackageDocument(QStringView path);

// The package a readme comes with when none is given: its folder, when that
// holds anything besides documents (the readme itself among them). Empty
// otherwise, and for standard input.
QString DefaultPackageFolder(const QString &readmePath);

// The package's readmes: the documents at its root that hold step markers.
QStringList PackageReadmes(const ModPackage &package);

// The bytes of one of the package's files; empty with *ok false when it
// cannot be read.
QByteArray ReadPackageFile(const ModPackage &package, const QString &file, bool *ok = nullptr);

} // namespace quillmark
