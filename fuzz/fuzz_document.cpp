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
#include "document/headervalues.h"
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

QString FromUtf16(const uint8_t *data, size_t size)
{
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(char16_t(data[2 * i] | data[2 * i + 1] << 8));
    return text;
}

QString WithCrLf(const QString &text)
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

QStringView TokenFor(uint8_t byte)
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

QString FromTokens(const uint8_t *data, size_t size)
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
        const QStringView token = TokenFor(byte);
        last = token.isNull() ? QString(QChar(char16_t(byte))) : token.toString();
        append(last);
    }
    return text;
}

QString TextFromInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return {};
    const auto *rest = reinterpret_cast<const char *>(data + 1);
    const auto restSize = qsizetype(size - 1);
    switch (data[0]) {
    case 0x00:
        return FromUtf16(data + 1, size - 1);
    case 0x01:
        return QString::fromUtf8(rest, restSize);
    case 0x02:
        return FromTokens(data + 1, size - 1);
    case 0x03:
        return WithCrLf(QString::fromLatin1(rest, restSize));
    default:
        return QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    }
}

// ---- small helpers of the checks, written apart from the code under test

QStringView TrimmedSpaces(QStringView text)
{
    while (!text.isEmpty() && text.front() == u' ')
        text = text.sliced(1);
    while (!text.isEmpty() && text.back() == u' ')
        text.chop(1);
    return text;
}

bool HasMarkerSign(QStringView line)
{
    return line.contains(kMarkerSign);
}

QString JoinWithBreaks(const QStringList &lines)
{
    return lines.join(kCrLf);
}

qsizetype FirstMarkerLine(const QStringList &lines)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (HasMarkerSign(lines[i]))
            return i;
    }
    return lines.size();
}

// The old number text of a marker line when it holds a number: what follows
// its first "[" up to the next full stop (without a "[": what precedes its
// first full stop), beginning with a digit after optional spaces. Null else.
QStringView NumberTextOf(QStringView line)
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
    const QStringView trimmed = TrimmedSpaces(text);
    if (trimmed.isEmpty() || trimmed.front() < u'0' || trimmed.front() > u'9')
        return {};
    return text;
}

bool OnlyNumberSigns(QStringView line)
{
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c == u'#'; });
}

// For each marker line, whether it opens a step: it does unless it carries the
// same number text as the marker line above with only empty lines or lines of
// "#" between them (a translated pair).
QList<bool> OpensStep(const QStringList &lines)
{
    QList<bool> opens;
    QStringView previous;
    for (const QString &line : lines) {
        if (!HasMarkerSign(line)) {
            if (!OnlyNumberSigns(line))
                previous = {};
            continue;
        }
        const QStringView number = NumberTextOf(line);
        opens.append(number.isNull() || previous.isNull() || number != previous);
        previous = number;
    }
    return opens;
}

// ---- the invariants

void CheckSplitJoin(const QString &text, const QStringList &lines)
{
    CheckEqual(JoinLines(lines), text.isEmpty() ? QString() : text + kCrLf,
               "JoinLines(SplitLines(t)) is t followed by CR LF (empty for empty t)");
    Check(text.isEmpty() ? lines.isEmpty() : lines.size() == text.count(kCrLf) + 1,
          "SplitLines gives one line more than there are CR LF");
    for (const QString &line : lines)
        Check(!line.contains(kCrLf), "no line holds CR LF");
}

