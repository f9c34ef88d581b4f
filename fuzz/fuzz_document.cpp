// Feeds arbitrary text to every document operation and checks what has to hold
// for any input. The first byte picks how the rest of the input becomes text:
//   0x00  UTF-16LE code units (lone surrogates, NUL, any code unit)
//   0x01  UTF-8, invalid sequences as U+FFFD
//   0x02  tokens: control bytes stand for marker pieces, keys, CR LF, lone
//         surrogates and repeats, so thousands of markers or a very long line
//         are a few bytes away; other bytes are Latin-1
//   0x03  Latin-1 with every lone LF made CR LF (a readme with Unix line ends)
//   else  the whole input as Latin-1 (readable seeds)
// The character U+001F cuts the text into the header fields and the text below
// them for the read-back round trip.

#include "document/composition.h"
#include "document/headerblock.h"
#include "document/headerreadback.h"
#include "document/lines.h"
#include "document/renumber.h"
#include "document/stepindex.h"
#include "document/stepmarker.h"
#include "fuzzcheck.h"

#include <QStringList>

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

using namespace quillmark;
using namespace quillmark::fuzz;

namespace {

constexpr qsizetype kMaxTextSize = qsizetype(1) << 16;
constexpr char16_t kFieldSeparator = 0x1f;
constexpr QStringView kMarkerSign = u"#---------";
const QString kCrLf = QStringLiteral("\r\n");

// ---- from bytes to text

QString fromUtf16(const uint8_t *data, size_t size)
{
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(char16_t(data[2 * i] | data[2 * i + 1] << 8));
    return text;
}

QString withCrLf(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r'))
            out += u'\r';
        out += text[i];
    }
    return out;
}

QStringView tokenFor(uint8_t byte)
{
    switch (byte) {
    case 0x01:
        return u"#---------[ ";
    case 0x02:
        return u" ]---------------------------------------------------";
    case 0x03:
        return kCrLf;
    case 0x04:
        return u". ";
    case 0x05:
        return u" (line:";
    case 0x06:
        return u") ]---------------------------------------------------";
    case 0x07:
        return u"##";
    case 0x08:
        return kMarkerSign;
    case 0x0b:
        return u"\xd83d"; // a lone high surrogate
    case 0x0c:
        return u"\xde00"; // a lone low surrogate
    case 0x0e:
        return u"Mod title:";
    case 0x0f:
        return u"Mod version:";
    case 0x10:
        return u"Works on PunBB:";
    case 0x11:
        return u"Release date:";
    case 0x12:
        return u"Author:";
    case 0x13:
        return u"Description:";
    case 0x14:
        return u"Affected files:";
    case 0x15:
        return u"Affects DB:";
    case 0x16:
        return u"Notes:";
    case 0x17:
        return u"yes";
    case 0x18:
        return u"#---------[ 1. FIND (line:57) "
               u"]---------------------------------------------------\r\n";
    case 0x1c:
        return u"\x20ac";
    case 0x1d:
        return u"\xffff";
    case 0x1e:
        return u"\x0130"; // lower-cases to "i" plus a combining dot
    default:
        return {};
    }
}

QString fromTokens(const uint8_t *data, size_t size)
{
    QString text;
    QString last;
    const auto append = [&text](QStringView piece) {
        text += piece.first(std::min(piece.size(), kMaxTextSize - text.size()));
    };
    for (size_t i = 0; i < size && text.size() < kMaxTextSize; ++i) {
        const uint8_t byte = data[i];
        if (byte == 0x19 || byte == 0x1a) { // the last piece again 16 or 256 times
            for (int n = byte == 0x19 ? 16 : 256; n > 0 && text.size() < kMaxTextSize; --n)
                append(last);
            continue;
        }
        if (byte == 0x1b) { // everything so far twice
            append(QString(text));
            continue;
        }
        const QStringView token = tokenFor(byte);
        last = token.isNull() ? QString(QChar(char16_t(byte))) : token.toString();
        append(last);
    }
    return text;
}

QString textFromInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return {};
    const auto *rest = reinterpret_cast<const char *>(data + 1);
    const auto restSize = qsizetype(size - 1);
    switch (data[0]) {
    case 0x00:
        return fromUtf16(data + 1, size - 1);
    case 0x01:
        return QString::fromUtf8(rest, restSize);
    case 0x02:
        return fromTokens(data + 1, size - 1);
    case 0x03:
        return withCrLf(QString::fromLatin1(rest, restSize));
    default:
        return QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    }
}

// ---- small helpers of the checks, written apart from the code under test

