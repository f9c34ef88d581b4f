/*
 * Moves a readme between a command and a file or standard stream. ReadReadme loads it into a
 * Document; the command then passes that Document, its new text and the choices of an OutputChoice
 * to WriteReadme. An OutputChoice is constructed before the arguments are parsed, to register its
 * options, and resolved afterwards. ReadReadme and the usage checks print their own errors, while
 * WriteReadme and NotAFolder only return the message.
 */
#include "cli/readmeio.h"

#include "cli/cli.h"
#include "cli/commandparser.h"
#include "cli/console.h"
#include "files/nativepath.h"
#include "files/readmefile.h"
#include "files/systemreason.h"

#include <QDir>
#include <QTemporaryFile>

#include <cerrno>

#include <sys/stat.h>

namespace quillmark {

namespace {

QString Quoted(const QString &path)
{
    return u'"' + QDir::toNativeSeparators(path) + u'"';
}

// Follows symbolic links, and answers false when the path cannot be examined at all.
bool IsFolder(const QByteArray &nativePath)
{
    struct stat status = {};
    return ::stat(nativePath.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The folder a new file at the path goes in.
QByteArray FolderOf(const QString &path)
{
    // "docs/readme.txt" gives "docs", "/readme.txt" gives "/", and a bare "readme.txt" gives ".",
    // the working folder.
    const QByteArray native = NativePath(path);
    const qsizetype slash = native.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : native.left(slash);
}

// Standard input goes through a scratch file, so that it meets exactly the
// rules and messages of a file opened by name.
ReadmeInput ReadStandardInputReadme()
{
    ReadmeInput input;
    // Input over the limit comes back one byte longer than it, so the scratch file is still too
    // large when it is read below.
    const StandardInput read = ReadStandardInput(kMaxOpenBytes);
    if (!read.ok) {
        input.error = QStringLiteral("Cannot open standard input: an error occurred while "
                                     "reading it.");
        return input;
    }
    // Deletes its file when it goes out of scope, so it has to live until Document::read is done.
    QTemporaryFile scratch;
    // The flush matters: Document::read opens the file by name and would miss bytes still held in
    // the buffer.
    if (!scratch.open() || scratch.write(read.bytes) != read.bytes.size() || !scratch.flush()) {
        input.error = QStringLiteral("Cannot open standard input: it could not be held in a "
                                     "scratch file (%1).")
                          .arg(scratch.errorString());
        return input;
    }
    const OpenResult opened = Document::read(scratch.fileName());
    input.ok = opened.ok;
    input.decoded = opened.decoded;
    input.error = opened.error;
    // The message names the scratch file, which means nothing to the user. The replacement relies
    // on the file layer quoting paths just as Quoted does.
    input.error.replace(Quoted(scratch.fileName()), QStringLiteral("standard input"));
    if (opened.ok)
        input.document.take(kStandardStream.toString(), opened);
    return input;
}

ReadmeInput ReadFileReadme(const QString &path)
{
    const OpenResult opened = Document::read(path);
    // The values follow the order of ReadmeInput's fields; the document stays empty unless the
    // read succeeded.
    ReadmeInput input{opened.ok, opened.decoded, opened.error, {}};
    if (opened.ok)
        input.document.take(path, opened);
    return input;
}

} // namespace

ReadmeInput ReadReadme(const QString &path)
{
    ReadmeInput input = path == kStandardStream ? ReadStandardInputReadme() : ReadFileReadme(path);
    // The message can hold a file name, and that name can hold control characters, hence
    // PlainText.
    if (!input.ok)
        PrintError(PlainText(input.error) + u'\n');
    return input;
}

std::optional<UnencodableChoice> ParseUnencodableChoice(const QString &value)
{
    // Case does not matter: "UTF-8" and "CP1252" are accepted as well.
    const QString v = value.toLower();
    if (v == u"utf-8" || v == u"utf8")
        return UnencodableChoice::SaveAsUtf8;
    if (v == u"windows-1252" || v == u"cp1252")
        return UnencodableChoice::WriteQuestionMarks;
    return std::nullopt;
}

WriteResult WriteReadme(const Document &document, const QString &path, const QString &text,
                        UnencodableChoice choice)
{
    const QString name = path == kStandardStream ? QStringLiteral("standard output") : Quoted(path);
    // Shared by both ways of writing, so that a refusal reads the same for a file and for standard
    // output.
    const auto unencodable = [&](qsizetype count) {
        return WriteResult{false, QStringLiteral("Cannot save %1: %2 character(s) of this document "
                                                 "cannot be written in the Windows-1252 "
                                                 "encoding. Give --encoding utf-8 to save it as "
                                                 "UTF-8, or --encoding windows-1252 to write each "
                                                 "of them as \"?\".")
                                      .arg(name)
                                      .arg(count)};
    };
    if (path == kStandardStream) {
        // The whole text is encoded before the first byte goes out, so a refused text leaves
        // standard output untouched.
        const Document::Encoded encoded = document.encode(text, choice);
        if (!encoded.ok)
            return unencodable(encoded.unencodable);
        if (!WriteStandardOutput(encoded.bytes)) {
            // Taking the failure also clears it, so it is not reported a second time when the
            // program ends.
            const QString why = TakeStandardOutputFailure().value_or(SystemReason(EIO));
            return {false, QStringLiteral("Cannot save standard output: %1.").arg(why)};
        }
        return {true, {}};
    }
    // The caller's document is const, so save() works on a copy, and what it changes there is
    // dropped on return.
    Document saving = document;
    const Document::SaveOutcome saved = saving.save(text, path, {choice, false});
    switch (saved.status) {
    case Document::SaveStatus::Saved:
        return {true, {}};
    case Document::SaveStatus::Unencodable:
        return unencodable(saved.unencodable);
    case Document::SaveStatus::ChangedOnDisk:
        return {false, saved.error + QStringLiteral(" Nothing was written; run the command "
                                                    "again on the file as it is now.")};
    case Document::SaveStatus::Failed:
        break;
    }
    // The file layer reads "no such file or folder" when creating the file as
    // "the folder does not exist"; a folder that is there but takes no new
    // files (/proc, /sys) gets its own words.
    if (saved.reason == AsSentence(SystemReason(ENOENT)) && IsFolder(FolderOf(path))) {
        return {false, QStringLiteral("Cannot save %1: that folder does not accept new files.")
                           .arg(Quoted(path))};
    }
    return {false, saved.error};
}

std::optional<QString> NotAFolder(const QString &path)
{
    struct stat status = {};
    if (path.isEmpty() || ::stat(NativePath(path).constData(), &status) != 0) {
        // For an empty path stat() was not called and errno says nothing about it, so emptiness is
        // tested first.
        if (path.isEmpty() || errno == ENOENT)
            return std::nullopt; // the reader says that it does not exist
        return QStringLiteral("Cannot read the folder \"%1\": %2.").arg(path, SystemReason(errno));
    }
    if (S_ISDIR(status.st_mode))
        return std::nullopt;
    return QStringLiteral("Cannot read \"%1\" as a forum folder: it is not a folder.").arg(path);
}

std::optional<int> RefuseStandardInputTwice(const CommandParser &parser, const QStringList &files)
{
    // Only the exact text "-" counts; "./-" is an ordinary file.
    if (files.count(kStandardStream.toString()) > 1)
        return parser.usageError(QStringLiteral("\"-\" is given more than once; standard input "
                                                "can be read only once."));
    return std::nullopt;
}

// Keeps a reference to the parser, which must outlive this object.
OutputChoice::OutputChoice(CommandParser &parser) : m_parser(parser)
{
    parser.addOption(QCommandLineOption({QStringLiteral("i"), QStringLiteral("in-place")},
                                        QStringLiteral("Rewrite FILE itself.")));
    parser.addOption(QCommandLineOption({QStringLiteral("o"), QStringLiteral("output")},
                                        QStringLiteral("Write to OUT (\"-\": standard output, "
                                                       "the default)."),
                                        QStringLiteral("OUT")));
    parser.addOption(EncodingOption());
}

// Call it after the parser has parsed. The path is set only once every check has passed, so after
// a usage error path() is not to be used.
std::optional<int> OutputChoice::resolve(const QString &input)
{
    const bool inPlace = m_parser.isSet(QStringLiteral("in-place"));
    const bool output = m_parser.isSet(QStringLiteral("output"));
    if (inPlace && output)
        return m_parser.usageError(QStringLiteral("-i and -o cannot be given together."));
    if (inPlace && input == kStandardStream)
        return m_parser.usageError(QStringLiteral("-i cannot rewrite standard input."));
    if (output && m_parser.value(QStringLiteral("output")).isEmpty())
        return m_parser.usageError(QStringLiteral("-o needs a file name."));
    // Without --encoding the choice stays at Refuse, and WriteReadme then reports characters that
    // do not fit instead of writing them.
    if (m_parser.isSet(QStringLiteral("encoding"))) {
        const auto choice = ParseUnencodableChoice(m_parser.value(QStringLiteral("encoding")));
        if (!choice) {
            return m_parser.usageError(
                QStringLiteral("--encoding takes \"utf-8\" or \"windows-1252\"."));
        }
        m_unencodable = *choice;
    }
    // For the input "a.txt", -i gives "a.txt", "-o b.txt" gives "b.txt", and neither gives "-".
    m_path = inPlace  ? input
             : output ? m_parser.value(QStringLiteral("output"))
                      : kStandardStream.toString();
    return std::nullopt;
}

} // namespace quillmark
