// header FILE [--json]: the header read back as the header dialog shows it.
// header FILE --set FIELD=VALUE...: the dialog's Generate with some fields changed.

#include "cli/cli.h"
#include "cli/commandparser.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/readmeio.h"
#include "document/headerblock.h"
#include "document/headerfields.h"
#include "document/headerreadback.h"
#include "document/headervalues.h"
#include "document/lines.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace quillmark {

namespace {

// Reads the header fields out of a readme, then prints them as text or JSON, or changes some and
// writes the readme with a new header block. The plain string fields are reached through one table
// of names and member pointers, shared by the printers, the --set lookup and the help text; the
// database choice and the language are enums with branches of their own. With --set, the values
// read from the readme are the starting point, SetField overwrites the named ones in memory, and
// HeaderValueProblem must accept the result before Generate and WriteReadme run.
struct TextField
{
    QStringView name;
    // A pointer to member lets the same table serve for reading and for writing. It can point at
    // QString members only, which keeps the two enum fields out.
    QString HeaderFields::*member;
};

// The header's text fields, the dialog's first; AffectsDB is the choice.
constexpr TextField kTextFields[] = {
    {u"Title", &HeaderFields::Title},       {u"Version", &HeaderFields::Version},
    {u"Versions", &HeaderFields::Versions}, {u"Date", &HeaderFields::Date},
    {u"Author", &HeaderFields::Author},     {u"Description", &HeaderFields::Description},
    {u"Files", &HeaderFields::Files},       {u"Notes", &HeaderFields::Notes},
    {u"Forum", &HeaderFields::Forum},       {u"AffectsDBDetails", &HeaderFields::AffectsDBDetails},
};
constexpr QStringView kAffectsDbName = u"AffectsDB";
constexpr QStringView kLanguageName = u"Language";
// The names these fields had before "Affects DB" was spelt right; scripts
// written then keep working.
constexpr QStringView kOldAffectsDbName = u"EffectsDB";
constexpr QStringView kOldAffectsDbDetailsName = u"EffectsDBDetails";

// NotChosen gives an empty string, which SetField takes back as NotChosen, so a printed value can
// be given to --set again.
QString AffectsDbText(AffectsDbChoice choice)
{
    switch (choice) {
    case AffectsDbChoice::Yes:
        return QStringLiteral("yes");
    case AffectsDbChoice::No:
        return QStringLiteral("no");
    case AffectsDbChoice::NotChosen:
        break;
    }
    return {};
}

// Anything but French comes out as English, so a further language needs a case here as well as in
// SetField.
QString LanguageText(HeaderLanguage language)
{
    return language == HeaderLanguage::French ? QStringLiteral("French")
                                              : QStringLiteral("English");
}

QString FieldNames()
{
    QStringList names;
    for (const TextField &field : kTextFields)
        names << field.name.toString();
    names << kAffectsDbName.toString() << kLanguageName.toString();
    return names.join(QStringLiteral(", "));
}

// One field a line, further lines of a value indented under its first.
QString FieldsAsText(const HeaderFields &fields)
{
    // The longest name, AffectsDBDetails, has 16 letters; with its colon that makes 17, which
    // leaves one space before the value. A longer name would not be cut, but its value would fall
    // out of line.
    constexpr int kWidth = 18;
    const auto line = [](QStringView name, const QString &value) {
        QString out = (name.toString() + u':').leftJustified(kWidth);
        // An empty value becomes a list of one empty line, so the loop still runs once and the
        // field's row gets its line end.
        const QStringList lines = value.isEmpty() ? QStringList{QString()} : SplitLines(value);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                out += QString(kWidth, u' ');
            out += PlainText(lines[i]) + u'\n';
        }
        return out;
    };
    QString out;
    for (const TextField &field : kTextFields)
        out += line(field.name, fields.*field.member);
    out += line(kAffectsDbName, AffectsDbText(fields.AffectsDB));
    out += line(kLanguageName, LanguageText(fields.Language));
    return out;
}

