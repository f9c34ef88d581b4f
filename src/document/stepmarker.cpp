/*
 * Recognizes marker lines, writes new ones and keeps the layout of rewritten ones.
 * LineReferenceFormOf finds which spelling of line references a text favours, and its result can
 * be passed to FormatLineReference or FormatStepMarker so that new markers match the old.
 * KeepPaddedWidth works on a line already rewritten at the end of a text. The functions share only
 * the constants below.
 */
#include "document/stepmarker.h"

#include "document/lines.h"

#include <algorithm>
#include <iterator>

namespace quillmark {

namespace {
constexpr QStringView kMarkerSign = u"#---------";
constexpr QStringView kMarkerOpen = u"#---------[ ";
constexpr QStringView kMarkerClose = u" ]---------------------------------------------------";
constexpr QStringView kReferenceStart = u"(line:";
constexpr QStringView kReferenceClose = u") ]---------------------------------------------------";
// The widths readmes pad their markers to.
constexpr qsizetype kPaddedWidths[] = {78, 80};
// The fewest hyphens a padded marker's closing run keeps.
constexpr qsizetype kMinClosingRun = 3;
} // namespace

LineReferenceForm LineReferenceFormOf(QStringView text)
{
    qsizetype compact = 0;
    qsizetype spaced = 0;
    for (LineReader reader(text); reader.next();) {
        const QStringView line = reader.line();
        if (!IsStepMarkerLine(line))
            continue;
        // Letter case is ignored, so "(LINE: 3)" counts as spaced. Only the first reference of a
        // line is counted.
        const qsizetype at = line.indexOf(kReferenceStart, 0, Qt::CaseInsensitive);
        if (at < 0)
            continue;
        const qsizetype after = at + kReferenceStart.size();
        if (after < line.size() && line[after] == u' ')
            ++spaced;
        else
            ++compact;
    }
    return spaced > compact ? LineReferenceForm::Spaced : LineReferenceForm::Compact;
}

QString FormatLineReference(QStringView reference, LineReferenceForm form)
{
    QString out;
    out.reserve(kReferenceStart.size() + reference.size() + 2);
    out += kReferenceStart;
    if (form == LineReferenceForm::Spaced)
        out += u' ';
    out += reference;
    out += u')';
    return out;
}

// Must be called before anything is appended after the rewritten line, because the line's new
// length is measured to the end of text.
void KeepPaddedWidth(QString &text, qsizetype lineStart, qsizetype oldLength)
{
    const qsizetype newLength = text.size() - lineStart;
    if (newLength == oldLength || std::find(std::begin(kPaddedWidths), std::end(kPaddedWidths),
                                            oldLength) == std::end(kPaddedWidths))
        return;
    const QStringView line = QStringView(text).sliced(lineStart);
    qsizetype run = 0;
    while (run < line.size() && line[line.size() - 1 - run] == u'-')
        ++run;
    // Only the closing run, right after the "]", is padding: hyphens
    // elsewhere belong to the title, or to the marker sign itself.
    if (run == 0 || run == line.size() || line[line.size() - 1 - run] != u']')
        return;
    // A 78-column line whose number goes from 9 to 10 loses one hyphen. If it grew by 3 with a
    // closing run of 4, only one hyphen goes and the line ends 2 columns wider; a run already
    // under three hyphens is not cut at all.
    if (newLength > oldLength)
        text.chop(qMin(newLength - oldLength, qMax<qsizetype>(run - kMinClosingRun, 0)));
    else
        text.append(QString(oldLength - newLength, u'-'));
}

bool IsStepMarkerLine(QStringView line)
{
    return line.contains(kMarkerSign);
}

qsizetype FindStepMarkerSign(QStringView text, qsizetype from)
{
    return text.indexOf(kMarkerSign, from);
}

// Type and reference are inserted as given. Number 3, "FIND" and "12" in the spaced form start the
// marker "#---------[ 3. FIND (line: 12) ]".
QString FormatStepMarker(qint32 number, const QString &type, const QString &lineReference,
                         LineReferenceForm form)
{
    const QString digits = QString::number(number);
    QString marker;
    marker.reserve(kMarkerOpen.size() + digits.size() + 2 + type.size() + kReferenceStart.size() +
                   lineReference.size() + kReferenceClose.size() + 2);
    marker += kMarkerOpen;
    marker += digits;
    marker += u". ";
    marker += type;
    if (lineReference.isEmpty()) {
        marker += kMarkerClose;
    } else {
        marker += u' ';
        marker += FormatLineReference(lineReference, form);
        // FormatLineReference has already written the ")", so the first character is skipped.
        marker += kReferenceClose.sliced(1);
    }
    return marker;
}

} // namespace quillmark
