/*
 * Grows a readme at its end: one function picks the next step's number, the others return a new
 * text with a marker block or a body added, leaving the text passed in unchanged.
 */
#include "document/composition.h"

#include "document/stepmarker.h"
#include "document/stepreader.h"

namespace quillmark {

qint32 NextStepNumber(QStringView text)
{
    qint32 count = 0;
    for (StepLineReader reader(text); reader.next();) {
        if (reader.opensStep())
            ++count;
    }
    // Counts steps and ignores the numbers they carry: markers 1, 2 and 7 give 4, a text without
    // steps gives 1.
    return count + 1;
}

AppendedMarker AppendStepMarker(const DocumentText &text, qint32 number, const QString &type,
                                const QString &lineReference)
{
    const LineReferenceForm form =
        lineReference.isEmpty() ? LineReferenceForm::Compact : LineReferenceFormOf(text);
    return AppendStepMarker(text, number, type, lineReference, form);
}

AppendedMarker AppendStepMarker(const DocumentText &text, qint32 number, const QString &type,
                                const QString &lineReference, LineReferenceForm form)
{
    AppendedMarker result;
    result.marker = FormatStepMarker(number, type, lineReference, form);
    // The 10 is four CR LF pairs plus two "#".
    result.text.reserve(text.size() + result.marker.size() + 10);
    result.text += text;
    // Ends a last line left open; after a text that already ends with CR LF it makes an empty line
    // instead.
    result.text += kLineBreak;
    result.text += u'#';
    result.text += kLineBreak;
    result.text += result.marker;
    result.text += kLineBreak;
    result.text += u'#';
    result.text += kLineBreak;
    return result;
}

DocumentText AppendStepBody(const DocumentText &text, const QString &body)
{
    // The body's own trailing spaces do not count, so a body that ends with
    // CR LF and then spaces needs no further CR LF.
    const QStringView trimmed = TrimSpaces(body);
    const bool endsWithBreak = trimmed.endsWith(kLineBreak);

    DocumentText result;
    result.reserve(text.size() + body.size() + 4);
    result += text;
    result += kLineBreak;
    // Goes in untrimmed; an empty body still adds two CR LF.
    result += body;
    if (!endsWithBreak)
        result += kLineBreak;
    return result;
}

} // namespace quillmark