QStringView trimmedSpaces(QStringView text)
{
    while (!text.isEmpty() && text.front() == u' ')
        text = text.sliced(1);
    while (!text.isEmpty() && text.back() == u' ')
        text.chop(1);
    return text;
}

bool hasMarkerSign(QStringView line)
{
    return line.contains(kMarkerSign);
}

QString joinWithBreaks(const QStringList &lines)
{
    return lines.join(kCrLf);
}

qsizetype firstMarkerLine(const QStringList &lines)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (hasMarkerSign(lines[i]))
            return i;
    }
    return lines.size();
}

// The old number text of a marker line when it holds a number: what follows
// its first "[" up to the next full stop (without a "[": what precedes its
// first full stop), beginning with a digit after optional spaces. Null else.
QStringView numberTextOf(QStringView line)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'[') {
            start = i + 1;
            break;
        }
    }
    qsizetype dot = start;
    while (dot < line.size() && line[dot] != u'.')
        ++dot;
    if (dot == line.size())
        return {};
    const QStringView text = line.sliced(start, dot - start);
    const QStringView trimmed = trimmedSpaces(text);
    if (trimmed.isEmpty() || trimmed.front() < u'0' || trimmed.front() > u'9')
        return {};
    return text;
}

bool onlyNumberSigns(QStringView line)
{
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c == u'#'; });
}

// For each marker line, whether it opens a step: it does unless it carries the
// same number text as the marker line above with only empty lines or lines of
// "#" between them (a translated pair).
QList<bool> opensStep(const QStringList &lines)
{
    QList<bool> opens;
    QStringView previous;
    for (const QString &line : lines) {
        if (!hasMarkerSign(line)) {
            if (!onlyNumberSigns(line))
                previous = {};
            continue;
        }
        const QStringView number = numberTextOf(line);
        opens.append(number.isNull() || previous.isNull() || number != previous);
        previous = number;
    }
    return opens;
}

// ---- the invariants

void checkSplitJoin(const QString &text, const QStringList &lines)
{
    checkEqual(JoinLines(lines), text.isEmpty() ? QString() : text + kCrLf,
               "JoinLines(SplitLines(t)) is t followed by CR LF (empty for empty t)");
    check(text.isEmpty() ? lines.isEmpty() : lines.size() == text.count(kCrLf) + 1,
          "SplitLines gives one line more than there are CR LF");
    for (const QString &line : lines)
        check(!line.contains(kCrLf), "no line holds CR LF");
}

void checkRenumber(const QString &text, const QStringList &lines)
{
    const QString renumbered = RenumberSteps(text);
    if (text.isEmpty()) {
        check(renumbered.isEmpty(), "renumbering the empty text gives the empty text");
        return;
    }
    const QStringList out = SplitLines(renumbered);
    check(out.size() == lines.size(), "renumbering keeps the number of lines");
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (hasMarkerSign(lines[i]))
            check(hasMarkerSign(out[i]), "renumbering leaves a marker line a marker line");
        else
            checkEqual(out[i], lines[i], "renumbering keeps every line that is no marker line");
    }
}

struct InsertedMarker
{
    qint32 number;
    QString type;
    QString reference;
};

// The number written into a marker as Insert writes it: taken from the first
// digits of the fuzzed line so that the input steers it, else the position.
qint32 markerNumber(QStringView line, qint32 position)
{
    qsizetype i = 0;
    while (i < line.size() && !(line[i] >= u'0' && line[i] <= u'9'))
        ++i;
    if (i == line.size())
        return position;
    qint64 value = 0;
    for (; i < line.size() && line[i] >= u'0' && line[i] <= u'9'; ++i)
        value = std::min<qint64>(value * 10 + (line[i].unicode() - u'0'),
                                 std::numeric_limits<qint32>::max());
    return qint32(std::max<qint64>(value, 1));
}

