/*
 * Wraps QCommandLineParser for one command. Options and positionals are registered first, then
 * parse() runs, and the accessors answer from what it found. A status returned by parse() or
 * usageError() is meant to be handed on as the exit status, and both print the same help text,
 * built from the synopsis lines.
 */
#include "cli/commandparser.h"

#include "cli/cli.h"
#include "cli/console.h"

namespace quillmark {

CommandParser::CommandParser(const QString &command, const QStringList &synopsis,
                             const QString &description)
    : m_command(command), m_synopsis(synopsis)
{
    m_parser.setApplicationDescription(description);
    // Lets "-encoding" work like "--encoding". The price is that short options cannot be joined:
    // "-io" is looked up as one option named "io".
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.addOption(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                                          QStringLiteral("Show this help.")));
}

void CommandParser::addPositional(const QString &name, const QString &description)
{
    m_parser.addPositionalArgument(name, description);
}

std::optional<int> CommandParser::parse(const QStringList &arguments)
{
    // QCommandLineParser skips the first entry as the program's name, so without it the first real
    // argument would be lost. Errors are looked at before help: an unknown option beside --help is
    // still a usage error.
    if (!m_parser.parse(QStringList{QStringLiteral("quillmark-cli")} + arguments))
        return usageError(m_parser.errorText());
    if (m_parser.isSet(QStringLiteral("help"))) {
        PrintOut(helpText());
        return kExitOk;
    }
    return std::nullopt;
}

int CommandParser::usageError(const QString &reason) const
{
    // Both values go into one arg() call, so a "%1" inside the reason is not substituted again.
    PrintError(QStringLiteral("quillmark-cli %1: %2\n\n").arg(m_command, PlainText(reason)));
    PrintError(helpText());
    return kExitError;
}

QString CommandParser::helpText() const
{
    // QCommandLineParser's own text, with our usage lines in place of its first one.
    QString text;
    for (qsizetype i = 0; i < m_synopsis.size(); ++i) {
        // Seven spaces, the width of "Usage: ", line up the further forms under the first.
        text += i == 0 ? QStringLiteral("Usage: ") : QStringLiteral("       ");
        text += QStringLiteral("quillmark-cli ") + m_synopsis[i] + u'\n';
    }
    const QString own = m_parser.helpText();
    const qsizetype firstLineEnd = own.indexOf(u'\n');
    text += firstLineEnd < 0 ? QString() : own.sliced(firstLineEnd + 1);
    return text;
}

QCommandLineOption EncodingOption()
{
    return QCommandLineOption(
        QStringLiteral("encoding"),
        QStringLiteral("What to do when the readme is in Windows-1252 and holds characters "
                       "that encoding cannot hold: \"utf-8\" saves it as UTF-8, "
                       "\"windows-1252\" writes each of them as \"?\". Without it such a "
                       "readme is not written."),
        QStringLiteral("encoding"));
}

} // namespace quillmark
