#pragma once

#include <QString>
#include <QStringView>

class QTextCursor;
class QTextDocument;

namespace quillmark {

// A text document turns U+2029 (paragraph separator), U+FDD0 and U+FDD1
// (its frame marks) into block breaks wherever they are inserted. The editor
// keeps them as characters: each goes into the document as a stand-in
// character whose format remembers the original, and comes back from text()
// as the original. Every other character goes in with the plain format, so
// that a stand-in can only come from here.

inline bool IsKeptCharacter(QChar c)
{
    return c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1);
}

// Whether the text holds a character that needs a stand-in.
bool HasKeptCharacters(QStringView text);

// Inserts text at the cursor, each kept character as its stand-in; CR LF, a
// lone CR and a lone LF start a new block.
void InsertKeepingCharacters(QTextCursor &cursor, QStringView text);

// Puts the original characters back over the stand-ins in text, whose first
// character is the document's character at position start, and whose blocks
// are joined by breaks of breakLength characters (the document's are one).
void RestoreKeptCharacters(const QTextDocument *document, int start, QString &text,
                           qsizetype breakLength);

} // namespace quillmark