// The text with every marker line replaced by one that Insert could have
// written: a step type of the list, a number, and for FIND a line reference
// (the rest of the fuzzed line, so any characters but CR LF).
void checkRenumberInsertForm(const QStringList &lines)
{
    QStringList docLines = lines;
    QList<InsertedMarker> markers;
    QList<qsizetype> markerLines;
    for (qsizetype i = 0; i < docLines.size(); ++i) {
        const QString &line = lines[i];
        const qsizetype sign = line.indexOf(kMarkerSign);
        if (sign < 0)
            continue;
        InsertedMarker marker;
        marker.number = markerNumber(line, qint32(markers.size() + 1));
        marker.type = StepTypes()[line.size() % StepTypes().size()];
        if (marker.type == u"FIND")
            marker.reference = line.sliced(sign + kMarkerSign.size());
        docLines[i] = FormatStepMarker(marker.number, marker.type, marker.reference);
        markers.append(marker);
        markerLines.append(i);
    }
    const QString doc = joinWithBreaks(docLines);
    const QString once = RenumberSteps(doc);
    if (doc.isEmpty()) {
        check(once.isEmpty(), "renumbering the empty text gives the empty text");
        return;
    }
    checkEqual(RenumberSteps(once), once,
               "renumbering twice is renumbering once, for markers as Insert writes them");
    const QStringList out = SplitLines(once);
    const QList<bool> opens = opensStep(docLines);
    qint32 step = 0;
    for (qsizetype j = 0; j < markers.size(); ++j) {
        step += opens[j] ? 1 : 0;
        checkEqual(out[markerLines[j]],
                   FormatStepMarker(step, markers[j].type, markers[j].reference),
                   "a marker as Insert writes it is renumbered to the marker Insert writes "
                   "for its step (both lines of a translated pair alike)");
    }
}

void checkStepIndex(const QString &text, const QStringList &lines)
{
    const StepIndex index = BuildStepIndex(text);
    check(NextStepNumber(text) == index.size() + 1,
          "NextStepNumber is the number of step index entries plus one");
    // Each step's expected line and title: its first marker line, and the
    // titles of its marker lines (each as the index gives it for that line on
    // its own) joined with " / ".
    const QList<bool> opens = opensStep(lines);
    QList<qsizetype> stepLines;
    QStringList titles;
    for (qsizetype i = 0, m = 0; i < lines.size(); ++i) {
        if (!hasMarkerSign(lines[i]))
            continue;
        const StepIndex single = BuildStepIndex(lines[i]);
        check(single.size() == 1, "a marker line on its own is one step");
        const QString title = single.isEmpty() ? QString() : single.first().title;
        check(trimmedSpaces(title).size() == title.size(),
              "a step title holds no spaces at its ends");
        check(lines[i].contains(title), "a step title is cut from its line");
        if (opens[m++] || titles.isEmpty()) {
            stepLines.append(i);
            titles.append(title);
        } else {
            titles.last() += QStringLiteral(" / ") + title;
        }
    }
    check(index.size() == stepLines.size(),
          "the step index has one entry per step (a translated pair is one step)");
    for (qsizetype j = 0; j < index.size() && j < stepLines.size(); ++j) {
        const StepIndexEntry &entry = index[j];
        check(entry.number == j + 1, "step index entries are numbered 1, 2, 3 ...");
        check(entry.line == stepLines[j], "each step index entry names its first marker line");
        checkEqual(entry.title, titles[j],
                   "a step's title is its marker lines' titles joined with \" / \"");
    }
}

void checkClearHeader(const QString &text, const QStringList &lines)
{
    QStringList kept;
    const qsizetype firstMarker = firstMarkerLine(lines);
    // The empty line right below the "##" lines the text opens with goes too,
    // unless it is the piece after a final CR LF.
    qsizetype opening = 0;
    while (opening < firstMarker && lines[opening].startsWith(u"##"))
        ++opening;
    const qsizetype droppedEmpty = opening > 0 && opening < firstMarker &&
                                           opening < lines.size() - 1 && lines[opening].isEmpty()
                                       ? opening
                                       : -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i < firstMarker && (lines[i].startsWith(u"##") || i == droppedEmpty))
            continue;
        kept.append(lines[i]);
    }
    checkEqual(ClearHeader(text), joinWithBreaks(kept),
               "ClearHeader removes exactly the lines beginning with \"##\" above the first "
               "marker line and the empty line below the opening ones, and keeps the end of "
               "the text");
}

