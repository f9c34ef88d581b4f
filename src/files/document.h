#pragma once

#include "files/filestamp.h"
#include "files/readmefile.h"

#include <QString>

namespace quillmark {

// What to do with characters that a Windows-1252 file cannot hold.
enum class UnencodableChoice { Refuse, SaveAsUtf8, WriteQuestionMarks };

// One readme's life between the disk and whoever edits it (the window, a
// command of quillmark-cli): which file it is, how its text becomes bytes
// (encoding, line ends, ending), the text last opened or saved, and what the
// file was then, so that a change another program made is noticed.
class Document
{
public:
    // Reads a file as Open does; nothing changes until take().
    static OpenResult read(const QString &path);

    // A new, untitled document: Windows-1252, CR LF, one at the end.
    void reset();
    // Becomes the file read from the path: clean with its text. A path of
    // "-" (standard input) has no file to save back to.
    void take(const QString &path, const OpenResult &opened);

    // The file last opened or saved; empty while there is none.
    const QString &path() const { return m_path; }
    bool isUntitled() const { return m_path.isEmpty(); }
    const ReadmeFormat &format() const { return m_format; }
    // The opened file used more than one kind of line end; it is saved with
    // the one most of its lines use (format().lineEnd) throughout.
    bool mixedLineEnds() const { return m_mixedLineEnds; }

    // Whether the text is the one last opened or saved (the empty text for a
    // new document). Only the text's size and a 128-bit hash of it are kept,
    // not a second copy of a large file's text.
    bool isClean(QStringView text) const
    {
        return text.size() == m_clean.size && TextPrint::of(text) == m_clean;
    }

    // Characters of the text that a Windows-1252 document cannot hold; 0 in
    // every other encoding.
    qsizetype unencodableCount(const QString &text) const;

    enum class SaveStatus { Saved, Unencodable, ChangedOnDisk, Failed };
    struct SaveOptions
    {
        UnencodableChoice unencodable = UnencodableChoice::Refuse;
        // Replace the document's own file even if another program changed it.
        bool overwriteChanges = false;
    };
    struct SaveOutcome
    {
        SaveStatus status = SaveStatus::Failed;
        qsizetype unencodable = 0; // for Unencodable: how many characters
        QString error;             // for ChangedOnDisk and Failed, naming the file
        QString reason;            // the same without the file name, as a sentence
    };
    // Writes the text to the path atomically in the document's format. A
    // Windows-1252 text with characters it cannot hold is written only as
    // the choice says. When the path is the document's own file and another
    // program has changed that since it was opened or last saved, nothing is
    // written unless the options say to overwrite. Once saved, the document
    // is that file, clean with this text.
    SaveOutcome save(const QString &text, const QString &path, const SaveOptions &options);

    // The bytes the text would be saved as, and the format they are in;
    // nothing (with the count) when refused for unencodable characters.
    struct Encoded
    {
        bool ok = false;
        qsizetype unencodable = 0;
        ReadmeFormat format;
        QByteArray bytes;
    };
    Encoded encode(const QString &text, UnencodableChoice choice) const;

    // Whether the file is no longer what was last opened or saved: the
    // system's record first, the bytes only when that does not tell.
    bool changedOnDisk() const;
    // The file as it was last opened or saved, or as last seen changed.
    const FileStamp &stamp() const { return m_stamp; }

    // Removes what killed saves of the document's file left behind.
    void removeStaleTemporaries() const;

private:
    // encode() without the bytes.
    Encoded formatFor(const QString &text, UnencodableChoice choice) const;

    // What tells one text from another without keeping it.
    struct TextPrint
    {
        qsizetype size = 0;
        size_t hash[2] = {};
        static TextPrint of(QStringView text);
        friend bool operator==(const TextPrint &, const TextPrint &) = default;
    };

    QString m_path;
    ReadmeFormat m_format;
    bool m_mixedLineEnds = false;
    TextPrint m_clean = TextPrint::of(QStringView());
    FileStamp m_stamp;
};

} // namespace quillmark
