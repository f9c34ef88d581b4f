/*
 * Rewrites a typed file name's non-ASCII characters as single escaped bytes, then checks on disk
 * that only the rewritten spelling exists.
 */
#include "ui/latin1spelling.h"

#include "files/nativepath.h"

#include <sys/stat.h>

namespace quillmark {

namespace {

bool Exists(const QString &path)
{
    struct stat info = {};
    return ::stat(NativePath(path).constData(), &info) == 0;
}

} // namespace

QString ExistingLatin1Spelling(const QString &path)
{
    // Folders keep their typed spelling; with no slash, -1 + 1 starts the scan at 0.
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    QString spelled = path;
    bool changed = false;
    for (qsizetype i = nameStart; i < spelled.size(); ++i) {
        const char16_t c = spelled[i].unicode();
        if (c > 0xFF)
            return {}; // no Latin-1 spelling
        // é (0xE9) becomes 0xDCE9; ASCII is the same byte either way.
        if (c >= 0x80) {
            // The escape that NativePath writes back as the byte itself.
            spelled[i] = QChar(char16_t(0xDC00 + c));
            changed = true;
        }
    }
    if (!changed || Exists(path) || !Exists(spelled))
        return {};
    return spelled;
}

} // namespace quillmark