void checkComposition(const QString &text)
{
    const qint32 before = NextStepNumber(text);
    const QString &type = StepTypes()[text.size() % StepTypes().size()];
    // A reference holds no CR LF: the line prompt takes one line.
    QString reference = text.left(40);
    reference.replace(kCrLf, QStringLiteral("  "));
    const AppendedMarker appended = AppendStepMarker(text, before, type, reference);
    checkEqual(appended.marker, FormatStepMarker(before, type, reference),
               "AppendStepMarker returns the marker it appended");
    checkEqual(appended.text, text + kCrLf + u'#' + kCrLf + appended.marker + kCrLf + u'#' + kCrLf,
               "AppendStepMarker appends CR LF, \"#\", the marker, \"#\", each with CR LF");
    // It is a step of its own unless it carries the number of a marker line
    // right above it (a step without a body), with which it is a pair.
    const QStringList appendedLines = SplitLines(appended.text);
    const QList<bool> opens = opensStep(appendedLines);
    const bool ownStep = !opens.isEmpty() && opens.last();
    check(NextStepNumber(appended.text) == before + (ownStep ? 1 : 0),
          "an appended marker raises NextStepNumber by one, unless it pairs with the one above");
    const StepIndex index = BuildStepIndex(appended.text);
    check(!ownStep || (!index.isEmpty() && index.last().line == appendedLines.size() - 3),
          "the appended marker is the last step, two lines above the end");

    const QString withBody = AppendStepBody(appended.text, text);
    const QString prefix = appended.text + kCrLf + text;
    check(withBody.startsWith(prefix), "AppendStepBody appends CR LF and the body unchanged");
    const bool bodyEnds = trimmedSpaces(text).endsWith(kCrLf);
    checkEqual(withBody, bodyEnds ? prefix : prefix + kCrLf,
               "AppendStepBody adds a closing CR LF unless the trimmed body ends with one");
}

// ---- the header round trip

constexpr std::array<QStringView, 9> kKeys = {
    u"mod title:",   u"mod version:",    u"works on punbb:", u"release date:", u"author:",
    u"description:", u"affected files:", u"affects db:",     u"notes:",
};

// Lower-casing as a reader of keys could do it: A to Z, or Unicode's simple
// case mapping; a character that either maps onto the key's letter matches.
bool lowersTo(QChar c, QChar keyLetter)
{
    if (c == keyLetter || c.toLower() == keyLetter)
        return true;
    return c >= u'A' && c <= u'Z' && QChar(char16_t(c.unicode() + 32)) == keyLetter;
}

bool keyEndsAt(QStringView text, qsizetype colon)
{
    for (QStringView key : kKeys) {
        const QStringView word = key.chopped(1);
        if (colon < word.size())
            continue;
        bool match = true;
        for (qsizetype j = 0; j < word.size() && match; ++j)
            match = lowersTo(text[colon - word.size() + j], word[j]);
        if (match)
            return true;
    }
    return false;
}

// Turns the colon of every key in the text into ";", so the text holds no key.
void breakKeys(QString &text)
{
    for (qsizetype colon = text.indexOf(u':'); colon >= 0; colon = text.indexOf(u':', colon + 1)) {
        if (keyEndsAt(text, colon))
            text[colon] = u';';
    }
}

// A field value on one line that does not end the header region: no CR LF
// (a later line of the value is not read back) and no marker sign (the
// header region stops at the first marker line).
QString singleLineField(QString value)
{
    for (qsizetype i = value.indexOf(kCrLf); i >= 0; i = value.indexOf(kCrLf, i))
        value[i + 1] = u' ';
    for (qsizetype i = value.indexOf(kMarkerSign); i >= 0; i = value.indexOf(kMarkerSign, i))
        value[i] = u'+';
    return value;
}

// File names after the first stand on "##" lines of their own with no label, so
// a name such as "notes:" would be that line's label and set another field;
// such a colon is changed. On a labelled line a value's colons and keys are
// harmless: the label's colon is the first one of the line.
QString unlabelledFileNames(const QString &files)
{
    QStringList names = files.split(u' ');
    for (qsizetype i = 1; i < names.size(); ++i)
        breakKeys(names[i]);
    return names.join(u' ');
}

// The text below the block: no line above its first marker line may hold a key,
// or it would be read back as one. Lines from the first marker on are not read.
QString withoutHeaderKeys(const QString &text)
{
    QStringList lines = text.split(kCrLf);
    for (QString &line : lines) {
        if (hasMarkerSign(line))
            break;
        breakKeys(line);
    }
    return joinWithBreaks(lines);
}

HeaderFields fieldsFromPieces(const QStringList &pieces, uint8_t choice)
{
    const auto piece = [&pieces](qsizetype i) {
        return i < pieces.size() - 1 ? singleLineField(pieces[i]) : QString();
    };
    HeaderFields fields;
    fields.Title = piece(0);
    fields.Version = piece(1);
    fields.Versions = piece(2);
    fields.Date = piece(3);
    fields.Author = piece(4);
    fields.Files = unlabelledFileNames(piece(5));
    fields.Description = piece(6);
    fields.Notes = piece(7);
    fields.EffectsDB = std::array{EffectsDbChoice::NotChosen, EffectsDbChoice::Yes,
                                  EffectsDbChoice::No}[choice % 3];
    return fields;
}

