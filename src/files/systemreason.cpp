/*
 * Turns an errno into a lower-case phrase without a full stop, which callers set inside a longer
 * message or pass through AsSentence to stand alone.
 */
#include "files/systemreason.h"

#include <cerrno>
#include <cstring>

namespace quillmark {

QString SystemReason(int error)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("the disk is full");
#ifdef EDQUOT
    case EDQUOT:
        return QStringLiteral("your share of the disk (quota) is used up");
#endif
    case EFBIG:
        return QStringLiteral("the file would be larger than this system allows");
    // Worded for saving, like ENOENT below: ReadReason in files/readmefile.cpp answers these three
    // codes itself before it falls back to this function.
    case EACCES:
    case EPERM:
        return QStringLiteral("you do not have permission to write there");
    case EROFS:
        return QStringLiteral("the disk is read-only");
    case ENOENT:
        return QStringLiteral("the folder does not exist (any more)");
    case ENOTDIR:
        return QStringLiteral("a part of the path is not a folder");
    case ENAMETOOLONG:
        return QStringLiteral("the file name is too long");
    case ELOOP:
        return QStringLiteral("the path has too many symbolic links");
    case EIO:
        return QStringLiteral("the disk reported an error");
    case EISDIR:
        return QStringLiteral("it is a folder, not a file");
    default:
        break;
    }
    // strerror's text is in the locale's encoding and its buffer may be reused by a later call, so
    // it is copied at once.
    return QStringLiteral("the system reported \"%1\"")
        .arg(QString::fromLocal8Bit(std::strerror(error)));
}

QString AsSentence(const QString &why)
{
    // An empty reason has no first character to raise.
    if (why.isEmpty())
        return why;
    QString sentence = why;
    sentence[0] = sentence[0].toUpper();
    if (!sentence.endsWith(u'.'))
        sentence += u'.';
    return sentence;
}

} // namespace quillmark
