#include "document/renumber.h"

#include "document/stepmarker.h"
#include "document/stepreader.h"

namespace quillmark {

namespace {

void AppendNumber(QString &out, qint32 number)
{
    char16_t digits[12];
    qsizetype count = 0;
    quint32 value = quint32(number);
    do {
        digits[count++] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
        out += QChar(digits[--count]);
}

bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A marker without a number: the counter and ". " go right after the line's
// first space. A line without any space has nowhere to take them and stays.
void AppendWithInsertedNumber(QString &out, QStringView line, qint32 counter)
{
    const qsizetype space = line.indexOf(u' ');
    if (space < 0) {
        out += line;
        return;
    }
    out += line.first(space + 1);
    AppendNumber(out, counter);
    out += u". ";
    out += line.sliced(space + 1);
}

// The old number text runs from after the first "[" (or from the line's start
// when it has none) up to the first full stop after that. Only a number found
// there is rewritten, at its own place: the same digits elsewhere in the line
// (a line reference such as "(line: 295)", say) are left alone.
void AppendRenumbered(QString &out, QStringView line, qint32 counter)
{
    const qsizetype dot = line.indexOf(u'.');
    if (dot < 0) {
        AppendWithInsertedNumber(out, line, counter);
        return;
    }

    qsizetype start = 0;
    qsizetype end = dot;
    const qsizetype bracket = line.indexOf(u'[');
    if (bracket >= 0) {
        start = bracket + 1;
        end = dot > bracket ? dot : line.indexOf(u'.', start);
        if (end < 0) { // every full stop stands before the "["
            out += line;
            return;
        }
    }

    const QStringView oldNumber = line.sliced(start, end - start);
    // Rewriting a span that holds the marker sign would leave no marker.
    if (oldNumber.isEmpty() || IsStepMarkerLine(oldNumber)) {
        out += line;
        return;
    }

    qsizetype first = 0;
    while (first < oldNumber.size() && oldNumber[first] == u' ')
        ++first;
    if (first == oldNumber.size() || !IsAsciiDigit(oldNumber[first])) {
        // The full stop belongs to a title ("OPEN config.php"), not to a number.
        AppendWithInsertedNumber(out, line, counter);
        return;
    }

    // The number is the run of characters up to the next space ("3", "12",
    // "29bis"); whatever follows it before the full stop stays.
    qsizetype numberEnd = oldNumber.indexOf(u' ', first);
    if (numberEnd < 0)
        numberEnd = oldNumber.size();
    out += line.first(start);
    out += u' ';
    AppendNumber(out, counter);
    out += line.sliced(start + numberEnd);
}

// The renumbered text; the lines that changed go to rewritten when given.
DocumentText Renumber(QStringView text, std::vector<RewrittenLine> *rewritten)
{
    DocumentText out;
    // Room for numbers that grow; Qt's growth covers documents whose markers
    // grow by more.
    out.reserve(text.size() + text.size() / 16 + 16);
    qint32 counter = 0;
    // Lines between markers are copied in one piece, separators included, and
    // so is the end of the text: a final CR LF stays, and none is added.
    qsizetype copyFrom = 0;
    for (StepLineReader reader(text); reader.next();) {
        const QStringView line = reader.line();
        // The second line of a translated pair keeps its step's number.
        if (reader.opensStep())
            ++counter;
        out += text.sliced(copyFrom, reader.position() - copyFrom);
        const qsizetype lineStart = out.size();
        AppendRenumbered(out, line, counter);
        KeepPaddedWidth(out, lineStart, line.size());
        copyFrom = reader.position() + line.size();
        if (rewritten && QStringView(out).sliced(lineStart) != line)
            rewritten->push_back({reader.number(), reader.position(), line.size(), lineStart,
                                  out.size() - lineStart});
    }
    out += text.sliced(copyFrom);
    return out;
}

} // namespace

DocumentText RenumberSteps(QStringView text)
{
    return Renumber(text, nullptr);
}

RewrittenText RenumberStepsWithChanges(const QString &text)
{
    std::vector<RewrittenLine> rewritten;
    DocumentText renumbered = Renumber(text, &rewritten);
    return CheckRewrittenLines(text, std::move(renumbered), std::move(rewritten));
}

} // namespace quillmark
