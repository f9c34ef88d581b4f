#pragma once

#include <QString>

namespace quillmark {

enum class EffectsDbChoice { NotChosen, Yes, No };

// The values of the header dialog. Description and Notes may hold CR LF.
struct HeaderFields
{
    QString Title;
    QString Version;
    QString Versions;
    QString Date;
    QString Author;
    QString Files; // file names separated by single spaces
    EffectsDbChoice EffectsDB = EffectsDbChoice::NotChosen;
    QString Description;
    QString Notes;

    friend bool operator==(const HeaderFields &, const HeaderFields &) = default;
};

} // namespace quillmark
