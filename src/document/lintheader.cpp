#include "document/lintheader.h"

#include "document/headerfields.h"
#include "document/headerlines.h"
#include "document/headerreadback.h"

#include <algorithm>
#include <iterator>

namespace quillmark {

namespace {

constexpr qsizetype kMaxHeaderLineLength = 78;

// The fields every header should fill, by the names the lint gives them.
struct RequiredField
{
    HeaderKey key;
    QStringView name;
    QString HeaderFields::*field;
};

constexpr RequiredField kRequired[] = {
    {HeaderKey::Title, u"Mod title", &HeaderFields::Title},
    {HeaderKey::Version, u"Mod version", &HeaderFields::Version},
    {HeaderKey::Versions, u"Works on", &HeaderFields::Versions},
    {HeaderKey::Author, u"Author", &HeaderFields::Author},
};

} // namespace

HeaderLint CheckHeader(QStringView text)
{
    HeaderLint lint;
    const auto add = [&lint](qsizetype line, QStringView rule, const QString &message,
                             qsizetype column = 0) {
        lint.findings.append(
            {qint32(line), Severity::Warning, rule.toString(), message, qint32(column)});
    };

    // The labelled line each field was last read from: the one the
    // read-back takes its value from.
    qint32 fieldLines[std::size(kRequired)];
    std::fill(std::begin(fieldLines), std::end(fieldLines), -1);
    bool anyHeaderLine = false;
    for (HeaderLineReader reader(text); reader.next();) {
        const HeaderLine &h = reader.current();
        if (!h.isHeader())
            continue;
        anyHeaderLine = true;
        const qint32 number = qint32(h.number);
        if (h.kind == HeaderLine::Kind::Labelled) {
            for (qsizetype i = 0; i < qsizetype(std::size(kRequired)); ++i) {
                if (h.key == kRequired[i].key)
                    fieldLines[i] = number;
            }
            if (h.key == HeaderKey::Files)
                lint.filesLine = number;
        }
        // The credit line holds a web address, which no line break may cut.
        // Characters are counted as a reader counts them: a character beyond
        // the Basic Multilingual Plane (an emoji) is one, not two code units.
        if (h.line.size() > kMaxHeaderLineLength && h.key != HeaderKey::Credit) {
            qsizetype characters = 0;
            qsizetype column = -1; // the code unit the first character too many starts at
            for (qsizetype i = 0; i < h.line.size(); ++i) {
                if (h.line[i].isLowSurrogate() && i > 0 && h.line[i - 1].isHighSurrogate())
                    continue;
                if (characters++ == kMaxHeaderLineLength)
                    column = i;
            }
            if (characters > kMaxHeaderLineLength)
                add(number, u"header-line-long",
                    QStringLiteral("the header line is %1 characters long, more than %2")
                        .arg(characters)
                        .arg(kMaxHeaderLineLength),
                    column);
        }
        if (h.line.contains(u'\t')) {
            add(number, u"header-tab",
                QStringLiteral("the header line holds a tab; align it with spaces"),
                h.line.indexOf(u'\t'));
        }
    }
    if (!anyHeaderLine) {
        add(0, u"header-missing",
            QStringLiteral("the readme has no header block (\"##\" lines with the mod's "
                           "title, version, author ...) before its steps"));
        return lint;
    }

    HeaderFields fields;
    ReadHeader(text, fields);
    for (qsizetype i = 0; i < qsizetype(std::size(kRequired)); ++i) {
        const RequiredField &required = kRequired[i];
        if (!(fields.*required.field).isEmpty())
            continue;
        add(qMax(fieldLines[i], 0), u"header-field-empty",
            fieldLines[i] < 0 ? QStringLiteral("the header has no \"%1\" line").arg(required.name)
                              : QStringLiteral("the header's \"%1\" is empty").arg(required.name));
    }
    // Generate writes the label for an empty list too: an empty list is no list.
    if (TrimBlanks(fields.Files).isEmpty())
        lint.filesLine = -1;
    else
        lint.files = fields.Files;
    return lint;
}

} // namespace quillmark