// QJsonObject keeps its keys sorted, so the fields come out by name and not in the table's order.
// Values go in without PlainText: JSON escapes control characters itself, and a value's line
// breaks show as \r\n.
QString FieldsAsJson(const HeaderFields &fields)
{
    QJsonObject object;
    for (const TextField &field : kTextFields)
        object.insert(field.name.toString(), fields.*field.member);
    object.insert(kAffectsDbName.toString(), AffectsDbText(fields.AffectsDB));
    object.insert(kLanguageName.toString(), LanguageText(fields.Language));
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

// A value from the command line, with its line breaks made the document's CR LF.
QString DocumentLineBreaks(const QString &value)
{
    QString out = value;
    // The pairs must go first: were a lone CR replaced before them, CR LF would turn into two
    // breaks. "a\r\nb\rc" becomes "a\nb\rc", then "a\nb\nc", and the last step turns both breaks
    // into kLineBreak.
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(u'\r', u'\n');
    out.replace(QStringLiteral("\n"), kLineBreak.toString());
    return out;
}

// Applies "FIELD=VALUE"; the reason for refusing it otherwise.
std::optional<QString> SetField(HeaderFields &fields, const QString &assignment)
{
    // The first "=" divides, so a value may hold more of them: "Notes=a=b" sets Notes to "a=b".
    // With "=x" the name is empty and is refused at the end as an unknown field.
    const qsizetype equals = assignment.indexOf(u'=');
    if (equals < 0)
        return QStringLiteral("--set takes FIELD=VALUE, not \"%1\".").arg(assignment);
    QString name = assignment.first(equals);
    // Old names are turned into the present ones before the lookup, so the branches below and
    // their messages deal with one spelling.
    if (name.compare(kOldAffectsDbName, Qt::CaseInsensitive) == 0)
        name = kAffectsDbName.toString();
    else if (name.compare(kOldAffectsDbDetailsName, Qt::CaseInsensitive) == 0)
        name = QStringLiteral("AffectsDBDetails");
    // Nothing after the "=" is allowed and gives an empty value: "Title=" empties the title.
    const QString value = DocumentLineBreaks(assignment.sliced(equals + 1));
    // A byte that is not part of UTF-8 comes as an escape (files/nativepath.h):
    // no character of any encoding, so it cannot be written as meant.
    for (const QChar c : value) {
        if (c.isSurrogate()) {
            return QStringLiteral("the value of %1 is not UTF-8 text (it holds the byte 0x%2); "
                                  "give it in UTF-8.")
                .arg(PlainText(name))
                .arg(c.unicode() & 0xFF, 2, 16, QLatin1Char('0'));
        }
    }
    for (const TextField &field : kTextFields) {
        if (name.compare(field.name, Qt::CaseInsensitive) == 0) {
            fields.*field.member = value;
            return std::nullopt;
        }
    }
    if (name.compare(kAffectsDbName, Qt::CaseInsensitive) == 0) {
        const QString choice = value.toLower();
        if (choice == u"yes")
            fields.AffectsDB = AffectsDbChoice::Yes;
        else if (choice == u"no")
            fields.AffectsDB = AffectsDbChoice::No;
        else if (choice.isEmpty())
            fields.AffectsDB = AffectsDbChoice::NotChosen;
        else
            return QStringLiteral("AffectsDB takes yes, no or nothing, not \"%1\".").arg(value);
        return std::nullopt;
    }
    // Unlike AffectsDB, the language has no unset state, so an empty value is refused here.
    if (name.compare(kLanguageName, Qt::CaseInsensitive) == 0) {
        const QString language = value.toLower();
        if (language == u"english" || language == u"en")
            fields.Language = HeaderLanguage::English;
        else if (language == u"french" || language == u"fr")
            fields.Language = HeaderLanguage::French;
        else
            return QStringLiteral("Language takes English or French, not \"%1\".").arg(value);
        return std::nullopt;
    }
    // Both texts go into one arg call, so a "%2" typed as part of the name is not taken for the
    // place of the field list.
    return QStringLiteral("no field \"%1\"; the fields are %2.").arg(name, FieldNames());
}

} // namespace

