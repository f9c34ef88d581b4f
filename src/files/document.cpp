/*
 * Ties an edited text to the file it came from. Opening takes two steps, read() and then take(),
 * so a read that fails or is dropped leaves the document as it was. save() settles the format
 * through formatFor(), hands text and format to SaveReadme(), and moves path, format, clean print
 * and stamp to the new file together, only after success. That stamp is what later calls of save()
 * and changedOnDisk() hold against the disk.
 */
#include "files/document.h"

#include "files/atomicwrite.h"
#include "files/nativepath.h"

#include <QDir>
#include <QHash>

namespace quillmark {

OpenResult Document::read(const QString &path)
{
    return OpenReadme(path);
}

Document::TextPrint Document::TextPrint::of(QStringView text)
{
    // Two hashes of independent seeds: a text edited into another of the
    // same size passes for clean by chance once in 2^128.
    return {
        text.size(),
        {qHash(text, size_t(0x51ed270b27f9e8a3ULL)), qHash(text, size_t(0x9e3779b97f4a7c15ULL))}};
}

// Assigning a fresh object puts back the initializer of each member, so a member added later is
// reset too, and the empty text counts as clean again.
void Document::reset()
{
    *this = Document();
}

void Document::take(const QString &path, const OpenResult &opened)
{
    m_path = path == u"-" ? QString() : path;
    m_format = FormatOf(opened.decoded);
    m_mixedLineEnds = opened.decoded.lineEnds.mixed();
    m_clean = TextPrint::of(opened.decoded.text);
    // Without a path the stamp keeps exists = false, and changedOnDisk() then answers false
    // without looking at the disk.
    m_stamp = m_path.isEmpty() ? FileStamp() : opened.stamp;
}

qsizetype Document::unencodableCount(const QString &text) const
{
    return m_format.encoding == TextEncoding::Windows1252
               ? CountUnencodable(text, m_format.encoding)
               : 0;
}

Document::Encoded Document::encode(const QString &text, UnencodableChoice choice) const
{
    Encoded encoded = formatFor(text, choice);
    if (encoded.ok)
        encoded.bytes = ReadmeFileBytes(text, encoded.format);
    return encoded;
}

Document::Encoded Document::formatFor(const QString &text, UnencodableChoice choice) const
{
    Encoded encoded;
    encoded.format = m_format;
    encoded.unencodable = unencodableCount(text);
    if (encoded.unencodable > 0) {
        switch (choice) {
        case UnencodableChoice::Refuse:
            // Returns with ok still false; the count set above tells how many characters stand in
            // the way.
            return encoded;
        case UnencodableChoice::SaveAsUtf8:
            encoded.format.encoding = TextEncoding::Utf8;
            break;
        case UnencodableChoice::WriteQuestionMarks:
            // The encoding stays Windows-1252 and the count stays above 0 although ok becomes
            // true, so callers must test ok and not the count.
            break;
        }
    }
    encoded.ok = true;
    return encoded;
}

Document::SaveOutcome Document::save(const QString &text, const QString &path,
                                     const SaveOptions &options)
{
    SaveOutcome outcome;
    // The format only: the bytes are made once, as they are written.
    const Encoded encoded = formatFor(text, options.unencodable);
    if (!encoded.ok) {
        outcome.status = SaveStatus::Unencodable;
        outcome.unencodable = encoded.unencodable;
        return outcome;
    }
    // Only the document's own file is compared with what it was; a file
    // chosen under another name is replaced as the user asked.
    const bool ownFile = !m_path.isEmpty() && path == m_path && m_stamp.exists;
    // Null switches the comparison off: for an untitled document, another path, a stamp of no
    // file, or a change the user chose to overwrite.
    const FileStamp *expected = ownFile && !options.overwriteChanges ? &m_stamp : nullptr;
    const SaveResult saved = SaveReadme(path, text, encoded.format, expected);
    if (!saved.ok) {
        outcome.status = saved.changedOnDisk ? SaveStatus::ChangedOnDisk : SaveStatus::Failed;
        outcome.error = saved.error;
        outcome.reason = saved.reason;
        return outcome;
    }
    // A failure has returned above with the old members intact, so the text is still judged
    // against the last good save.
    m_path = path;
    m_format = encoded.format;
    m_mixedLineEnds = false;
    m_clean = TextPrint::of(text);
    m_stamp = saved.stamp;
    outcome.status = SaveStatus::Saved;
    return outcome;
}

bool Document::changedOnDisk() const
{
    if (m_path.isEmpty() || !m_stamp.exists)
        return false;
    // A file that was touched or replaced but holds the same bytes is not reported, for
    // SameContent() ignores time and inode.
    return !SameContent(CurrentStamp(NativePath(m_path), m_stamp, StampCheck::Record), m_stamp);
}

void Document::removeStaleTemporaries() const
{
    if (!m_path.isEmpty())
        RemoveStaleTemporaries(NativePath(m_path));
}

} // namespace quillmark