void CheckRenumber(const QString &text, const QStringList &lines)
{
    const QString renumbered = RenumberSteps(text);
    if (text.isEmpty()) {
        Check(renumbered.isEmpty(), "renumbering the empty text gives the empty text");
        return;
    }
    const QStringList out = SplitLines(renumbered);
    Check(out.size() == lines.size(), "renumbering keeps the number of lines");
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (HasMarkerSign(lines[i]))
            Check(HasMarkerSign(out[i]), "renumbering leaves a marker line a marker line");
        else
            CheckEqual(out[i], lines[i], "renumbering keeps every line that is no marker line");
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
qint32 MarkerNumber(QStringView line, qint32 position)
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

// The marker Insert writes, as renumbering leaves it over a line that was
// `width` columns wide: a line of 78 or 80 columns counts as padded and keeps
// its width, the closing run of hyphens after the "]" giving or taking the
// difference, down to three hyphens.
QString KeptWidth(QString marker, qsizetype width)
{
    if ((width != 78 && width != 80) || marker.size() == width)
        return marker;
    qsizetype run = 0;
    while (run < marker.size() && marker[marker.size() - 1 - run] == u'-')
        ++run;
    if (marker.size() < width)
        return marker + QString(width - marker.size(), u'-');
    marker.chop(std::min(marker.size() - width, std::max<qsizetype>(run - 3, 0)));
    return marker;
}

// The text with every marker line replaced by one that Insert could have
// written: a step type of the list, a number, and for FIND a line reference
// (the rest of the fuzzed line, so any characters but CR LF).
void CheckRenumberInsertForm(const QStringList &lines)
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
        marker.number = MarkerNumber(line, qint32(markers.size() + 1));
        marker.type = StepTypes()[line.size() % StepTypes().size()];
        if (marker.type == u"FIND")
            marker.reference = line.sliced(sign + kMarkerSign.size());
        docLines[i] = FormatStepMarker(marker.number, marker.type, marker.reference);
        markers.append(marker);
        markerLines.append(i);
    }
    const QString doc = JoinWithBreaks(docLines);
    const QString once = RenumberSteps(doc);
    if (doc.isEmpty()) {
        Check(once.isEmpty(), "renumbering the empty text gives the empty text");
        return;
    }
    CheckEqual(RenumberSteps(once), once,
               "renumbering twice is renumbering once, for markers as Insert writes them");
    const QStringList out = SplitLines(once);
    const QList<bool> opens = OpensStep(docLines);
    qint32 step = 0;
    for (qsizetype j = 0; j < markers.size(); ++j) {
        step += opens[j] ? 1 : 0;
        CheckEqual(out[markerLines[j]],
                   KeptWidth(FormatStepMarker(step, markers[j].type, markers[j].reference),
                             docLines[markerLines[j]].size()),
                   "a marker as Insert writes it is renumbered to the marker Insert writes "
                   "for its step (both lines of a translated pair alike), a padded one to "
                   "its width");
    }
}

void CheckStepIndex(const QString &text, const QStringList &lines)
{
    const StepIndex index = BuildStepIndex(text);
    Check(NextStepNumber(text) == index.size() + 1,
          "NextStepNumber is the number of step index entries plus one");
    // Each step's expected line and title: its first marker line, and the
    // titles of its marker lines (each as the index gives it for that line on
    // its own) joined with " / ".
    const QList<bool> opens = OpensStep(lines);
    QList<qsizetype> stepLines;
    QStringList titles;
    for (qsizetype i = 0, m = 0; i < lines.size(); ++i) {
        if (!HasMarkerSign(lines[i]))
            continue;
        const StepIndex single = BuildStepIndex(lines[i]);
        Check(single.size() == 1, "a marker line on its own is one step");
        const QString title = single.isEmpty() ? QString() : single.first().title;
        Check(TrimmedSpaces(title).size() == title.size(),
              "a step title holds no spaces at its ends");
        Check(lines[i].contains(title), "a step title is cut from its line");
        if (opens[m++] || titles.isEmpty()) {
            stepLines.append(i);
            titles.append(title);
        } else {
            titles.last() += QStringLiteral(" / ") + title;
        }
    }
    Check(index.size() == stepLines.size(),
          "the step index has one entry per step (a translated pair is one step)");
    for (qsizetype j = 0; j < index.size() && j < stepLines.size(); ++j) {
        const StepIndexEntry &entry = index[j];
        Check(entry.number == j + 1, "step index entries are numbered 1, 2, 3 ...");
        Check(entry.line == stepLines[j], "each step index entry names its first marker line");
        CheckEqual(entry.title, titles[j],
                   "a step's title is its marker lines' titles joined with \" / \"");
    }
}

// ---- the header lines, sorted apart from the code under test

enum class Role {
    NoHeader, // no "##" at its start, or at or below the first marker line
    Owned,    // the block's: dropped by ClearHeader, written anew by Generate
    Kept,     // a "##" line the block does not own
};

