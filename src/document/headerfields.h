#pragma once

#include <QString>

namespace quillmark {

enum class AffectsDbChoice { NotChosen, Yes, No };

// The values of the header dialog. Description, Notes and AffectsDBDetails may
// hold CR LF.
struct HeaderFields
{
    QString Title;
    QString Version;
    QString Versions;
    QString Date;
    QString Author;
    QString Files; // file names separated by single spaces
    AffectsDbChoice AffectsDB = AffectsDbChoice::NotChosen;
    QString Description;
    QString Notes;
    // The forum the versions are of, from the label "Works on X:"; a name of
    // up to 13 characters without a colon reads back. Empty counts as PunBB.
    QString Forum = QStringLiteral("PunBB");
    // What the Affects DB line says beyond yes or no ("New tables: …"), one
    // line per line, written below the Affects DB line.
    QString AffectsDBDetails;

    friend bool operator==(const HeaderFields &, const HeaderFields &) = default;
};

} // namespace quillmark
