#include "document/headerreadback.h"

#include "document/headerlines.h"

namespace quillmark {

namespace {

bool IsAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The Affects DB field: its value and its continuation lines, resolved into
// the option and the details once the field ends.
class AffectsDbReader
{
public:
    void start(QStringView value)
    {
        m_active = true;
        m_value = TrimBlanks(value);
        m_further.clear();
    }
    void add(QStringView line) { m_further.append(TrimBlanks(line).toString()); }

    // Writes the option and the details into the fields; nothing when no
    // Affects DB line was read since the last call.
    void finish(HeaderFields &fields)
    {
        if (!m_active)
            return;
        m_active = false;

        // The first word of the value, in English or French, sets the
        // option; a value or further lines that say something else read as yes.
        qsizetype wordEnd = 0;
        while (wordEnd < m_value.size() && IsAsciiLetter(m_value[wordEnd]))
            ++wordEnd;
        const QString word = m_value.first(wordEnd).toString().toLower();
        QStringView rest = m_value;
        const bool yes = word == u"yes" || word == u"oui";
        if (yes || word == u"no" || word == u"non") {
            fields.AffectsDB = yes ? AffectsDbChoice::Yes : AffectsDbChoice::No;
            rest = TrimBlanks(m_value.sliced(wordEnd));
        } else {
            bool saysSomething = !m_value.isEmpty();
            for (const QString &line : m_further)
                saysSomething = saysSomething || !line.isEmpty();
            fields.AffectsDB = saysSomething ? AffectsDbChoice::Yes : AffectsDbChoice::No;
        }

        QStringList details = m_further;
        if (!rest.isEmpty())
            details.prepend(rest.toString());
        fields.AffectsDBDetails = details.join(kLineBreak);
    }

private:
    bool m_active = false;
    QStringView m_value;
    QStringList m_further;
};

void AppendWord(QString &field, QStringView part)
{
    if (part.isEmpty())
        return;
    if (!field.isEmpty())
        field += u' ';
    field += part;
}

void AppendLine(QString &field, QStringView part)
{
    field += kLineBreak;
    field += part;
}

QString *TextField(HeaderFields &fields, HeaderKey key)
{
    switch (key) {
    case HeaderKey::Title:
        return &fields.Title;
    case HeaderKey::Version:
        return &fields.Version;
    case HeaderKey::Versions:
        return &fields.Versions;
    case HeaderKey::Date:
        return &fields.Date;
    case HeaderKey::Author:
        return &fields.Author;
    case HeaderKey::Description:
        return &fields.Description;
    case HeaderKey::Files:
        return &fields.Files;
    case HeaderKey::Notes:
        return &fields.Notes;
    default:
        return nullptr;
    }
}

} // namespace

void ReadHeader(QStringView text, HeaderFields &fields)
{
    AffectsDbReader effectsDb;
    // The labels that only one language uses decide which the header is in.
    qsizetype english = 0;
    qsizetype french = 0;
    for (HeaderLineReader reader(text); reader.next();) {
        const HeaderLine &h = reader.current();
        if (h.kind == HeaderLine::Kind::Continuation && h.key == HeaderKey::AffectsDB) {
            effectsDb.add(h.value);
            continue;
        }
        effectsDb.finish(fields);

        // Spaces and tabs at a value's ends are no part of it: tabs align
        // many real headers.
        const QStringView value = TrimBlanks(h.value);
        if (h.kind == HeaderLine::Kind::Labelled) {
            english += h.language == LabelLanguage::English ? 1 : 0;
            french += h.language == LabelLanguage::French ? 1 : 0;
            // A later labelled line of the same field starts it afresh.
            if (h.key == HeaderKey::AffectsDB)
                effectsDb.start(h.value);
            if (h.key == HeaderKey::Versions)
                fields.Forum = ForumOfLabel(h.label).toString();
            if (QString *field = TextField(fields, h.key))
                *field = value.toString();
        } else if (h.kind == HeaderLine::Kind::Continuation) {
            QString *field = TextField(fields, h.key);
            if (!field)
                continue;
            // Each further file name counts, an empty one too; the lines of
            // Description and Notes stay lines; other values go on one line.
            if (h.key == HeaderKey::Files) {
                *field += u' ';
                *field += value;
            } else if (h.key == HeaderKey::Description || h.key == HeaderKey::Notes) {
                AppendLine(*field, value);
            } else {
                AppendWord(*field, value);
            }
        }
    }
    effectsDb.finish(fields);
    if (english + french > 0)
        fields.Language = french > english ? HeaderLanguage::French : HeaderLanguage::English;
}

} // namespace quillmark
