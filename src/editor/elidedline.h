#pragma once

#include <QString>
#include <QStringView>

class QFont;
class QPainter;
class QPalette;
class QPointF;
class QTextBlock;
class QTextDocument;
class QTextOption;

namespace quillmark {

// Qt's text layout analyses every character of a line each time it lays the
// line out or moves the caret in it: about 1 s for a line of 20,000,000
// characters, 25 ms for 100,000. A line longer than this is never laid out;
// the view shows its start followed by a mark, and keeps it read-only. Its
// text stays whole in the document: saving, copying, Find, the lint and
// Re-Number see every character of it.
inline constexpr qsizetype kElideAbove = 100'000;
// Characters shown before the mark.
inline constexpr qsizetype kElidedShown = 100;

bool IsElided(qsizetype lineLength);
bool IsElided(const QTextBlock &block);

// Where the caret goes instead of a position in an elided line: past the
// line the way it was going from `from` (the start of the next line, or the
// end of the line above); the position itself when no other line exists.
int CaretPositionOffElided(const QTextDocument &document, int position, int from);

// What the view shows of an elided line: its first characters (a line
// separator among them shown as a space), then the mark.
QString ElidedStart(QStringView line);
QString ElisionMark(qsizetype lineLength);
// Why the line is shown so, and how to change it.
QString ElisionExplanation(qsizetype lineLength);

// Width of the elided view of a line: its start and the mark.
qreal ElidedLineWidth(const QFont &font, const QTextOption &option, QStringView line);

// Paints the elided view of a line with its top left at topLeft, as
// selected text when selected; the mark kept left of visibleRight.
void PaintElidedLine(QPainter &painter, const QPointF &topLeft, qreal visibleRight,
                     const QFont &font, const QTextOption &option, const QPalette &palette,
                     QStringView line, bool selected);

} // namespace quillmark
