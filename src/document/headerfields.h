#pragma once

#include <QString>

namespace quillmark {

enum class AffectsDbChoice { NotChosen, Yes, No };

// The language of the block's labels: the header is written in the one it
// was read in.
enum class HeaderLanguage { English, French };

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
    // The forum the versions are of, from the label "Works on X:" ("Pour X :"
    // in French). Empty counts as PunBB; HeaderValueProblem tells which names
    // the label has room for.
    QString Forum = QStringLiteral("PunBB");
    // What the Affects DB line says beyond yes or no ("New tables: …"), one
    // line per line, written below the Affects DB line.
    QString AffectsDBDetails;
    HeaderLanguage Language = HeaderLanguage::English;

    friend bool operator==(const HeaderFields &, const HeaderFields &) = default;
};

} // namespace quillmark
