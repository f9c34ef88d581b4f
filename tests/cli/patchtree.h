#pragma once

// Applying quillmark-cli install --diff to a scratch copy of a tree with
// patch(1), and checking it with git apply, for the tests of the install.

#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace quillmark::test {

using namespace Qt::StringLiterals;

// A name of a "--- " or "+++ " line: as written, or in C quotes
// ("a/my file.php"), without its "a/" or "b/"; empty for /dev/null.
inline QString DiffLineName(const QByteArray &field)
{
    QByteArray name = field;
    if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"')) {
        QByteArray plain;
        for (qsizetype i = 1; i + 1 < name.size(); ++i) {
            char c = name.at(i);
            if (c == '\\' && i + 2 < name.size()) {
                const char e = name.at(++i);
                if (e >= '0' && e <= '7' && i + 2 < name.size()) {
                    c = char(name.mid(i, 3).toInt(nullptr, 8));
                    i += 2;
                } else {
                    c = e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
                }
            }
            plain += c;
        }
        name = plain;
    }
    if (name == "/dev/null")
        return {};
    return QFile::decodeName(name.mid(2));
}

// The files a diff changes or deletes (its "--- a/PATH" lines), copied from
// the tree to the scratch folder; a file the diff creates is not there.
inline bool CopyPatchedFiles(const QString &tree, const QByteArray &diff, const QString &scratch)
{
    const QList<QByteArray> lines = diff.split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        // A file's two name lines, not a removed line "-- x" of a hunk.
        const QByteArray &line = lines.at(i);
        if (!line.startsWith("--- ") || !lines.at(i + 1).startsWith("+++ ") ||
            !(line.startsWith("--- a/") || line.startsWith("--- \"a/")))
            continue;
        const QString path = DiffLineName(line.mid(4));
        if (path.isEmpty())
            continue;
        QFile source(tree + u'/' + path);
        if (!source.open(QIODevice::ReadOnly) ||
            !WriteFileBytes(scratch + u'/' + path, source.readAll()))
            return false;
    }
    return true;
}

// A tool run in the scratch folder with the diff on its standard input.
inline bool RunOnDiff(const QString &scratch, const QString &program, const QStringList &arguments,
                      const QByteArray &diff, QByteArray *log)
{
    QProcess process;
    process.setWorkingDirectory(scratch);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // git apply outside a repository works on the folder as it is.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"GIT_CEILING_DIRECTORIES"_s, QDir(scratch).absolutePath());
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.write(diff);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        return false;
    *log = process.readAll();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The files a diff names, copied from the tree to a scratch folder and
// patched there with patch -p1, strictly (no fuzz, no offset hidden: the
// hunks must apply as written). Gives every file of the scratch folder
// afterwards, by path relative to it: a file the diff deletes is gone.
struct Patched
{
    bool ok = false;
    QByteArray log;
    QMap<QString, QByteArray> files;
};

inline Patched ApplyWithPatch(const QString &tree, const QByteArray &diff)
{
    Patched patched;
    QTemporaryDir scratch;
    if (!CopyPatchedFiles(tree, diff, scratch.path()))
        return patched;
    patched.ok = RunOnDiff(scratch.path(), u"patch"_s,
                           {u"-p1"_s, u"--fuzz=0"_s, u"--batch"_s, u"--no-backup-if-mismatch"_s},
                           diff, &patched.log) &&
                 !patched.log.contains("offset");
    const QDir root(scratch.path());
    for (const auto &[path, bytes] : SnapshotFolder(scratch.path()).asKeyValueRange())
        patched.files.insert(root.relativeFilePath(path), bytes);
    return patched;
}

// Whether git apply --check takes the diff on a scratch copy of the files it
// names, as it would on the forum's folder; *log gets what git said.
inline bool GitApplyChecks(const QString &tree, const QByteArray &diff, QByteArray *log)
{
    QTemporaryDir scratch;
    return CopyPatchedFiles(tree, diff, scratch.path()) &&
           RunOnDiff(scratch.path(), u"git"_s, {u"apply"_s, u"--check"_s, u"-"_s}, diff, log);
}

} // namespace quillmark::test
