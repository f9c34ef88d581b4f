#include "document/stepindex.h"

#include "document/stepreader.h"

namespace quillmark {

QStringView StepTitle(QStringView line)
{
    // The title follows the number's full stop, or the "[" of a marker
    // without one.
    QStringView rest = line;
    const qsizetype dot = line.indexOf(u'.');
    if (dot >= 0) {
        rest = line.sliced(dot + 1);
    } else {
        const qsizetype bracket = line.indexOf(u'[');
        if (bracket >= 0)
            rest = line.sliced(bracket + 1);
    }
    // Without a "]" the title runs to the end of the line.
    const qsizetype close = rest.indexOf(u']');
    if (close >= 0)
        rest = rest.first(close);
    return TrimSpaces(rest);
}

StepIndex BuildStepIndex(QStringView text)
{
    StepIndex index;
    qint32 number = 1;
    for (StepLineReader reader(text); reader.next();) {
        const QStringView title = StepTitle(reader.line());
        // A translated pair is one entry that names both titles and leads to
        // the first of the two lines.
        if (!reader.opensStep() && !index.isEmpty()) {
            index.last().title += u" / ";
            index.last().title += title;
            continue;
        }
        index.append({number, title.toString(), qint32(reader.number())});
        ++number;
    }
    return index;
}

} // namespace quillmark
