#include "editor/keptcharacters.h"

#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace quillmark {

namespace {

// The replacement character shows where such a character stands.
constexpr QChar kStandIn(0xFFFD);
constexpr int kOriginalProperty = QTextFormat::UserProperty + 1;

// The original of the stand-in at a document position, or the stand-in
// itself when it is a character of the text.
QChar OriginalAt(const QTextDocument *document, int position)
{
    QTextCursor cursor(const_cast<QTextDocument *>(document));
    cursor.setPosition(position + 1); // the format of the character before
    const QVariant original = cursor.charFormat().property(kOriginalProperty);
    return original.isValid() ? QChar(char16_t(original.toUInt())) : kStandIn;
}

} // namespace

bool HasKeptCharacters(QStringView text)
{
    // Every kept character is at U+2029 or above, which readme text hardly
    // ever is: runs are first looked over for such a character at all, in
    // a loop the compiler turns into vector compares.
    constexpr qsizetype kRun = 256;
    const char16_t *data = text.utf16();
    for (qsizetype start = 0; start < text.size(); start += kRun) {
        const qsizetype end = std::min(text.size(), start + kRun);
        bool high = false;
        for (qsizetype i = start; i < end; ++i)
            high |= data[i] >= 0x2029;
        if (!high)
            continue;
        for (qsizetype i = start; i < end; ++i) {
            if (IsKeptCharacter(QChar(data[i])))
                return true;
        }
    }
    return false;
}

void InsertKeepingCharacters(QTextCursor &cursor, QStringView text)
{
    const QTextCharFormat plain;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!IsKeptCharacter(text[i]))
            continue;
        if (i > start)
            cursor.insertText(text.mid(start, i - start).toString(), plain);
        QTextCharFormat standIn;
        standIn.setProperty(kOriginalProperty, uint(text[i].unicode()));
        cursor.insertText(QString(kStandIn), standIn);
        start = i + 1;
    }
    if (start < text.size() || text.isEmpty())
        cursor.insertText(start == 0 ? text.toString() : text.mid(start).toString(), plain);
}

void RestoreKeptCharacters(const QTextDocument *document, int start, QString &text,
                           qsizetype breakLength)
{
    qsizetype from = text.indexOf(kStandIn);
    if (from < 0)
        return;
    // Walks the text once, counting the breaks before each stand-in to find
    // its document position.
    qsizetype extra = 0; // characters of the text beyond the document's
    qsizetype scanned = 0;
    const QStringView breaks = breakLength == 2 ? QStringView(u"\r\n") : QStringView(u"\u2029");
    for (; from >= 0; from = text.indexOf(kStandIn, from + 1)) {
        for (qsizetype b = breakLength < 2
                               ? -1
                               : QStringView(text).mid(scanned, from - scanned).indexOf(breaks);
             b >= 0; b = QStringView(text).mid(scanned, from - scanned).indexOf(breaks, b + 1))
            extra += breakLength - 1;
        scanned = from;
        text[from] = OriginalAt(document, start + int(from - extra));
    }
}

} // namespace quillmark
