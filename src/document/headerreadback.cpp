#include "document/headerreadback.h"

#include "document/headerregion.h"

namespace quillmark {

namespace {

// Only A to Z are lowered: the keys are plain ASCII, and a wider case mapping
// could match letters that merely fold to one of theirs.
char16_t asciiLower(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u;
}

// Compares text, lower-cased, with lowerWord.
bool equalsLowered(QStringView text, QStringView lowerWord)
{
    if (text.size() != lowerWord.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (asciiLower(text[i]) != lowerWord[i].unicode())
            return false;
    }
    return true;
}

// A line's label runs up to and including its first colon; a key counts only
// when the label ends with it, so a key mentioned inside a value is no key.
struct LabelledLine
{
    explicit LabelledLine(QStringView line)
    {
        const qsizetype colon = line.indexOf(u':');
        if (colon >= 0) {
            label = line.first(colon + 1);
            value = line.sliced(colon + 1);
        }
    }

    bool hasKey(QStringView key) const
    {
        return label.size() >= key.size() && equalsLowered(label.last(key.size()), key);
    }

    QStringView label;
    QStringView value;
};

} // namespace

void ReadHeader(QStringView text, HeaderFields &fields)
{
    bool inFileList = false;
    HeaderRegionReader header(text);
    while (header.next()) {
        const QStringView line = header.line();
        const LabelledLine labelled(line);
        const auto trimmedValue = [&labelled] {
            return TrimSpaces(labelled.value).toString();
        };

        if (labelled.hasKey(u"mod title:"))
            fields.Title = trimmedValue();
        if (labelled.hasKey(u"mod version:"))
            fields.Version = trimmedValue();
        if (labelled.hasKey(u"works on punbb:"))
            fields.Versions = trimmedValue();
        if (labelled.hasKey(u"release date:"))
            fields.Date = trimmedValue();
        if (labelled.hasKey(u"author:"))
            fields.Author = trimmedValue();
        if (labelled.hasKey(u"description:"))
            fields.Description = trimmedValue();

        // Each line after "affected files:" adds one name until a line that is
        // exactly "##". A line without "##" is no part of the block's list and
        // ends it as well.
        if (inFileList) {
            const qsizetype mark = line.indexOf(u"##");
            if (line == u"##" || mark < 0) {
                inFileList = false;
            } else {
                fields.Files += u' ';
                fields.Files += TrimSpaces(line.sliced(mark + 2));
            }
        }
        if (labelled.hasKey(u"affected files:")) {
            fields.Files = trimmedValue();
            inFileList = true;
        }

        if (labelled.hasKey(u"affects db:")) {
            fields.EffectsDB = equalsLowered(TrimSpaces(labelled.value), u"yes")
                                   ? EffectsDbChoice::Yes
                                   : EffectsDbChoice::No;
        }
        if (labelled.hasKey(u"notes:"))
            fields.Notes = trimmedValue();
    }
}

} // namespace quillmark