bool IsBlankChar(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Without the spaces and tabs at its ends, as a header value is read back.
QStringView TrimmedBlanks(QStringView text)
{
    while (!text.isEmpty() && IsBlankChar(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && IsBlankChar(text.back()))
        text.chop(1);
    return text;
}

bool HoldsBlankChar(QStringView text)
{
    return std::any_of(text.begin(), text.end(), IsBlankChar);
}

// The labels of the block's rows, English, French, and those both share,
// compared in any case.
bool OwnedLabel(QStringView label)
{
    const QString folded = TrimmedBlanks(label).toString().toCaseFolded();
    static const QStringList names = {
        QStringLiteral("mod title"),         QStringLiteral("mod version"),
        QStringLiteral("release date"),      QStringLiteral("author"),
        QStringLiteral("affects db"),        QStringLiteral("affected files"),
        QStringLiteral("generated by"),      QStringLiteral("titre mod"),
        QStringLiteral("version mod"),       QStringLiteral("auteur"),
        QStringLiteral("affecte la bd"),     QStringLiteral("fichiers affect\u00e9s"),
        QStringLiteral("fichiers affectes"), QStringLiteral("g\u00e9n\u00e9r\u00e9 par"),
        QStringLiteral("genere par"),        QStringLiteral("date"),
        QStringLiteral("description"),       QStringLiteral("notes"),
        QStringLiteral("disclaimer")};
    if (names.contains(folded))
        return true;
    // "works on " and a name that is more than blanks; "pour " and one word
    const auto nameAfter = [&folded](QStringView start) {
        return folded.startsWith(start) ? TrimmedBlanks(QStringView(folded).sliced(start.size()))
                                        : QStringView();
    };
    if (!nameAfter(u"works on ").isEmpty())
        return true;
    const QStringView french = nameAfter(u"pour ");
    return !french.isEmpty() && !HoldsBlankChar(french);
}

// A "##" line whose first colon stands within its first 25 characters with
// more than spaces between the "##" and it; the label is what stands between.
bool LabelOf(QStringView line, QStringView &label)
{
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0 || colon >= 25)
        return false;
    label = line.sliced(2, colon - 2);
    return !std::all_of(label.begin(), label.end(), [](QChar c) { return c == u' '; });
}

QList<Role> HeaderRoles(const QStringList &lines)
{
    QList<Role> roles;
    bool inHeader = true;
    bool inGroup = false;
    Role group = Role::Kept;
    for (const QString &line : lines) {
        inHeader = inHeader && !HasMarkerSign(line);
        if (!inHeader || !line.startsWith(u"##")) {
            roles.append(Role::NoHeader);
            inGroup = false;
            continue;
        }
        QStringView label;
        if (LabelOf(line, label)) {
            group = OwnedLabel(label) ? Role::Owned : Role::Kept;
            inGroup = true;
            roles.append(group);
        } else if (line.size() == 2) {
            roles.append(Role::Owned);
            inGroup = false;
        } else if (inGroup) {
            roles.append(group);
        } else {
            const bool blank = std::all_of(line.begin() + 2, line.end(), IsBlankChar);
            roles.append(blank ? Role::Owned : Role::Kept);
        }
    }
    return roles;
}

QStringList LinesWith(const QStringList &lines, const QList<Role> &roles, Role role)
{
    QStringList out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (roles[i] == role)
            out.append(lines[i]);
    }
    return out;
}

void CheckClearHeader(const QString &text, const QStringList &lines)
{
    const QList<Role> roles = HeaderRoles(lines);
    const qsizetype firstMarker = FirstMarkerLine(lines);
    // The empty line right below the "##" lines the text opens with goes too
    // when one of them is the block's, unless it is the piece after a final
    // CR LF.
    qsizetype opening = 0;
    bool ownedInOpening = false;
    for (; opening < firstMarker && lines[opening].startsWith(u"##"); ++opening) {
        if (roles[opening] == Role::Owned)
            ownedInOpening = true;
    }
    const qsizetype droppedEmpty = ownedInOpening && opening < firstMarker &&
                                           opening < lines.size() - 1 && lines[opening].isEmpty()
                                       ? opening
                                       : -1;
    QStringList kept;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (roles[i] != Role::Owned && i != droppedEmpty)
            kept.append(lines[i]);
    }
    const QString cleared = ClearHeader(text);
    CheckEqual(cleared, JoinWithBreaks(kept),
               "ClearHeader removes exactly the lines the block owns above the first marker "
               "line and the empty line below the opening ones, and keeps the end of the text");
    CheckEqual(ClearHeader(cleared), cleared, "ClearHeader twice is ClearHeader once");
}

