/*
 * Tests a set of header values and gives the first problem as a message, or nullopt when it meets
 * none. HeaderValueProblem runs through kValues, a table of member pointers that lets one loop
 * check the text fields for the marker sign, and only then hands over to ForumProblem, whose tests
 * concern the versions' label.
 */
#include "document/headervalues.h"

#include "document/headerblock.h"
#include "document/lines.h"
#include "document/stepmarker.h"

namespace quillmark {

namespace {

struct NamedValue
{
    const char *name;
    QString HeaderFields::*member;
};

// Holds every QString member of HeaderFields; a new one needs a row here, or a marker in it goes
// unnoticed. The order decides which field is named when several hold one.
constexpr NamedValue kValues[] = {
    {"Title", &HeaderFields::Title},
    {"Version", &HeaderFields::Version},
    {"Versions", &HeaderFields::Versions},
    {"Date", &HeaderFields::Date},
    {"Author", &HeaderFields::Author},
    {"Files", &HeaderFields::Files},
    {"Description", &HeaderFields::Description},
    {"Notes", &HeaderFields::Notes},
    {"Forum", &HeaderFields::Forum},
    {"AffectsDBDetails", &HeaderFields::AffectsDBDetails},
};

bool HoldsBlank(QStringView text)
{
    for (const QChar c : text) {
        if (IsBlank(c))
            return true;
    }
    return false;
}

std::optional<QString> ForumProblem(const HeaderFields &fields)
{
    const QString &forum = fields.Forum;
    if (forum.isEmpty())
        return std::nullopt; // PunBB
    // The tests below see the trimmed name, so padding takes no room: " Alpha " counts as 5
    // characters.
    const QStringView name = TrimBlanks(forum);
    if (name.isEmpty())
        return QStringLiteral("The forum's name is only spaces: give a name, or none for PunBB.");
    if (name.contains(u':'))
        return QStringLiteral("The forum's name \"%1\" holds a colon, which would end the "
                              "versions' label early.")
            .arg(name);
    if (name.contains(u'\r') || name.contains(u'\n'))
        return QStringLiteral("The forum's name holds a line break; it must stand on the "
                              "versions' line.");
    const qsizetype room = ForumNameRoom(fields.Language);
    if (name.size() > room)
        return QStringLiteral("The forum's name \"%1\" is %2 characters long; the versions' "
                              "label has room for %3.")
            .arg(name)
            .arg(name.size())
            .arg(room);
    // Trimming has removed the outer blanks, so this finds inner ones only: "My Board" is refused
    // in French, while in English it passes if it fits.
    if (fields.Language == HeaderLanguage::French && HoldsBlank(name))
        return QStringLiteral("In a French header the forum's name \"%1\" must be one word: "
                              "\"Pour\" and more words read as prose.")
            .arg(name);
    return std::nullopt;
}

} // namespace

std::optional<QString> HeaderValueProblem(const HeaderFields &fields)
{
    // A line holding the marker sign would end the header there and be read
    // as a step.
    for (const NamedValue &value : kValues) {
        if (IsStepMarkerLine(fields.*value.member))
            return QStringLiteral("The %1 holds \"#---------\", which marks a step: the header "
                                  "would end there.")
                .arg(QLatin1StringView(value.name));
    }
    return ForumProblem(fields);
}

} // namespace quillmark
