#pragma once

// Applying quillmark-cli install --diff to a scratch copy of a tree with
// patch(1), for the tests of the install.

#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

namespace quillmark::test {

using namespace Qt::StringLiterals;

// The files a diff names ("+++ b/PATH" after "--- a/PATH"), copied from the
// tree to a scratch folder and patched there with patch -p1, strictly (no
// fuzz, no offset hidden: the hunks must apply as written). Gives every file
// of the scratch folder afterwards, by path relative to it.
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
    const QList<QByteArray> lines = diff.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (!lines.at(i - 1).startsWith("--- a/") || !lines.at(i).startsWith("+++ b/"))
            continue;
        const QString path = QString::fromUtf8(lines.at(i).mid(6));
        QFile source(tree + u'/' + path);
        if (!source.open(QIODevice::ReadOnly) ||
            !WriteFileBytes(scratch.filePath(path), source.readAll()))
            return patched;
    }
    QProcess patch;
    patch.setWorkingDirectory(scratch.path());
    patch.setProcessChannelMode(QProcess::MergedChannels);
    patch.start(u"patch"_s, {u"-p1"_s, u"--fuzz=0"_s, u"--batch"_s, u"--no-backup-if-mismatch"_s});
    patch.write(diff);
    patch.closeWriteChannel();
    if (!patch.waitForFinished(60000))
        return patched;
    patched.log = patch.readAll();
    patched.ok = patch.exitStatus() == QProcess::NormalExit && patch.exitCode() == 0 &&
                 !patched.log.contains("offset");
    const QDir root(scratch.path());
    for (const auto &[path, bytes] : SnapshotFolder(scratch.path()).asKeyValueRange())
        patched.files.insert(root.relativeFilePath(path), bytes);
    return patched;
}

} // namespace quillmark::test