void CheckComposition(const QString &text)
{
    const qint32 before = NextStepNumber(text);
    const QString &type = StepTypes()[text.size() % StepTypes().size()];
    // A reference holds no CR LF: the line prompt takes one line.
    QString reference = text.left(40);
    reference.replace(kCrLf, QStringLiteral("  "));
    const AppendedMarker appended = AppendStepMarker(text, before, type, reference);
    CheckEqual(appended.marker,
               FormatStepMarker(before, type, reference, LineReferenceFormOf(text)),
               "AppendStepMarker returns the marker it appended, its line reference in the "
               "form the text's markers use");
    CheckEqual(appended.text, text + kCrLf + u'#' + kCrLf + appended.marker + kCrLf + u'#' + kCrLf,
               "AppendStepMarker appends CR LF, \"#\", the marker, \"#\", each with CR LF");
    // It is a step of its own unless it carries the number of a marker line
    // right above it (a step without a body), with which it is a pair.
    const QStringList appendedLines = SplitLines(appended.text);
    const QList<bool> opens = OpensStep(appendedLines);
    const bool ownStep = !opens.isEmpty() && opens.last();
    Check(NextStepNumber(appended.text) == before + (ownStep ? 1 : 0),
          "an appended marker raises NextStepNumber by one, unless it pairs with the one above");
    const StepIndex index = BuildStepIndex(appended.text);
    Check(!ownStep || (!index.isEmpty() && index.last().line == appendedLines.size() - 3),
          "the appended marker is the last step, two lines above the end");

    const QString withBody = AppendStepBody(appended.text, text);
    const QString prefix = appended.text + kCrLf + text;
    Check(withBody.startsWith(prefix), "AppendStepBody appends CR LF and the body unchanged");
    const bool bodyEnds = TrimmedSpaces(text).endsWith(kCrLf);
    CheckEqual(withBody, bodyEnds ? prefix : prefix + kCrLf,
               "AppendStepBody adds a closing CR LF unless the trimmed body ends with one");
}

// ---- the header round trip

// A field's value without a marker sign: the header region stops at the
// first marker line.
QString MultiLineField(QString value)
{
    for (qsizetype i = value.indexOf(kMarkerSign); i >= 0; i = value.indexOf(kMarkerSign, i))
        value[i] = u'+';
    return value;
}

// A field's value on one line as well: no CR LF.
QString SingleLineField(QString value)
{
    for (qsizetype i = value.indexOf(kCrLf); i >= 0; i = value.indexOf(kCrLf, i))
        value[i + 1] = u' ';
    return MultiLineField(value);
}

// The forum's name as the read-back can find it: up to 13 characters, no
// colon, no blanks at its ends; none at all stands for PunBB.
QString ForumField(const QString &value)
{
    QString forum = SingleLineField(value.left(13));
    forum.replace(u':', u';');
    while (!forum.isEmpty() && IsBlankChar(forum.front()))
        forum.remove(0, 1);
    while (!forum.isEmpty() && IsBlankChar(forum.back()))
        forum.chop(1);
    return forum;
}

QString TrimmedLines(const QString &value)
{
    QStringList lines = value.split(kCrLf);
    for (QString &line : lines)
        line = TrimmedBlanks(line).toString();
    return lines.join(kCrLf);
}

// The file names, each on a line of its own in the block, so each without
// the tabs at its ends; a space more gives an empty name, which is kept.
QString TrimmedNames(const QString &value)
{
    QStringList names = value.split(u' ');
    for (QString &name : names)
        name = TrimmedBlanks(name).toString();
    return names.join(u' ');
}

