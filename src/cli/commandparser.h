#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillmark {

// The options of one command, with the program's way of answering --help and
// usage errors: help goes to standard output with status 0; a usage error
// prints its reason and the usage on standard error, with status 2.
class CommandParser
{
public:
    // synopsis: the usage lines after "quillmark-cli", one per form of the command.
    CommandParser(const QString &command, const QStringList &synopsis, const QString &description);

    void addOption(const QCommandLineOption &option) { m_parser.addOption(option); }
    void addPositional(const QString &name, const QString &description);

    // Parses the arguments that follow the command's name. A status to exit
    // with when the command must stop here (help shown, usage error), nothing
    // when it goes on.
    std::optional<int> parse(const QStringList &arguments);

    // Prints the reason and the usage on standard error; returns status 2.
    int usageError(const QString &reason) const;

    bool isSet(const QString &name) const { return m_parser.isSet(name); }
    QString value(const QString &name) const { return m_parser.value(name); }
    QStringList values(const QString &name) const { return m_parser.values(name); }
    QStringList positional() const { return m_parser.positionalArguments(); }

private:
    QString helpText() const;

    QString m_command;
    QStringList m_synopsis;
    QCommandLineParser m_parser;
};

// --encoding, for the commands that write a readme.
QCommandLineOption EncodingOption();

} // namespace quillmark
