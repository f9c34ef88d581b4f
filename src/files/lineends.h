#pragma once

#include <QString>
#include <QStringView>

namespace quillmark {

// The three ways a line can end in a file. Inside the program every line ends
// in CR LF; a file's own style is put back when it is written.
enum class LineEnd { CrLf, Lf, Cr };

struct LineEndCounts
{
    qsizetype crLf = 0;
    qsizetype lf = 0; // LF not after CR
    qsizetype cr = 0; // CR not before LF

    qsizetype total() const { return crLf + lf + cr; }
    // More than one kind is used.
    bool mixed() const { return (crLf > 0) + (lf > 0) + (cr > 0) > 1; }
};

LineEndCounts CountLineEnds(QStringView text);

// The kind most lines use; on a tie CR LF before LF before CR, and CR LF for
// a text without line ends.
LineEnd MostUsedLineEnd(const LineEndCounts &counts);

// "CR LF", "LF", "CR".
QString LineEndName(LineEnd end);

// The text, whose lines end in CR LF, with every CR LF written as the given end.
QString WithLineEnds(const QString &text, LineEnd end);

} // namespace quillmark