HeaderFields FieldsFromPieces(const QStringList &pieces, uint8_t choice)
{
    const auto piece = [&pieces](qsizetype i) {
        return i < pieces.size() - 1 ? pieces[i] : QString();
    };
    HeaderFields fields;
    fields.Title = SingleLineField(piece(0));
    fields.Version = SingleLineField(piece(1));
    fields.Versions = SingleLineField(piece(2));
    fields.Date = SingleLineField(piece(3));
    fields.Author = SingleLineField(piece(4));
    fields.Files = SingleLineField(piece(5));
    fields.Description = MultiLineField(piece(6));
    fields.Notes = MultiLineField(piece(7));
    fields.AffectsDBDetails = MultiLineField(piece(8));
    fields.Forum = ForumField(piece(9));
    fields.AffectsDB = std::array{AffectsDbChoice::NotChosen, AffectsDbChoice::Yes,
                                  AffectsDbChoice::No}[choice % 3];
    fields.Language = choice / 3 % 2 ? HeaderLanguage::French : HeaderLanguage::English;
    return fields;
}

// The text after the tenth separator, or after the last one when there are
// fewer, or the whole text when there is none.
QString BelowFields(const QString &text)
{
    qsizetype at = -1;
    for (int n = 0; n < 10; ++n) {
        const qsizetype next = text.indexOf(QChar(kFieldSeparator), at + 1);
        if (next < 0)
            break;
        at = next;
    }
    return text.sliced(at + 1);
}

HeaderFields ReadBack(const QString &text)
{
    HeaderFields read;
    ReadHeader(text, read);
    return read;
}

void CheckFieldsRead(const HeaderFields &read, const HeaderFields &expected)
{
    CheckEqual(read.Title, expected.Title, "ReadHeader(Generate(f, t)) gives Title back");
    CheckEqual(read.Version, expected.Version, "ReadHeader(Generate(f, t)) gives Version back");
    CheckEqual(read.Versions, expected.Versions, "ReadHeader(Generate(f, t)) gives Versions back");
    CheckEqual(read.Date, expected.Date, "ReadHeader(Generate(f, t)) gives Date back");
    CheckEqual(read.Author, expected.Author, "ReadHeader(Generate(f, t)) gives Author back");
    CheckEqual(read.Files, expected.Files, "ReadHeader(Generate(f, t)) gives Files back");
    CheckEqual(read.Description, expected.Description,
               "ReadHeader(Generate(f, t)) gives Description back, line by line trimmed");
    CheckEqual(read.Notes, expected.Notes,
               "ReadHeader(Generate(f, t)) gives Notes back, line by line trimmed");
    CheckEqual(read.AffectsDBDetails, expected.AffectsDBDetails,
               "ReadHeader(Generate(f, t)) gives the Affects DB details back");
    CheckEqual(read.Forum, expected.Forum, "ReadHeader(Generate(f, t)) gives Forum back");
    Check(read.AffectsDB == expected.AffectsDB,
          "ReadHeader(Generate(f, t)) gives AffectsDB back (not chosen as no)");
    Check(read.Language == expected.Language, "ReadHeader(Generate(f, t)) gives the language back");
}