int RunHeaderCommand(const QStringList &arguments)
{
    CommandParser parser(
        QStringLiteral("header"),
        {QStringLiteral("header FILE [--json]"),
         QStringLiteral("header FILE --set FIELD=VALUE... [-i | -o OUT] [--encoding E]")},
        QStringLiteral("Prints the header's fields as the header dialog reads them back. With "
                       "--set, changes the given fields and rewrites the header block as the "
                       "dialog's Generate does, writing the readme to standard output, to OUT, "
                       "or back to FILE.\nFields: %1.")
            .arg(FieldNames()));
    // Set up before parse: the in-place, output and encoding options asked about below are not
    // added in this function itself.
    OutputChoice output(parser);
    parser.addOption(QCommandLineOption(QStringLiteral("json"),
                                        QStringLiteral("Print the fields as a JSON object.")));
    parser.addOption(QCommandLineOption(QStringLiteral("set"),
                                        QStringLiteral("Give FIELD the VALUE (may be repeated; "
                                                       "AffectsDB takes yes, no or nothing, "
                                                       "Language English or French)."),
                                        QStringLiteral("FIELD=VALUE")));
    parser.addPositional(QStringLiteral("FILE"),
                         QStringLiteral("The readme (\"-\": standard input)."));
    if (const auto status = parser.parse(arguments))
        return *status;
    if (parser.positional().size() != 1)
        return parser.usageError(QStringLiteral("give exactly one FILE."));
    const QString file = parser.positional().first();
    const bool setting = parser.isSet(QStringLiteral("set"));
    if (!setting &&
        (parser.isSet(QStringLiteral("in-place")) || parser.isSet(QStringLiteral("output")) ||
         parser.isSet(QStringLiteral("encoding")))) {
        return parser.usageError(QStringLiteral("-i, -o and --encoding go with --set."));
    }
    if (setting && parser.isSet(QStringLiteral("json")))
        return parser.usageError(
            QStringLiteral("--json prints the fields; it goes without --set."));
    // The output choice is settled before the readme is read, so a refusal costs no reading.
    // Without --set nothing is written and resolve is not called.
    if (const auto status = setting ? output.resolve(file) : std::nullopt)
        return *status;

    const ReadmeInput input = ReadReadme(file);
    if (!input.ok)
        return kExitError;
    HeaderFields fields;
    ReadHeader(input.decoded.text, fields);
    if (!setting) {
        PrintOut(parser.isSet(QStringLiteral("json")) ? FieldsAsJson(fields)
                                                      : FieldsAsText(fields));
        return kExitOk;
    }

    // Assignments apply in the order given, so with Title=A and then Title=B the title is B. They
    // change fields in memory alone; one refusal ends the command with the readme untouched, even
    // if earlier assignments were good.
    for (const QString &assignment : parser.values(QStringLiteral("set"))) {
        if (const auto refused = SetField(fields, assignment))
            return parser.usageError(*refused);
    }
    // Values the block cannot hold whole are refused before anything is written.
    if (const std::optional<QString> problem = HeaderValueProblem(fields)) {
        PrintError(QStringLiteral("quillmark-cli header: %1 Nothing was written.\n")
                       .arg(PlainText(*problem)));
        return kExitError;
    }
    // The fields were read from the text before ClearHeader worked on it; the other way round,
    // those not named by --set would have no old values to keep.
    const QString generated = Generate(fields, ClearHeader(input.decoded.text));
    const WriteResult written =
        WriteReadme(input.document, output.path(), generated, output.unencodable());
    if (!written.ok) {
        PrintError(PlainText(written.error) + u'\n');
        return kExitError;
    }
    return kExitOk;
}

} // namespace quillmark
