#pragma once

#include <QStringView>

namespace quillmark {

// The pieces of a marker line as "#---------[ N. TYPE (line:REF) ]---" lays
// them out, found leniently so that each departure from that form can be
// named. Every view points into the line.
struct MarkerParts
{
    bool hasOpenBracket = false;
    bool hasCloseBracket = false; // a "]" after the "["
    // What stands where the number belongs: up to a blank, or to a full stop
    // that no digit follows ("7.1" and "29bis" are read whole).
    QStringView numberText;
    bool numberIsDigits = false; // numberText is ASCII digits only (and not empty)
    qint32 number = 0;           // when the digits fit
    bool numberFits = false;
    bool dotSpaceAfterNumber = false; // ". " right after the number
    // The step type, trimmed of spaces, tabs and a final ":".
    QStringView type;
    // "(line…)" or a bare "line N" after the type; empty when there is none.
    QStringView lineReference;
    bool lineReferenceWellFormed = false; // "(line:N)" or "(line: N)"
};

MarkerParts SplitMarker(QStringView line);

} // namespace quillmark