// The text after the eighth separator, or after the last one when there are
// fewer, or the whole text when there is none.
QString belowFields(const QString &text)
{
    qsizetype at = -1;
    for (int n = 0; n < 8; ++n) {
        const qsizetype next = text.indexOf(QChar(kFieldSeparator), at + 1);
        if (next < 0)
            break;
        at = next;
    }
    return text.sliced(at + 1);
}

void checkHeaderRoundTrip(const QString &text, uint8_t choice)
{
    const QStringList pieces = text.split(QChar(kFieldSeparator));
    const HeaderFields fields = fieldsFromPieces(pieces, choice);
    // Lines of t that begin with "##" may stay: the file list ends at the
    // block's own closing "##" line, so they add nothing.
    const QString below = withoutHeaderKeys(belowFields(text));
    const QString generated = Generate(fields, below);
    check(generated.endsWith(below), "Generate puts the text unchanged below the block");

    HeaderFields expected;
    expected.Title = trimmedSpaces(fields.Title).toString();
    expected.Version = trimmedSpaces(fields.Version).toString();
    expected.Versions = trimmedSpaces(fields.Versions).toString();
    expected.Date = trimmedSpaces(fields.Date).toString();
    expected.Author = trimmedSpaces(fields.Author).toString();
    expected.Files = fields.Files;
    expected.Description = trimmedSpaces(fields.Description).toString();
    expected.Notes = trimmedSpaces(fields.Notes).toString();
    expected.EffectsDB =
        fields.EffectsDB == EffectsDbChoice::Yes ? EffectsDbChoice::Yes : EffectsDbChoice::No;

    // Start from other values everywhere, so every field has to be read.
    HeaderFields read;
    read.Title = read.Version = read.Versions = read.Date = read.Author = read.Files =
        read.Description = read.Notes = QStringLiteral("stale");
    read.EffectsDB =
        expected.EffectsDB == EffectsDbChoice::Yes ? EffectsDbChoice::No : EffectsDbChoice::Yes;
    ReadHeader(generated, read);

    checkEqual(read.Title, expected.Title, "ReadHeader(Generate(f, t)) gives Title back");
    checkEqual(read.Version, expected.Version, "ReadHeader(Generate(f, t)) gives Version back");
    checkEqual(read.Versions, expected.Versions, "ReadHeader(Generate(f, t)) gives Versions back");
    checkEqual(read.Date, expected.Date, "ReadHeader(Generate(f, t)) gives Date back");
    checkEqual(read.Author, expected.Author, "ReadHeader(Generate(f, t)) gives Author back");
    checkEqual(read.Files, expected.Files, "ReadHeader(Generate(f, t)) gives Files back");
    checkEqual(read.Description, expected.Description,
               "ReadHeader(Generate(f, t)) gives Description back");
    checkEqual(read.Notes, expected.Notes, "ReadHeader(Generate(f, t)) gives Notes back");
    check(read.EffectsDB == expected.EffectsDB,
          "ReadHeader(Generate(f, t)) gives EffectsDB back (not chosen as no)");

    // Regenerating keeps the document: ClearHeader takes away the whole block
    // that Generate put over a cleared text, and nothing else.
    const QString cleared = ClearHeader(belowFields(text));
    checkEqual(ClearHeader(Generate(fields, cleared)), cleared,
               "ClearHeader(Generate(f, c)) is c for a cleared text c");
    checkEqual(ClearHeader(cleared), cleared, "ClearHeader twice is ClearHeader once");
}

// The read-back looks only above the first marker line: cutting the text there
// changes nothing it reads, whatever the fields held before.
void checkReadHeaderRegion(const QString &text, const QStringList &lines)
{
    HeaderFields start;
    start.Files = QStringLiteral("kept");
    start.EffectsDB = EffectsDbChoice::NotChosen;
    HeaderFields whole = start;
    ReadHeader(text, whole);
    HeaderFields region = start;
    ReadHeader(joinWithBreaks(lines.first(firstMarkerLine(lines))), region);
    check(whole == region, "ReadHeader reads nothing at or below the first marker line");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = textFromInput(data, size);
    const QStringList lines = SplitLines(text);

    checkSplitJoin(text, lines);
    checkRenumber(text, lines);
    checkRenumberInsertForm(lines);
    checkStepIndex(text, lines);
    checkClearHeader(text, lines);
    checkComposition(text);
    checkHeaderRoundTrip(text, size > 1 ? data[size - 1] : 0);
    checkReadHeaderRegion(text, lines);

    for (const QString &line : lines)
        check(IsStepMarkerLine(line) == hasMarkerSign(line),
              "IsStepMarkerLine is true exactly for lines holding \"#---------\"");
    return 0;
}