void CheckHeaderRoundTrip(const QString &text, uint8_t choice)
{
    const QStringList pieces = text.split(QChar(kFieldSeparator));
    const HeaderFields fields = FieldsFromPieces(pieces, choice);
    // The dialog and the CLI refuse exactly the values the block cannot hold:
    // of the fields made here (no marker sign, a forum name without a colon
    // that fits either label), a forum name with a line break in it, and in a
    // French header one of more than a word.
    const bool refused =
        fields.Forum.contains(u'\r') || fields.Forum.contains(u'\n') ||
        (fields.Language == HeaderLanguage::French && HoldsBlankChar(fields.Forum));
    Check(HeaderValueProblem(fields).has_value() == refused,
          "HeaderValueProblem refuses a forum name with a line break, in French one of more "
          "than a word, and nothing else here");
    if (refused)
        return;
    // Generate runs over a cleared text, as the dialog's Generate does.
    const QString cleared = ClearHeader(BelowFields(text));
    const QString generated = Generate(fields, cleared);

    HeaderFields expected;
    expected.Title = TrimmedBlanks(fields.Title).toString();
    expected.Version = TrimmedBlanks(fields.Version).toString();
    expected.Versions = TrimmedBlanks(fields.Versions).toString();
    expected.Date = TrimmedBlanks(fields.Date).toString();
    expected.Author = TrimmedBlanks(fields.Author).toString();
    expected.Files = TrimmedNames(fields.Files);
    expected.Description = TrimmedLines(fields.Description);
    expected.Notes = TrimmedLines(fields.Notes);
    // An empty details value and one of empty lines alike write nothing.
    expected.AffectsDBDetails =
        fields.AffectsDBDetails.isEmpty() ? QString() : TrimmedLines(fields.AffectsDBDetails);
    expected.Forum = fields.Forum.isEmpty() ? QStringLiteral("PunBB") : fields.Forum;
    expected.AffectsDB =
        fields.AffectsDB == AffectsDbChoice::Yes ? AffectsDbChoice::Yes : AffectsDbChoice::No;
    expected.Language = fields.Language;

    // Start from other values everywhere, so every field has to be read.
    HeaderFields read;
    read.Title = read.Version = read.Versions = read.Date = read.Author = read.Files =
        read.Description = read.Notes = read.AffectsDBDetails = read.Forum =
            QStringLiteral("stale");
    read.AffectsDB =
        expected.AffectsDB == AffectsDbChoice::Yes ? AffectsDbChoice::No : AffectsDbChoice::Yes;
    read.Language = expected.Language == HeaderLanguage::French ? HeaderLanguage::English
                                                                : HeaderLanguage::French;
    ReadHeader(generated, read);
    CheckFieldsRead(read, expected);

    // The block takes in the header lines it does not own, in their order, and
    // leaves every other line as it was, below the empty line that ends it.
    const QStringList clearedLines = SplitLines(cleared);
    const QList<Role> clearedRoles = HeaderRoles(clearedLines);
    const QStringList generatedLines = SplitLines(generated);
    const QList<Role> generatedRoles = HeaderRoles(generatedLines);
    CheckEqual(LinesWith(generatedLines, generatedRoles, Role::Kept).join(kCrLf),
               LinesWith(clearedLines, clearedRoles, Role::Kept).join(kCrLf),
               "Generate keeps every header line the block does not own, in its order");
    const qsizetype blockEnd = generatedRoles.indexOf(Role::NoHeader);
    Check(blockEnd >= 0 && !generatedRoles.sliced(blockEnd).contains(Role::Kept) &&
              !generatedRoles.sliced(blockEnd).contains(Role::Owned),
          "Generate over a cleared text leaves no header line below its block");
    QStringList others = LinesWith(clearedLines, clearedRoles, Role::NoHeader);
    if (others.isEmpty())
        others.append(QString()); // the piece after the block's final CR LF
    others.prepend(QString());
    CheckEqual(LinesWith(generatedLines, generatedRoles, Role::NoHeader).join(kCrLf),
               others.join(kCrLf), "Generate keeps every other line, below its block");

    // Create Headers then Generate twice gives the text of once.
    const QString once = Generate(ReadBack(generated), ClearHeader(generated));
    CheckEqual(Generate(ReadBack(once), ClearHeader(once)), once,
               "Generate with the values read back, over its own block, changes nothing");
}

// The read-back looks only above the first marker line: cutting the text there
// changes nothing it reads, whatever the fields held before.
void CheckReadHeaderRegion(const QString &text, const QStringList &lines)
{
    HeaderFields start;
    start.Files = QStringLiteral("kept");
    start.AffectsDB = AffectsDbChoice::NotChosen;
    HeaderFields whole = start;
    ReadHeader(text, whole);
    HeaderFields region = start;
    ReadHeader(JoinWithBreaks(lines.first(FirstMarkerLine(lines))), region);
    Check(whole == region, "ReadHeader reads nothing at or below the first marker line");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = TextFromInput(data, size);
    const QStringList lines = SplitLines(text);

    CheckSplitJoin(text, lines);
    CheckRenumber(text, lines);
    CheckRenumberInsertForm(lines);
    CheckStepIndex(text, lines);
    CheckClearHeader(text, lines);
    CheckComposition(text);
    CheckHeaderRoundTrip(text, size > 1 ? data[size - 1] : 0);
    CheckReadHeaderRegion(text, lines);

    for (const QString &line : lines)
        Check(IsStepMarkerLine(line) == HasMarkerSign(line),
              "IsStepMarkerLine is true exactly for lines holding \"#---------\"");
    return 0;
}
