#pragma once

#include "document/headerfields.h"
#include "document/headerregion.h"

namespace quillmark {

// The fields of the block that a header line can belong to.
enum class HeaderKey {
    None, // an empty "##" line, or a line the block does not own
    Title,
    Version,
    Versions, // "Works on X:", X being the forum's name
    Date,
    Author,
    Description,
    AffectsDB,
    Files,
    Notes,
    Credit,
    Disclaimer,
};

// Which language a label is written in; Neutral for those both languages
// use ("Description", "Notes", "Date", "DISCLAIMER") and for labels the block
// does not own.
enum class LabelLanguage { Neutral, English, French };

// One line of the header region as the block sees it.
struct HeaderLine
{
    enum class Kind {
        Text,         // no "##" at its start: no header line, it stays where it is
        Empty,        // "##" alone, or a "##" line that only holds spaces and tabs
                      // and belongs to no field
        Labelled,     // "##", a label and a colon within its first 25 characters
        Continuation, // a further line of the labelled line above it
        Other,        // any other "##" line: a banner, a line of prose
    };

    QStringView line;
    qsizetype position = 0; // of its first character in the text
    qsizetype number = 0;   // 0-based, of the line in the text
    Kind kind = Kind::Text;
    HeaderKey key = HeaderKey::None;                 // the field of a labelled or continuation line
    QStringView label;                               // a labelled line's label, trimmed
    LabelLanguage language = LabelLanguage::Neutral; // of a labelled line's label
    QStringView value; // after the label's colon, or after the "##" of a continuation line

    // Whether the block owns the line: ClearHeader drops it and Generate
    // writes it anew from the fields. The other "##" lines are kept.
    bool owned() const
    {
        return kind == Kind::Empty || (kind != Kind::Text && key != HeaderKey::None);
    }
    bool isHeader() const { return kind != Kind::Text; }
};

// A labelled line's colon stands within its first this many characters.
inline constexpr qsizetype kHeaderLabelColonLimit = 25;

// True for a "##" line whose first colon stands within its first 25
// characters with something other than spaces between the "##" and it.
bool IsLabelledHeaderLine(QStringView line);

// What a label names: the field, the language it is written in and, for the
// versions' label ("Works on X", "Pour X"), the forum's name X.
struct LabelMeaning
{
    HeaderKey key = HeaderKey::None;
    LabelLanguage language = LabelLanguage::Neutral;
    QStringView forum; // null unless key is Versions
};
LabelMeaning MeaningOfLabel(QStringView label);

// The forum's name in a "Works on X" or "Pour X" label; null for any other label.
QStringView ForumOfLabel(QStringView label);

// Walks the header region of a text (the lines above its first marker line)
// and tells what each line is to the block. Read-back, ClearHeader and
// Generate all go by it, so they agree on which lines the block owns.
class HeaderLineReader
{
public:
    explicit HeaderLineReader(QStringView text) : m_region(text) {}

    bool next();
    const HeaderLine &current() const { return m_current; }
    // Where the first marker line begins once next() has returned false; -1
    // when the text has no marker line.
    qsizetype markerStart() const { return m_region.markerStart(); }

private:
    HeaderRegionReader m_region;
    HeaderLine m_current;
    // The field of the labelled line that the next line may continue; only
    // meaningful while m_inGroup is set.
    HeaderKey m_groupKey = HeaderKey::None;
    bool m_inGroup = false;
};

} // namespace quillmark
