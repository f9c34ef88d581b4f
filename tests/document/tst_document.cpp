/*
 * Tests the functions that work on a readme's text: splitting it into lines, recognising and
 * writing step markers, numbering and indexing steps, and clearing, writing and reading back the
 * header block. Data functions fill tables of rows, which the tests of the same name fetch.
 * Helpers at the top work out steps, header lines and renumbered markers with their own patterns,
 * so that the corpus test can hold real readmes against a second reckoning. Many header tests turn
 * on one round trip: ReadHeader gives the values, ClearHeader removes the block, and Generate puts
 * it back unchanged from the second time on.
 */
#include "document/composition.h"
#include "document/headerblock.h"
#include "document/headerfields.h"
#include "document/headerreadback.h"
#include "document/headervalues.h"
#include "document/lines.h"
#include "document/renumber.h"
#include "document/stepindex.h"
#include "document/stepmarker.h"
#include "support/shareddata.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <optional>

using namespace quillmark;
using namespace Qt::StringLiterals;

// Lets HeaderFields be the type of a test data column, for addColumn and QFETCH. The macro has to
// stand outside any namespace, hence the full name.
Q_DECLARE_METATYPE(quillmark::HeaderFields)

namespace quillmark {
// Writes the fields as one quoted list in a fixed order, with the two enum values as words, so
// that two headers can be compared by eye. The returned buffer is allocated for the caller, who
// has to delete it as an array.
char *ToString(const HeaderFields &f)
{
    const char *db = f.AffectsDB == AffectsDbChoice::Yes  ? "yes"
                     : f.AffectsDB == AffectsDbChoice::No ? "no"
                                                          : "not chosen";
    const QStringList parts = {f.Title,
                               f.Version,
                               f.Versions,
                               f.Date,
                               f.Author,
                               f.Files,
                               QString::fromLatin1(db),
                               f.Description,
                               f.Notes,
                               f.Forum,
                               f.AffectsDBDetails,
                               f.Language == HeaderLanguage::French ? u"French"_s : u"English"_s};
    return QTest::toString(u"{\""_s + parts.join(u"\", \""_s) + u"\"}"_s);
}
} // namespace quillmark

namespace {

const QString kCrLf = u"\r\n"_s;

// Lines joined with CR LF, without one at the end.
QString Text(const QStringList &lines)
{
    return lines.join(kCrLf);
}

// "number|title|line" per entry, so that a failed comparison shows the entry.
QStringList Describe(const StepIndex &index)
{
    QStringList out;
    for (const StepIndexEntry &e : index)
        out << u"%1|%2|%3"_s.arg(e.number).arg(e.title).arg(e.line);
    return out;
}

// Each line of the value without the spaces at its ends.
QString TrimmedLines(const QString &value)
{
    // Works line by line because the block puts each line of a value on its own "##" line, where
    // the spaces at both ends are lost. "First\r\n  second " becomes "First\r\nsecond"; empty
    // lines stay, and so do tabs.
    QStringList lines = value.split(kCrLf);
    for (QString &line : lines)
        line = TrimSpaces(line).toString();
    return lines.join(kCrLf);
}

// Forum, AffectsDBDetails and Language keep their defaults. Tests that address block lines by
// index rely on the one-line description and the two file names here: with them the block has 26
// lines, the closing empty one included.
HeaderFields SampleFields()
{
    HeaderFields f;
    f.Title = u"Poll Mod"_s;
    f.Version = u"1.3.3"_s;
    f.Versions = u"1.2.x"_s;
    f.Date = u"2013-08-18"_s;
    f.Author = u"Visman"_s;
    f.Files = u"post.php viewtopic.php"_s;
    f.AffectsDB = AffectsDbChoice::Yes;
    f.Description = u"Adds polls."_s;
    f.Notes = u"None."_s;
    return f;
}

// Line ends as the file layer will hand them over: CR LF, lone CR and lone LF
// all become CR LF.
QString WithCrLf(QString s)
{
    // The order matters. CR LF must shrink to LF first, or the next step would turn its CR into a
    // second line end; only when LF alone is left can it be widened again. "a\r\nb\rc\nd" ends as
    // four lines with CR LF between them.
    s.replace(u"\r\n"_s, u"\n"_s);
    s.replace(u'\r', u'\n');
    s.replace(u"\n"_s, kCrLf);
    return s;
}

// A marker line padded to 78 or 80 columns, rewritten: the closing run of
// hyphens after its last "]" gives or takes what the line grew or shrank by,
// keeping three of them.
QString WithPaddedWidth(const QString &old, const QString &rewritten)
{
    // The greedy first part runs to the last "]" of the line, any text after that stays with it,
    // and the second group takes the unbroken run of hyphens at the very end.
    static const QRegularExpression closing(uR"(^(.*\][^\]]*?)(-+)$)"_s);
    const QRegularExpressionMatch m = closing.match(rewritten);
    // Only a line that was exactly 78 or 80 columns wide counts as padded. Any other width is left
    // to grow or shrink with its number.
    if ((old.size() != 78 && old.size() != 80) || !m.hasMatch())
        return rewritten;
    const qsizetype run = m.capturedLength(2);
    const qsizetype grown = rewritten.size() - old.size();
    // With 47 closing hyphens, a number going from 1 to 10 gives grown = 1 and 46 hyphens; from 10
    // to 1 it gives -1 and one hyphen more. The lower bound keeps three hyphens, or the whole run
    // where it was shorter than three.
    return m.captured(1) + QString(qMax(run - grown, qMin<qsizetype>(run, 3)), u'-');
}

// What renumbering may do to the marker line old when it is the k-th marker:
// rewrite the number after its "[", insert one where it has none, or leave it.
QString ExpectedRenumbered(const QString &old, qint32 k)
{
    // Matches a number in the first bracket that runs straight up to a full stop. What is glued to
    // the digits goes with them: "[ 29bis. X" becomes "[ 2. X" for k = 2. Spaces before the
    // number, none or many, become exactly one.
    static const QRegularExpression numbered(uR"(^([^\[]*\[) *\d[^ .]*(\..*)$)"_s);
    const QString number = QString::number(k);
    if (const QRegularExpressionMatch m = numbered.match(old); m.hasMatch())
        return WithPaddedWidth(old, m.captured(1) + u' ' + number + m.captured(2));
    // A marker without any full stop gets its number behind the first space: "#---------[ UPDATE
    // ]" becomes "#---------[ 2. UPDATE ]". A line that has a full stop but no number in the
    // expected place falls through and stays as it is.
    const qsizetype space = old.indexOf(u' ');
    if (!old.contains(u'.') && space >= 0)
        return WithPaddedWidth(old, old.left(space + 1) + number + u". "_s + old.mid(space + 1));
    return old;
}

// The step of each marker line, counted apart from the code under test: a
// marker line with only empty lines or lines of "#" above it up to the marker
// line before, and with the same number before its full stop, is the same
// step as that one. markers receives the marker lines' positions.
QList<qint32> StepsOfMarkers(const QStringList &lines, QList<qsizetype> &markers)
{
    // In a line with a bracket the number text runs from the first "[" to the next full stop;
    // without a bracket it runs from the start of the line. It counts as a number only if a digit
    // follows its leading spaces.
    static const QRegularExpression bracketed(uR"(^[^\[]*\[([^.]*)\.)"_s);
    static const QRegularExpression plain(uR"(^([^.\[]*)\.)"_s);
    static const QRegularExpression filler(uR"(^#*$)"_s);
    static const QRegularExpression numbered(uR"(^ *\d)"_s);
    // Returns the text as written, spaces included, since pairing compares it exactly: "[ 7. OPEN"
    // and "[ 7.1. FIND" both give " 7" and pair, while "[1. C" gives "1" and does not pair with "
    // 1".
    const auto numberText = [](const QString &line) {
        const QRegularExpressionMatch m = (line.contains(u'[') ? bracketed : plain).match(line);
        return m.hasMatch() && numbered.match(m.captured(1)).hasMatch() ? m.captured(1) : QString();
    };

    QList<qint32> steps;
    QString previous; // number text of the marker line above, while one can pair
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Empty lines and lines of "#" leave the remembered number alone, so a pair may be spread
        // across them. Any other text clears it, and the next marker starts a new step even with
        // the same number.
        if (!lines[i].contains(u"#---------"_s)) {
            if (!filler.match(lines[i]).hasMatch())
                previous.clear();
            continue;
        }
        const QString number = numberText(lines[i]);
        const bool pair = !number.isEmpty() && number == previous;
        // The first marker is step 1, and a paired one repeats the step above it. Markers numbered
        // 1, 1, 2 with nothing between them give the steps 1, 1, 2.
        steps << (steps.isEmpty() ? 1 : steps.last() + (pair ? 0 : 1));
        markers << i;
        // An unnumbered marker stores an empty text here, and the test for an empty number above
        // keeps such markers from pairing with each other.
        previous = number;
    }
    return steps;
}

enum class HeaderRole {
    NoHeader, // no "##" at its start, or at or below the first marker line
    Owned,    // written anew by Generate
    Kept,     // a "##" line the block does not own
};

// What each line is to the header block, found apart from the code under
// test: a labelled line has its first colon within its first 25 characters
// with more than spaces between the "##" and it; the dialog's labels, the
// credit line and the disclaimer, with the lines that continue them, and the
// empty "##" lines are the block's.
QList<HeaderRole> HeaderRoles(const QStringList &lines)
{
    // Two number signs, up to 22 other characters and the colon make the 25 columns. A first colon
    // further right makes no label, however much the words look like one.
    static const QRegularExpression labelled(uR"(^##([^:]{0,22}):)"_s);
    static const QRegularExpression spaces(uR"(^ *$)"_s);
    static const QRegularExpression blank(uR"(^##[ \t]*$)"_s);
    // The pattern has to match the whole text between "##" and the colon, so "Original Author" and
    // "Notes 2" are not the block's. Case is ignored, blanks at both ends are allowed, and the
    // French words match with or without their accents.
    static const QRegularExpression ownedLabel(
        uR"(^[ \t]*(mod title|mod version|works on [ \t]*[^ \t].*|release date|author|)"
        uR"(description|affects db|affected files|notes|generated by|disclaimer|)"
        uR"(titre mod|version mod|pour [ \t]*[^ \t]+|date|auteur|affecte la bd|)"
        uR"(fichiers affect[e\x{e9}]s|g[e\x{e9}]n[e\x{e9}]r[e\x{e9}] par)[ \t]*$)"_s,
        QRegularExpression::CaseInsensitiveOption);

    QList<HeaderRole> roles;
    bool inHeader = true;
    std::optional<HeaderRole> group; // of the labelled line that lines below continue
    for (const QString &line : lines) {
        // Once a marker line has been seen this stays false, so "##" lines in step bodies are no
        // header lines, whatever they hold.
        inHeader = inHeader && !line.contains(u"#---------"_s);
        if (!inHeader || !line.startsWith(u"##"_s)) {
            roles << HeaderRole::NoHeader;
            // A line outside the header also ends the field above it. In "## Affected files: a",
            // "b.php", "## c", the last line no longer belongs to the file list.
            group.reset();
            continue;
        }
        const QRegularExpressionMatch m = labelled.match(line);
        // A colon with nothing but spaces before it makes no label, so a value line that starts
        // with a colon stays with its field.
        if (m.hasMatch() && !spaces.match(m.captured(1)).hasMatch()) {
            group =
                ownedLabel.match(m.captured(1)).hasMatch() ? HeaderRole::Owned : HeaderRole::Kept;
            roles << *group;
        } else if (line == u"##"_s) {
            // Only a bare "##" closes a field. One with spaces after it falls to the next branch
            // and, inside a field, stands for an empty line of the value.
            roles << HeaderRole::Owned;
            group.reset();
        } else if (group) {
            // A continuation shares the fate of its label: the second address below "Repository
            // URL" is kept along with it, the second line of a description goes with the
            // description.
            roles << *group;
        } else {
            // Here no field is open. Blank "##" lines belong to the block, while free text such as
            // "## ===== a banner =====" is somebody else's and has to survive.
            roles << (blank.match(line).hasMatch() ? HeaderRole::Owned : HeaderRole::Kept);
        }
    }
    return roles;
}

} // namespace

// Qt runs the private slots as tests and calls a slot's "_data" namesake before it, so the two
// names have to match apart from that ending.
class TestDocument : public QObject
{
    Q_OBJECT

private slots:
    void splitLines_data();
    void splitLines();
    void trimSpaces_data();
    void trimSpaces();

    void isStepMarkerLine_data();
    void isStepMarkerLine();
    void formatStepMarker_data();
    void formatStepMarker();
    void stepTypes();

    void nextStepNumber_data();
    void nextStepNumber();
    void appendStepMarker_data();
    void appendStepMarker();
    void appendStepBody_data();
    void appendStepBody();

    void renumberSteps_data();
    void renumberSteps();
    void renumberTwiceChangesNothing_data();
    void renumberTwiceChangesNothing();

    void buildStepIndex_data();
    void buildStepIndex();

    void clearHeader_data();
    void clearHeader();
    void generateWholeBlock();
    void generateFiles_data();
    void generateFiles();
    void generateAffectsDb_data();
    void generateAffectsDb();
    void generateForum_data();
    void generateForum();
    void disclaimerFitsTheLine_data();
    void disclaimerFitsTheLine();
    void generateKeepsLinesItDoesNotOwn();
    void generateTakesKeptLinesOutOfTheText_data();
    void generateTakesKeptLinesOutOfTheText();
    void generateTwiceEqualsOnce_data();
    void generateTwiceEqualsOnce();

    void readHeader_data();
    void readHeader();
    void readHeaderFiles_data();
    void readHeaderFiles();
    void readHeaderAffectsDb_data();
    void readHeaderAffectsDb();
    void readHeaderOfGenerate_data();
    void readHeaderOfGenerate();
    void headerValuesReadBackWhole_data();
    void headerValuesReadBackWhole();
    void everyAcceptedValueGeneratesTwiceAsOnce();
    void docsExamplesAreWhatGenerateWrites_data();
    void docsExamplesAreWhatGenerateWrites();

    void corpus_data();
    void corpus();
};

// ---- lines

void TestDocument::splitLines_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("lines");

    // Empty text is a case of its own with no line at all, although a text of one CR LF has two
    // empty lines: the separator splits, it does not end a line.
    QTest::newRow("empty text has no lines") << u""_s << QStringList();
    QTest::newRow("one line") << u"x"_s << QStringList{u"x"_s};
    QTest::newRow("two lines") << u"x\r\ny"_s << QStringList{u"x"_s, u"y"_s};
    QTest::newRow("final CR LF gives an empty last line")
        << u"x\r\n"_s << QStringList{u"x"_s, u""_s};
    QTest::newRow("lone CR LF gives two empty lines") << u"\r\n"_s << QStringList{u""_s, u""_s};
    QTest::newRow("empty lines between separators")
        << u"\r\n\r\n"_s << QStringList{u""_s, u""_s, u""_s};
    // Only the pair CR LF separates. Of "x\r\r\ny" the first CR stays at the end of "x", because
    // the pair begins at the second one.
    QTest::newRow("CR before CR LF stays in its line")
        << u"x\r\r\ny"_s << QStringList{u"x\r"_s, u"y"_s};
    QTest::newRow("lone CR and LF are ordinary characters")
        << u"a\rb\nc"_s << QStringList{u"a\rb\nc"_s};
    QTest::newRow("LF CR is no separator") << u"a\n\rb"_s << QStringList{u"a\n\rb"_s};
    QTest::newRow("LF before CR LF") << u"\n\r\n"_s << QStringList{u"\n"_s, u""_s};
    QTest::newRow("LF after CR LF starts the next line")
        << u"a\r\n\nb"_s << QStringList{u"a"_s, u"\nb"_s};
}

void TestDocument::splitLines()
{
    QFETCH(QString, input);
    QFETCH(QStringList, lines);

    QCOMPARE(SplitLines(input), lines);

    QStringList read;
    // The reader must give the same lines as SplitLines, numbered from 0, with the offset at which
    // each begins in the input. For "x\r\ny" the second line has number 1 and position 3.
    for (LineReader reader(input); reader.next();) {
        QCOMPARE(reader.number(), read.size());
        QCOMPARE(QStringView(input).sliced(reader.position(), reader.line().size()), reader.line());
        read << reader.line().toString();
    }
    QCOMPARE(read, lines);

    // JoinLines puts CR LF behind every line, the last one too, so joining what was split gives
    // the input plus one CR LF. The empty text has no lines and therefore stays empty.
    QCOMPARE(JoinLines(lines), input.isEmpty() ? input : input + kCrLf);
}

void TestDocument::trimSpaces_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("trimmed");

    QTest::newRow("spaces at both ends") << u"  a b  "_s << u"a b"_s;
    QTest::newRow("only spaces") << u"   "_s << u""_s;
    QTest::newRow("empty") << u""_s << u""_s;
    // The spaces here stand inside the tabs, not at the ends of the text, so nothing is trimmed
    // although the value begins and ends with blanks.
    QTest::newRow("tabs and line breaks stay") << u"\t a\r\n \t"_s << u"\t a\r\n \t"_s;
}

void TestDocument::trimSpaces()
{
    QFETCH(QString, input);
    QFETCH(QString, trimmed);
    QCOMPARE(TrimSpaces(input), trimmed);
}

// ---- markers

void TestDocument::isStepMarkerLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("marker");

    QTest::newRow("marker as written") << FormatStepMarker(1, u"UPLOAD"_s, {}) << true;
    QTest::newRow("indented marker") << u"   #---------[ 2. OPEN ]"_s << true;
    QTest::newRow("sign in the middle of a line") << u"$x = 1; // #---------"_s << true;
    // The sign is a number sign followed by nine hyphens, wherever it stands in the line. A line
    // beginning with "##" can therefore be a marker, which the header functions have to ask about
    // before they take it for a header line.
    QTest::newRow("two number signs and nine hyphens") << u"##---------"_s << true;
    QTest::newRow("eight hyphens") << u"#--------[ 1. OPEN ]"_s << false;
    QTest::newRow("companion line") << u"#"_s << false;
    QTest::newRow("header line") << u"##        Mod title:  x "_s << false;
    QTest::newRow("empty line") << u""_s << false;
    QTest::newRow("hyphens split by a space") << u"#----- ----"_s << false;
}

void TestDocument::isStepMarkerLine()
{
    QFETCH(QString, line);
    QFETCH(bool, marker);
    QCOMPARE(IsStepMarkerLine(line), marker);
}

void TestDocument::formatStepMarker_data()
{
    QTest::addColumn<qint32>("number");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("marker");

    // These rows have a fixed tail of 51 hyphens, so a marker's width follows its content:
    // "#---------[ 10. REPLACE WITH ]" has 30 characters, which makes 81 in all.
    const QString hyphens(51, u'-');
    QTest::newRow("plain form")
        << 1 << u"UPLOAD"_s << u""_s
        << u"#---------[ 1. UPLOAD ]---------------------------------------------------"_s;
    QTest::newRow("with line reference")
        << 2 << u"FIND"_s << u"57"_s
        << u"#---------[ 2. FIND (line:57) ]---------------------------------------------------"_s;
    QTest::newRow("two-digit number, type with a space: 81 characters")
        << 10 << u"REPLACE WITH"_s << u""_s << u"#---------[ 10. REPLACE WITH ]"_s + hyphens;
    // Only an empty reference leaves out the "(line:...)" part. Two spaces are written as given.
    QTest::newRow("reference of spaces only is a reference")
        << 3 << u"FIND"_s << u"  "_s << u"#---------[ 3. FIND (line:  ) ]"_s + hyphens;
    QTest::newRow("reference written verbatim")
        << 4 << u"FIND"_s << u" a.b (c) [d]"_s
        << u"#---------[ 4. FIND (line: a.b (c) [d]) ]"_s + hyphens;
}

void TestDocument::formatStepMarker()
{
    QFETCH(qint32, number);
    QFETCH(QString, type);
    QFETCH(QString, reference);
    QFETCH(QString, marker);

    QCOMPARE(FormatStepMarker(number, type, reference), marker);
    if (number == 10)
        QCOMPARE(marker.size(), 81);
}

void TestDocument::stepTypes()
{
    // The order counts as well as the names: renumberTwiceChangesNothing_data picks the types by
    // index and gives index 4, FIND, a line reference.
    const QStringList expected = {u"UPLOAD"_s,     u"OPEN"_s,        u"RUN"_s,
                                  u"DELETE"_s,     u"FIND"_s,        u"REPLACE WITH"_s,
                                  u"AFTER, ADD"_s, u"BEFORE, ADD"_s, u"SAVE/UPLOAD"_s};
    QCOMPARE(StepTypes(), expected);
}

// ---- composition

void TestDocument::nextStepNumber_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<qint32>("number");

    QTest::newRow("empty document") << u""_s << 1;
    // The written numbers 1, 2 and 5 do not matter. Three marker lines have been counted, so the
    // next step is 4.
    QTest::newRow("counts lines, not written numbers")
        << Text({u"#---------[ 1. A ]"_s, u"x"_s, u"#---------[ 2. B ]"_s, u"#---------[ 5. C ]"_s})
        << 4;
    // The "x" between the two markers makes them separate steps in spite of their equal number.
    // Without it they would be a translated pair and the answer would be 2.
    QTest::newRow("repeated numbers")
        << Text({u"#---------[ 1. A ]"_s, u"x"_s, u"#---------[ 1. B ]"_s}) << 3;
    QTest::newRow("a translated pair counts once")
        << Text({u"#---------[ 1. UPLOAD ]"_s, u"#"_s, u""_s,
                 u"#---------[ 1. TELECHARGER LES FICHIERS ]"_s, u"#"_s, u"x"_s,
                 u"#---------[ 2. OPEN ]"_s, u"#---------[ 2. OUVRIR ]"_s})
        << 3;
    // A marker sign inside code is not told apart from a real marker. Renumbering and the step
    // index count the same way, so the three agree on which step is which.
    QTest::newRow("hand-written sign in a body counts")
        << Text({u"#---------[ 1. A ]"_s, u"echo '#---------';"_s}) << 3;
    QTest::newRow("header lines, companions and eight hyphens do not")
        << Text({u"##"_s, u"##   Author:  x "_s, u"#"_s, u"#--------[ 1. A ]"_s}) << 1;
}

void TestDocument::nextStepNumber()
{
    QFETCH(QString, input);
    QFETCH(qint32, number);
    QCOMPARE(NextStepNumber(input), number);
}

void TestDocument::appendStepMarker_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<qint32>("number");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("expected");

    const QString upload = FormatStepMarker(1, u"UPLOAD"_s, {});
    // One rule covers these rows: CR LF, "#", the marker and "#" are added to whatever is there.
    // On text without a final line end the first CR LF ends the last line; on empty text or after
    // a line end it leaves an empty line.
    QTest::newRow("empty document begins with an empty line")
        << u""_s << 1 << u"UPLOAD"_s << u""_s << u"\r\n#\r\n"_s + upload + u"\r\n#\r\n"_s;
    QTest::newRow("last line without CR LF gets it")
        << u"x"_s << 1 << u"UPLOAD"_s << u""_s << u"x\r\n#\r\n"_s + upload + u"\r\n#\r\n"_s;
    QTest::newRow("text ending with CR LF gets an empty line")
        << u"x\r\n"_s << 1 << u"UPLOAD"_s << u""_s << u"x\r\n\r\n#\r\n"_s + upload + u"\r\n#\r\n"_s;
    QTest::newRow("find with a line reference")
        << u"x"_s << 7 << u"FIND"_s << u"57"_s
        << u"x\r\n#\r\n"_s + FormatStepMarker(7, u"FIND"_s, u"57"_s) + u"\r\n#\r\n"_s;
    // The reference takes the form most of the readme's markers use.
    const QString spaced =
        Text({u"#---------[ 1. FIND (line: 3) ]---"_s, u"#---------[ 2. FIND (line:4) ]---"_s,
              u"#---------[ 3. FIND (line: 5) ]---"_s, u"(line:6)"_s});
    // Among the marker lines two write "(line: N)" and one "(line:N)", so the spaced form wins.
    // The last line holds a compact reference but is no marker; were it counted, it would be two
    // against two and the compact form would be used.
    QTest::newRow("find in a readme that writes (line: N)")
        << spaced << 4 << u"FIND"_s << u"57"_s
        << spaced + u"\r\n#\r\n#---------[ 4. FIND (line: 57) ]"_s + QString(51, u'-') +
               u"\r\n#\r\n"_s;
    const QString compact =
        Text({u"#---------[ 1. FIND (line:3) ]---"_s, u"#---------[ 2. FIND (line: 4) ]---"_s});
    // One of each is a tie, and a tie gives the compact form that FormatStepMarker writes.
    QTest::newRow("as many of each: (line:N)")
        << compact << 3 << u"FIND"_s << u"57"_s
        << compact + u"\r\n#\r\n"_s + FormatStepMarker(3, u"FIND"_s, u"57"_s) + u"\r\n#\r\n"_s;
}

void TestDocument::appendStepMarker()
{
    QFETCH(QString, input);
    QFETCH(qint32, number);
    QFETCH(QString, type);
    QFETCH(QString, reference);
    QFETCH(QString, expected);

    const AppendedMarker result = AppendStepMarker(input, number, type, reference);
    QCOMPARE(result.text, expected);
    const QStringList lines = SplitLines(expected);
    // The expected text ends with the marker, "#" and a CR LF. Splitting gives an empty last
    // piece, so the marker is the third from the end.
    QCOMPARE(result.marker, lines.at(lines.size() - 3));
}

void TestDocument::appendStepBody_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("appended");

    // CR LF is put before the body, and one after it unless the body already ends with CR LF,
    // spaces behind it not counted. So "code\r\n  " gets none, while a tab in place of those
    // spaces is text and calls for a line end.
    QTest::newRow("body without final CR LF gets one") << u"code"_s << u"\r\ncode\r\n"_s;
    QTest::newRow("body ending with CR LF gets none") << u"a\r\nb\r\n"_s << u"\r\na\r\nb\r\n"_s;
    QTest::newRow("spaces after the final CR LF stay, no CR LF after them")
        << u"code\r\n  "_s << u"\r\ncode\r\n  "_s;
    // An empty body has no line end of its own, so both are written: the first leaves an empty
    // line below the marker's "#", the second ends the empty body line.
    QTest::newRow("empty body: CR LF twice") << u""_s << u"\r\n\r\n"_s;
    QTest::newRow("body of spaces kept, CR LF added") << u"  "_s << u"\r\n  \r\n"_s;
    QTest::newRow("body that is one CR LF") << u"\r\n"_s << u"\r\n\r\n"_s;
    QTest::newRow("lone LF at the end is no line end") << u"code\n"_s << u"\r\ncode\n\r\n"_s;
    QTest::newRow("tab after the CR LF counts") << u"code\r\n\t"_s << u"\r\ncode\r\n\t\r\n"_s;
}

void TestDocument::appendStepBody()
{
    QFETCH(QString, body);
    QFETCH(QString, appended);

    // The text starts out as AppendStepMarker leaves it, ending in "#" and CR LF. The CR LF that
    // AppendStepBody puts first therefore shows as an empty line between the "#" and the body.
    const QString before = AppendStepMarker(u"x"_s, 1, u"OPEN"_s, {}).text;
    QCOMPARE(AppendStepBody(before, body), before + appended);
}

// ---- renumbering

void TestDocument::renumberSteps_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty document stays empty") << u""_s << u""_s;
    // The "x" separates the two markers numbered 3, so they become 1 and 2 and are not taken for
    // one step.
    QTest::newRow("numbers 3, 3, 7 become 1, 2, 3")
        << Text({u"#---------[ 3. OPEN ]---"_s, u"x"_s, u"#---------[ 3. FIND ]---"_s,
                 u"#---------[ 7. SAVE ]---"_s})
        << Text({u"#---------[ 1. OPEN ]---"_s, u"x"_s, u"#---------[ 2. FIND ]---"_s,
                 u"#---------[ 3. SAVE ]---"_s});
    QTest::newRow("number gets shorter")
        << u"#---------[ 10. OPEN ]---"_s << u"#---------[ 1. OPEN ]---"_s;
    // Fills a marker with hyphens up to the given width, so that the rows below state columns
    // instead of long literals. start must not be longer than width.
    const auto padded = [](const QString &start, qsizetype width) {
        return start + QString(width - start.size(), u'-');
    };
    // Nine steps in front make the marker under test the tenth, which turns its 1 into 10 and
    // lengthens it by one character.
    QStringList nine;
    for (int i = 1; i <= 9; ++i)
        nine << u"#---------[ %1. OPEN ]---"_s.arg(i);
    // "#---------[ 1. FIND (line: 7) ]" has 31 characters and 47 hyphens up to column 78. With the
    // number 10 it has 32, so one hyphen is taken away and 46 remain.
    QTest::newRow("a marker padded to 78 columns keeps them as its number grows")
        << Text(nine + QStringList{padded(u"#---------[ 1. FIND (line: 7) ]"_s, 78)})
        << Text(nine + QStringList{padded(u"#---------[ 10. FIND (line: 7) ]"_s, 78)});
    // The other direction: 22 characters become 21, and the hyphens go from 58 to 59 so that the
    // line keeps its 80 columns.
    QTest::newRow("a marker padded to 80 columns keeps them as its number shrinks")
        << padded(u"#---------[ 10. OPEN ]"_s, 80) << padded(u"#---------[ 1. OPEN ]"_s, 80);
    // 79 columns is not one of the padded widths, so no hyphen is taken away and the line becomes
    // 80 wide.
    QTest::newRow("an unpadded marker grows")
        << Text(nine + QStringList{padded(u"#---------[ 1. FIND ]"_s, 79)})
        << Text(nine + QStringList{padded(u"#---------[ 10. FIND ]"_s, 80)});
    // Only hyphens right after the "]" are padding: a line that ends in its
    // marker sign keeps it, whatever its width.
    const QString title = QString(57, u'x');
    // The line is 11 + 57 + 10 = 78 columns wide, yet it may grow to 79. Taking a hyphen from its
    // end would leave eight in the sign, and the line would no longer be a marker.
    QTest::newRow("a 78-column line ending in its marker sign keeps it")
        << Text(nine + QStringList{u"[ 1. OPEN ]"_s + title + u"#---------"_s})
        << Text(nine + QStringList{u"[ 10. OPEN ]"_s + title + u"#---------"_s});
    // Only the number before the first full stop is replaced. The digits in "(line: 295)" refer to
    // a line in another file and must not follow the step count.
    QTest::newRow("line reference keeps its digits")
        << Text({u"#---------[ 1. A ]"_s, u"a"_s, u"#---------[ 1. B ]"_s, u"b"_s,
                 u"#---------[ 1. C ]"_s, u"c"_s, u"#---------[ 2. FIND (line: 295) ]---"_s})
        << Text({u"#---------[ 1. A ]"_s, u"a"_s, u"#---------[ 2. B ]"_s, u"b"_s,
                 u"#---------[ 3. C ]"_s, u"c"_s, u"#---------[ 4. FIND (line: 295) ]---"_s});
    QTest::newRow("same digits in the title stay")
        << Text({u"#---------[ 1. A ]"_s, u"a"_s, u"#---------[ 1. FIND 1 (line: 1) ]"_s})
        << Text({u"#---------[ 1. A ]"_s, u"a"_s, u"#---------[ 2. FIND 1 (line: 1) ]"_s});
    QTest::newRow("number without a space before it")
        << u"#---------[3. FIND (line:3) ]"_s << u"#---------[ 1. FIND (line:3) ]"_s;
    QTest::newRow("several spaces before the number")
        << u"#---------[   12. OPEN ]"_s << u"#---------[ 1. OPEN ]"_s;
    QTest::newRow("number with letters after it")
        << Text({u"#---------[ 1. A ]"_s, u"#---------[ 29bis. NOTES (Français) ]---"_s})
        << Text({u"#---------[ 1. A ]"_s, u"#---------[ 2. NOTES (Français) ]---"_s});
    QTest::newRow("text between number and full stop stays")
        << u"#---------[ 2 OPEN config.php ]"_s << u"#---------[ 1 OPEN config.php ]"_s;
    QTest::newRow("title with a full stop and no number")
        << u"#---------[ OPEN config.php ]---"_s << u"#---------[ 1. OPEN config.php ]---"_s;
    // Nothing stands between the bracket and the full stop, so there is no number to replace. The
    // line still uses up step 1, and the next marker becomes 2.
    QTest::newRow("full stop directly after the bracket: unchanged, still counted")
        << Text({u"#---------[. X ]"_s, u"#---------[ 5. Y ]"_s})
        << Text({u"#---------[. X ]"_s, u"#---------[ 2. Y ]"_s});
    // The text before the full stop contains the marker sign itself. Putting a number in its place
    // would wipe out the sign, and a second run would then count one step fewer.
    QTest::newRow("no bracket, sign before the full stop: marker kept")
        << Text({u"#--------- see a.b"_s, u"#---------[ 5. Y ]"_s})
        << Text({u"#--------- see a.b"_s, u"#---------[ 2. Y ]"_s});
    QTest::newRow("sign between bracket and full stop: marker kept")
        << Text({u"x[ #---------. y"_s, u"#---------[ 5. Y ]"_s})
        << Text({u"x[ #---------. y"_s, u"#---------[ 2. Y ]"_s});
    // Without a bracket the number is looked for at the start of the line, and it gets a space in
    // front just as it does behind a bracket.
    QTest::newRow("no bracket, number before the full stop")
        << u"3. #---------"_s << u" 1. #---------"_s;
    // The full stop in "v1.2" rules out inserting a number, and behind the bracket there is no
    // full stop that could end one, so neither way of rewriting applies.
    QTest::newRow("full stops only before the bracket: unchanged, still counted")
        << Text({u"v1.2 #---------[ OPEN ]"_s, u"#---------[ 5. Y ]"_s})
        << Text({u"v1.2 #---------[ OPEN ]"_s, u"#---------[ 2. Y ]"_s});
    QTest::newRow("no full stop: number inserted after the first space")
        << Text({u"#---------[ 1. A ]"_s, u"#---------[ UPDATE ]---"_s})
        << Text({u"#---------[ 1. A ]"_s, u"#---------[ 2. UPDATE ]---"_s});
    // The number goes in after the first space only. The second space of "[  OPEN" then follows
    // "1." and the other runs keep their length.
    QTest::newRow("no full stop: runs of spaces kept")
        << u"#---------[  OPEN   FILES ]"_s << u"#---------[ 1.  OPEN   FILES ]"_s;
    QTest::newRow("neither full stop nor space: unchanged, still counted")
        << Text({u"#------------------"_s, u"#---------[ 9. Y ]"_s})
        << Text({u"#------------------"_s, u"#---------[ 2. Y ]"_s});
    QTest::newRow("full stop in a title without spaces: unchanged")
        << u"#---------[OPEN.php]"_s << u"#---------[OPEN.php]"_s;
    QTest::newRow("body line holding the sign is renumbered and counted")
        << Text({u"#---------[ 4. OPEN ]"_s, u"// #---------[ 7. old ]"_s,
                 u"#---------[ 4. SAVE ]"_s})
        << Text({u"#---------[ 1. OPEN ]"_s, u"// #---------[ 2. old ]"_s,
                 u"#---------[ 3. SAVE ]"_s});
    QTest::newRow("lines without the sign stay")
        << Text({u"[ 5. FIND ]"_s, u"#--------[ 5. X ]"_s, u"##   Notes:  v 1.2 "_s})
        << Text({u"[ 5. FIND ]"_s, u"#--------[ 5. X ]"_s, u"##   Notes:  v 1.2 "_s});
    QTest::newRow("final CR LF stays, none is added")
        << u"#---------[ 3. A ]\r\n"_s << u"#---------[ 1. A ]\r\n"_s;
    QTest::newRow("final empty lines stay") << u"x\r\n\r\n"_s << u"x\r\n\r\n"_s;

    // A step written twice, once per language, keeps one number.
    QTest::newRow("translated pairs: 1, 1, 2, 2 stay")
        << Text({u"#"_s, u"#---------[ 1. UPLOAD ]------"_s,
                 u"#---------[ 1. TELECHARGER LES FICHIERS ]---"_s, u"#"_s, u""_s, u"a.php"_s,
                 u"#"_s, u"#---------[ 2. RUN ]------"_s, u"#---------[ 2. LANCER ]---"_s})
        << Text({u"#"_s, u"#---------[ 1. UPLOAD ]------"_s,
                 u"#---------[ 1. TELECHARGER LES FICHIERS ]---"_s, u"#"_s, u""_s, u"a.php"_s,
                 u"#"_s, u"#---------[ 2. RUN ]------"_s, u"#---------[ 2. LANCER ]---"_s});
    QTest::newRow("translated pair renumbered together, across # and empty lines")
        << Text({u"#---------[ 4. OPEN ]"_s, u"x"_s, u"#---------[ 9. FIND ]"_s, u"#"_s, u""_s,
                 u"###"_s, u"#---------[ 9. CHERCHER ]"_s, u"#---------[ 9. SUCHEN ]"_s})
        << Text({u"#---------[ 1. OPEN ]"_s, u"x"_s, u"#---------[ 2. FIND ]"_s, u"#"_s, u""_s,
                 u"###"_s, u"#---------[ 2. CHERCHER ]"_s, u"#---------[ 2. SUCHEN ]"_s});
    // "7." and "7.1." have the same text before their first full stop, so both belong to step 1
    // and only that part changes: 7.1 becomes 1.1. The next marker is step 2, not 3.
    QTest::newRow("sub-step with the same number text is the same step")
        << Text({u"#---------[ 7. OPEN ]"_s, u"#---------[ 7.1. FIND ]"_s, u"#---------[ 8. X ]"_s})
        << Text(
               {u"#---------[ 1. OPEN ]"_s, u"#---------[ 1.1. FIND ]"_s, u"#---------[ 2. X ]"_s});
    // Three ways to miss a pair. "# note" is more than number signs; " 1" and "1" differ by a
    // space; and two markers without a number have nothing to compare, so each UPDATE is a step of
    // its own.
    QTest::newRow("no pair: a line between, other number text, or no number")
        << Text({u"#---------[ 1. A ]"_s, u"# note"_s, u"#---------[ 1. B ]"_s,
                 u"#---------[1. C ]"_s, u"#---------[ UPDATE ]"_s, u"#---------[ UPDATE ]"_s})
        << Text({u"#---------[ 1. A ]"_s, u"# note"_s, u"#---------[ 2. B ]"_s,
                 u"#---------[ 3. C ]"_s, u"#---------[ 4. UPDATE ]"_s,
                 u"#---------[ 5. UPDATE ]"_s});
}

void TestDocument::renumberSteps()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(RenumberSteps(input), expected);

    // The same text, with exactly the lines that differ, where they stand.
    const RewrittenText renumbered = RenumberStepsWithChanges(input);
    QCOMPARE(renumbered.text, expected);
    QVERIFY(renumbered.fits);
    const QStringList before = SplitLines(input);
    const QStringList after = SplitLines(expected);
    QCOMPARE(after.size(), before.size());
    size_t listed = 0;
    qsizetype oldStart = 0;
    qsizetype newStart = 0;
    // Walks both texts side by side and keeps the offset of the current line in each. After a line
    // that grew by one character, newStart is one ahead of oldStart for all lines below.
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (before[i] != after[i]) {
            // Guards the index below: if a changed line is missing from the list, the test fails
            // here and does not read past its end.
            QVERIFY(listed < renumbered.lines.size());
            const RewrittenLine &line = renumbered.lines[listed++];
            QCOMPARE(line.number, i);
            QCOMPARE(line.oldStart, oldStart);
            QCOMPARE(line.oldLength, before[i].size());
            QCOMPARE(line.newStart, newStart);
            QCOMPARE(line.newLength, after[i].size());
        }
        // Both offsets move on by the line and its separator, also for unchanged lines, or the
        // starts of later changes would be wrong.
        oldStart += before[i].size() + kLineBreak.size();
        newStart += after[i].size() + kLineBreak.size();
    }
    // The loop has used one entry per differing line, so anything left over would be a line listed
    // without a change.
    QCOMPARE(listed, renumbered.lines.size());
}

void TestDocument::renumberTwiceChangesNothing_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected"); // after one run

    struct Step
    {
        qint32 number;
        QString type;
        QString reference;
        QString body;
    };
    // The document as Insert and Add write it, once with the given numbers and
    // once with the numbers a renumbering gives.
    const auto add = [](const QString &name, const QString &start, const QList<Step> &steps) {
        QString input = start;
        QString expected = start;
        qint32 k = 1;
        for (const Step &s : steps) {
            // Both texts are built from the same steps and differ only in the numbers: input takes
            // the given one, expected counts 1, 2, 3 through k. Renumbering the first has to give
            // exactly the second.
            input =
                AppendStepBody(AppendStepMarker(input, s.number, s.type, s.reference).text, s.body);
            expected =
                AppendStepBody(AppendStepMarker(expected, k++, s.type, s.reference).text, s.body);
        }
        QTest::newRow(qPrintable(name)) << input << expected;
    };

    const QStringList &types = StepTypes();
    // The first two steps are both numbered 5 but have the body "files/" between them, so they
    // stay two steps. Bodies such as "$a = [1. 2];" look like numbered brackets and must come
    // through untouched, as they lack the marker sign.
    add(u"every type, numbers out of order"_s, {},
        {{5, types[0], {}, u"files/"_s},
         {5, types[1], {}, u"viewtopic.php"_s},
         {1, types[2], {}, u"install.php"_s},
         {12, types[3], {}, u"old.php\r\n"_s},
         {3, types[4], u"57"_s, u"$a = [1. 2];"_s},
         {3, types[5], {}, u"$b = 3;"_s},
         {40, types[6], {}, u"echo 1;"_s},
         {7, types[7], {}, u"# 1. [ 2. ]"_s},
         {2, types[8], {}, u""_s}});
    // The references stand behind the number's full stop. "9. FIND (line:1.2)" may lose only the
    // 9, although the reference has digits and a full stop as well.
    add(u"line references with digits, spaces and full stops"_s, u"intro"_s,
        {{9, u"FIND"_s, u" 295"_s, u"x"_s},
         {9, u"FIND"_s, u"  "_s, u"x"_s},
         {9, u"FIND"_s, u"1.2"_s, u"x"_s},
         {9, u"FIND"_s, u"9"_s, u"x"_s}});
    // 2147483647 is the largest value a qint32 holds. The ten digits shrink to one, and the lines
    // below shift accordingly.
    add(u"numbers of every width"_s, u"##\r\n##  Mod title:  x \r\n##\r\n"_s,
        {{2147483647, u"OPEN"_s, {}, u"a"_s},
         {100, u"OPEN"_s, {}, u"a"_s},
         {10, u"OPEN"_s, {}, u"a"_s},
         {1, u"OPEN"_s, {}, u"a"_s}});

    const QString handWritten =
        Text({u"#---------[ UPDATE ]---"_s, u"#---------[ OPEN config.php ]"_s,
              u"#---------[3. FIND ]"_s, u"#---------[ 29bis. X ]"_s});
    // The expected text comes from RenumberSteps itself, so this row only shows that the result
    // settles. A second run has to recognise the number inserted into "[ UPDATE ]" and not put
    // another one in front of it.
    QTest::newRow("hand-written markers settle after one run")
        << handWritten << RenumberSteps(handWritten);
}

void TestDocument::renumberTwiceChangesNothing()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);

    const QString once = RenumberSteps(input);
    QCOMPARE(once, expected);
    QCOMPARE(RenumberSteps(once), once);
}

// ---- step index

void TestDocument::buildStepIndex_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("empty document") << u""_s << QStringList();
    QTest::newRow("position counts, written numbers do not")
        << Text({u"intro"_s, FormatStepMarker(4, u"OPEN"_s, {}), u"a.php"_s,
                 FormatStepMarker(4, u"REPLACE WITH"_s, {}), u"#"_s,
                 FormatStepMarker(7, u"FIND"_s, u"57"_s)})
        << QStringList{u"1|OPEN|1"_s, u"2|REPLACE WITH|3"_s, u"3|FIND (line:57)|5"_s};
    QTest::newRow("no full stop: between bracket and closing bracket")
        << u"#---------[  UPDATE ]---"_s << QStringList{u"1|UPDATE|0"_s};
    // The title begins behind the first full stop after the bracket. Without a number that is the
    // one in "config.php", which leaves "php"; once renumbering has put "1." in front, the whole
    // "OPEN config.php" is the title.
    QTest::newRow("title holding a full stop, no number: the part after it")
        << u"#---------[ OPEN config.php ]---"_s << QStringList{u"1|php|0"_s};
    // Without a "]" the title runs to the end of the line, and the spaces there are trimmed.
    QTest::newRow("no closing bracket: the whole rest")
        << u"#---------[ 16. Find (line: 1044  "_s << QStringList{u"1|Find (line: 1044|0"_s};
    QTest::newRow("neither bracket nor full stop: the whole line")
        << u"  #-------------  "_s << QStringList{u"1|#-------------|0"_s};
    QTest::newRow("empty title") << u"#---------[ 1. ]---"_s << QStringList{u"1||0"_s};
    QTest::newRow("tabs stay in the title")
        << u"#---------[ 1.\tFIND\t]"_s << QStringList{u"1|\tFIND\t|0"_s};
    QTest::newRow("body line holding the sign is a step; lone CR and LF are no line ends")
        << Text({u"a\nb\rc"_s, u""_s, u"#---------[ 2. OPEN ]"_s, u"echo '#---------';"_s})
        << QStringList{u"1|OPEN|2"_s, u"2|echo '#---------';|3"_s};
    QTest::newRow("translated pair: one entry naming both, at the first line")
        << Text({u"##"_s, u"#"_s, u"#---------[ 1. UPLOAD ]-----"_s,
                 u"#---------[ 1. TELECHARGER LES FICHIERS ]---"_s, u"#"_s, u""_s, u"a.php"_s,
                 u"#---------[ 2. RUN ]---"_s, u""_s, u"#---------[ 2. LANCER ]---"_s,
                 u"#---------[ 2. AUSFUEHREN ]---"_s, u"x"_s, u"#---------[ 2. OPEN ]"_s})
        << QStringList{u"1|UPLOAD / TELECHARGER LES FICHIERS|2"_s,
                       u"2|RUN / LANCER / AUSFUEHREN|7"_s, u"3|OPEN|12"_s};
}

void TestDocument::buildStepIndex()
{
    QFETCH(QString, input);
    QFETCH(QStringList, entries);
    QCOMPARE(Describe(BuildStepIndex(input)), entries);
}

// ---- header block

void TestDocument::clearHeader_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty document stays empty") << u""_s << u""_s;
    QTest::newRow("without markers the whole text is header")
        << Text({u"##"_s, u"##  Mod title:  x "_s, u"intro"_s, u"##  Author:  a"_s}) << u"intro"_s;
    QTest::newRow("final CR LF stays, none is added") << u"## Author: a\r\nx\r\n"_s << u"x\r\n"_s;
    // The remaining lines are joined again, so the separator in front of the dropped last line
    // goes with it and "x" does not gain a final line end.
    QTest::newRow("dropped last line takes no line end along") << u"x\r\n## Notes: n"_s << u"x"_s;
    QTest::newRow("only lines beginning with ## are header lines")
        << Text({u"##"_s, u"## Author: a"_s, u" ## indented"_s, u"#"_s, u"# note"_s, u""_s, u"x"_s})
        << Text({u" ## indented"_s, u"#"_s, u"# note"_s, u""_s, u"x"_s});
    QTest::newRow("kept and dropped lines alternate")
        << Text({u"a"_s, u"##"_s, u"b"_s, u"## Author: x"_s, u"##   more"_s, u"c"_s, u"##"_s})
        << u"a\r\nb\r\nc"_s;
    // A banner line in code begins with "##" too. Only the part above the first marker is header,
    // so everything from the marker down has to come through as it is.
    QTest::newRow("## lines in step bodies stay")
        << Text({u"##"_s, u"## Author:  x "_s, u"intro"_s, u"#---------[ 1. OPEN ]"_s,
                 u"####################"_s, u"## Notes: banner ##"_s, u"##"_s})
        << Text({u"intro"_s, u"#---------[ 1. OPEN ]"_s, u"####################"_s,
                 u"## Notes: banner ##"_s, u"##"_s});
    QTest::newRow("marker on the first line: no header")
        << u"#---------[ 1. A ]\r\n## Notes: x"_s << u"#---------[ 1. A ]\r\n## Notes: x"_s;
    QTest::newRow("marker beginning with ## ends the header and stays")
        << Text({u"## Notes: x"_s, u"##---------[ 1. A ]"_s, u"## y"_s})
        << Text({u"##---------[ 1. A ]"_s, u"## y"_s});
    QTest::newRow("empty line above the first marker stays")
        << u"\r\n#---------[ 1. A ]"_s << u"\r\n#---------[ 1. A ]"_s;
    // Generate ends its block with one empty line, so one is removed along with it. The second
    // belongs to the document; taking both would eat the user's lines, taking none would add one
    // with each new header.
    QTest::newRow("one empty line below the opening ## lines goes with them")
        << Text({u"##"_s, u"## Author: x"_s, u""_s, u""_s, u"#"_s, u"#---------[ 1. A ]"_s})
        << Text({u""_s, u"#"_s, u"#---------[ 1. A ]"_s});
    // The "##" line comes after other text and so does not open the document. The empty line below
    // it is not the one Generate writes, and stays.
    QTest::newRow("empty line below later ## lines stays")
        << Text({u"intro"_s, u"## Author: x"_s, u""_s, u"#---------[ 1. A ]"_s})
        << Text({u"intro"_s, u""_s, u"#---------[ 1. A ]"_s});
    // Nothing of the block was removed from these opening lines, so the empty line below them is
    // not the block's either.
    QTest::newRow("empty line below opening lines that all stay, stays")
        << Text({u"## Repository URL: u"_s, u""_s, u"#---------[ 1. A ]"_s})
        << Text({u"## Repository URL: u"_s, u""_s, u"#---------[ 1. A ]"_s});
    QTest::newRow("final CR LF below the ## lines stays")
        << u"##\r\nx\r\n## Notes: y\r\n"_s << u"x\r\n"_s;

    // What the block owns goes; every other "##" line stays, in its order.
    QTest::newRow("lines the block does not own stay")
        << Text({u"##"_s, u"##        Mod title:  FluxToolBar"_s,
                 u"##     Contributors:  Vin100 (PunToolBar), CodeXP"_s,
                 u"##      Description:  This mod displays a bar"_s,
                 u"##                    which makes it possible"_s, u"##"_s,
                 u"##   Repository URL:  http://fluxbb.org/resources/mods/"_s,
                 u"##                    http://fluxbb.org.ru/forum/viewtopic.php?id=3349"_s,
                 u"##    Original Author:  Mpok"_s, u"##"_s, u"##   "_s,
                 u"## ===== a banner ====="_s,
                 u"##       DISCLAIMER:  Please note that \"mods\" are not officially"_s,
                 u"##                    FluxBB. Installation of this modification"_s, u"##"_s,
                 u""_s, u"#"_s, u"#---------[ 1. UPLOAD ]"_s})
        << Text({u"##     Contributors:  Vin100 (PunToolBar), CodeXP"_s,
                 u"##   Repository URL:  http://fluxbb.org/resources/mods/"_s,
                 u"##                    http://fluxbb.org.ru/forum/viewtopic.php?id=3349"_s,
                 u"##    Original Author:  Mpok"_s, u"## ===== a banner ====="_s, u"#"_s,
                 u"#---------[ 1. UPLOAD ]"_s});
    // The second line has its colon at column 34 and so makes no label: it continues Notes and
    // goes with it. "Notes 2" is a label, but not one of the block's, so it ends the field and
    // stays.
    QTest::newRow("a colon past column 25 makes no label: the line continues the field")
        << Text({u"##            Notes:  n"_s, u"## Update notes for version 1.2.3: x"_s,
                 u"##     Notes 2:  kept"_s})
        << u"##     Notes 2:  kept"_s;
}

void TestDocument::clearHeader()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(ClearHeader(input), expected);
}

void TestDocument::generateWholeBlock()
{
    HeaderFields f = SampleFields();
    // The value is written exactly as given, with two spaces before it and one after, so its own
    // outer spaces add to these.
    f.Title = u" spaced: title "_s;
    // Further lines of a description go below the value, behind "##" and 20 spaces, and without
    // the space that ends a labelled line.
    f.Description = u"Adds polls.\r\nSecond line"_s;

    const QString expected = Text({
        u"##"_s,
        u"##"_s,
        u"##        Mod title:   spaced: title  "_s,
        u"##"_s,
        u"##      Mod version:  1.3.3 "_s,
        u"##   Works on PunBB:  1.2.x "_s,
        u"##     Release date:  2013-08-18 "_s,
        u"##           Author:  Visman "_s,
        u"##"_s,
        u"##      Description:  Adds polls. "_s,
        u"##                    Second line"_s,
        u"##"_s,
        u"##       Affects DB:  Yes "_s,
        u"##"_s,
        u"##   Affected files:  post.php "_s,
        u"##                    viewtopic.php "_s,
        u"##"_s,
        u"##            Notes:  None. "_s,
        u"##"_s,
        u"##     Generated By:  Quillmark(by Vornholt) - https://"_s + kDownloadHost.toString() +
            u"/Quillmark.zip"_s,
        u"##"_s,
        u"##       DISCLAIMER:  Please note that 'mods' are not officially supported by"_s,
        u"##                    PunBB. Installation of this modification is done at your"_s,
        u"##                    own risk. Backup your forum database and any and all"_s,
        u"##                    applicable files before proceeding."_s,
        u"##"_s,
        u""_s,
        u""_s,
    });
    // The two empty strings at the end of the list make the text end in "##", CR LF, CR LF: one
    // empty line closes the block, and whatever follows starts on a line of its own.
    QCOMPARE(Generate(f, {}), expected);

    const QString document = u"#---------[ 1. OPEN ]\r\n## kept"_s;
    // The "## kept" line is below the marker, so it is part of a step. Generate must not draw it
    // into the block, and the document follows unchanged.
    QCOMPARE(Generate(f, document), expected + document);
}

void TestDocument::generateFiles_data()
{
    QTest::addColumn<QString>("files");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("one name: no continuation line")
        << u"a.php"_s << QStringList{u"##   Affected files:  a.php "_s};
    // Each single space separates, so "a  b" holds three names, the middle one empty. An empty
    // name still gets its line; that is how the number of spaces survives reading back.
    QTest::newRow("two spaces give an empty name")
        << u"a  b"_s
        << QStringList{u"##   Affected files:  a "_s, u"##                     "_s,
                       u"##                    b "_s};
    QTest::newRow("empty value: one empty name")
        << u""_s << QStringList{u"##   Affected files:   "_s};
    QTest::newRow("leading and trailing space give empty names")
        << u" a "_s
        << QStringList{u"##   Affected files:   "_s, u"##                    a "_s,
                       u"##                     "_s};
    QTest::newRow("tab is no separator")
        << u"a\tb"_s << QStringList{u"##   Affected files:  a\tb "_s};
}

void TestDocument::generateFiles()
{
    QFETCH(QString, files);
    QFETCH(QStringList, lines);

    HeaderFields f = SampleFields();
    f.Files = files;
    const QStringList block = SplitLines(Generate(f, {}));
    // 24 is the number of block lines besides the file names, the closing empty line included.
    // Splitting adds one empty piece behind the last CR LF.
    QCOMPARE(block.size(), 24 + lines.size() + 1); // the last piece after the final CR LF
    // The file list starts at index 13 because the sample description has one line. A longer
    // description in SampleFields would shift it.
    QCOMPARE(block.mid(13, lines.size()), lines);
    QCOMPARE(block[12], u"##"_s);
    QCOMPARE(block[13 + lines.size()], u"##"_s);
}

void TestDocument::generateAffectsDb_data()
{
    QTest::addColumn<AffectsDbChoice>("choice");
    QTest::addColumn<QString>("line");

    QTest::newRow("yes") << AffectsDbChoice::Yes << u"##       Affects DB:  Yes "_s;
    QTest::newRow("no") << AffectsDbChoice::No << u"##       Affects DB:  No "_s;
    // The block has no way to say "not chosen", so the value comes back as No after a round trip;
    // tests that compare whole headers allow for that.
    QTest::newRow("not chosen writes no")
        << AffectsDbChoice::NotChosen << u"##       Affects DB:  No "_s;
}

void TestDocument::generateAffectsDb()
{
    QFETCH(AffectsDbChoice, choice);
    QFETCH(QString, line);

    HeaderFields f;
    f.AffectsDB = choice;
    // An empty value still writes its labelled line, so Affects DB stands at index 11 even with
    // all fields left at their defaults.
    QCOMPARE(SplitLines(Generate(f, {})).at(11), line);
}

void TestDocument::generateForum_data()
{
    QTest::addColumn<QString>("forum");
    QTest::addColumn<QString>("versionsLine");
    QTest::addColumn<QString>("disclaimerLine");

    QTest::newRow("PunBB as always")
        << u"PunBB"_s << u"##   Works on PunBB:  1.2.x "_s
        << u"##                    PunBB. Installation of this modification is done at your"_s;
    QTest::newRow("empty: PunBB") << u""_s << u"##   Works on PunBB:  1.2.x "_s
                                  << u"##                    PunBB. Installation of this "
                                     u"modification is done at your"_s;
    // Labels are set against the right so that their colons line up. "Works on FluxBB" is one
    // letter longer than "Works on PunBB" and gets two spaces before it in place of three.
    QTest::newRow("FluxBB, colon kept in column 20")
        << u"FluxBB"_s << u"##  Works on FluxBB:  1.2.x "_s
        << u"##                    FluxBB. Installation of this modification is done at"_s;
    // "Works on MyBestBB 1" has 19 characters and no room for spaces is left. The colon moves to
    // column 22, still within the 25 columns in which a label is recognised.
    QTest::newRow("a name too long for the column follows the ##")
        << u"MyBestBB 1"_s << u"##Works on MyBestBB 1:  1.2.x "_s
        << u"##                    MyBestBB 1. Installation of this modification is done at"_s;
}

void TestDocument::generateForum()
{
    QFETCH(QString, forum);
    QFETCH(QString, versionsLine);
    QFETCH(QString, disclaimerLine);

    HeaderFields f = SampleFields();
    f.Forum = forum;
    const QString generated = Generate(f, {});
    const QStringList block = SplitLines(generated);
    // Index 5 is the versions line and 21 the second line of the disclaimer, the first one to name
    // the forum. Both hold for the one-line description and two files of SampleFields.
    QCOMPARE(block.at(5), versionsLine);
    QCOMPARE(block.at(21), disclaimerLine);

    HeaderFields read;
    ReadHeader(generated, read);
    // The block names a forum even if the field is empty, so an empty value cannot come back: it
    // reads as PunBB.
    QCOMPARE(read.Forum, forum.isEmpty() ? u"PunBB"_s : forum);
    QCOMPARE(read.Versions, f.Versions);
}

void TestDocument::disclaimerFitsTheLine_data()
{
    QTest::addColumn<QString>("forum");
    QTest::addColumn<QStringList>("expected"); // the disclaimer's lines; empty: not pinned

    const QString pad = QString(20, u' ');
    QTest::newRow("PunBB, as it always was")
        << u"PunBB"_s
        << QStringList{u"##       DISCLAIMER:  Please note that 'mods' are not officially "
                       u"supported by"_s,
                       u"##"_s + pad +
                           u"PunBB. Installation of this modification is done at your"_s,
                       u"##"_s + pad + u"own risk. Backup your forum database and any and all"_s,
                       u"##"_s + pad + u"applicable files before proceeding."_s};
    // With PunBB the second line is exactly 78 characters long. FluxBB has one letter more, so
    // "your" moves to the next line, which then passes words on in turn.
    QTest::newRow("FluxBB: words move down")
        << u"FluxBB"_s
        << QStringList{u"##       DISCLAIMER:  Please note that 'mods' are not officially "
                       u"supported by"_s,
                       u"##"_s + pad + u"FluxBB. Installation of this modification is done at"_s,
                       u"##"_s + pad + u"your own risk. Backup your forum database and any and"_s,
                       u"##"_s + pad + u"all applicable files before proceeding."_s};
    // Words move down but not up. The line with "X." has 74 characters and " own" would just fit
    // into 78, yet it stays where it was.
    QTest::newRow("a short name keeps the lines as they were")
        << u"X"_s
        << QStringList{u"##       DISCLAIMER:  Please note that 'mods' are not officially "
                       u"supported by"_s,
                       u"##"_s + pad + u"X. Installation of this modification is done at your"_s,
                       u"##"_s + pad + u"own risk. Backup your forum database and any and all"_s,
                       u"##"_s + pad + u"applicable files before proceeding."_s};
    // Thirteen characters with "Works on " in front make 22, the most a label can have before its
    // colon. The two names below are longer and are tested for the layout only.
    QTest::newRow("the longest name that reads back") << u"Thirteen char"_s << QStringList{};
    QTest::newRow("a name of many words")
        << u"The Very Friendly Forum Software Of Our Own Making"_s << QStringList{};
    QTest::newRow("a name longer than a line") << QString(70, u'N') << QStringList{};
}

// Whatever the forum's name, the disclaimer's lines fit in 78 characters (a
// single word longer than that aside), say the whole text, and belong to the
// block: ClearHeader removes them all.
void TestDocument::disclaimerFitsTheLine()
{
    QFETCH(QString, forum);
    QFETCH(QStringList, expected);

    HeaderFields f = SampleFields();
    f.Forum = forum;
    const QString below = u"#---------[ 1. OPEN ]---"_s;
    const QString generated = Generate(f, below);
    const QStringList lines = SplitLines(generated);
    // The first line does not mention the forum, so it is the same for all names and can serve to
    // find the disclaimer.
    const qsizetype first = lines.indexOf(u"##       DISCLAIMER:  Please note that 'mods' are "
                                          u"not officially supported by"_s);
    QVERIFY(first > 0);
    // The disclaimer ends at the next bare "##", which none of its own lines may be.
    const qsizetype end = lines.indexOf(u"##"_s, first);
    const QStringList disclaimer = lines.mid(first, end - first);
    if (!expected.isEmpty())
        QCOMPARE(disclaimer, expected);

    QStringList words;
    for (const QString &line : disclaimer) {
        // A line over 78 is accepted only if it holds a single word, which cannot be broken. A
        // name of 70 letters alone reaches 93 columns with "##", the indent and its full stop.
        QVERIFY2(line.size() <= 78 || !line.trimmed().sliced(2).trimmed().contains(u' '),
                 qPrintable(line));
        QVERIFY(!line.endsWith(u' '));
        // The first line has 22 characters of label and spaces in front, the others just "##"
        // before their indent. Empty parts are skipped, so only the words are left, and joining
        // them shows that none was lost, doubled or reordered.
        words += line.sliced(line == disclaimer.first() ? 22 : 2).split(u' ', Qt::SkipEmptyParts);
    }
    QCOMPARE(words.join(u' '), u"Please note that 'mods' are not officially supported by "_s +
                                   forum +
                                   u". Installation of this modification is done at your own "
                                   u"risk. Backup your forum database and any and all applicable "
                                   u"files before proceeding."_s);
    QCOMPARE(ClearHeader(generated), below);
    // Clearing and generating again gives the same text, so the wrapped lines do not pile up
    // however the name breaks them.
    QCOMPARE(Generate(f, ClearHeader(generated)), generated);
}

void TestDocument::generateKeepsLinesItDoesNotOwn()
{
    // A FluxBB header with lines the dialog has no field for.
    const QString readme = Text({
        u"##"_s,
        u"##        Mod title:  FluxToolBar"_s,
        u"##  Works on FluxBB:  1.5.0, 1.5.11"_s,
        u"##     Contributors:  Vin100 (PunToolBar), CodeXP"_s,
        u"##"_s,
        u"##   Repository URL:  https://github.com/Elementtair/Flux_Toolbar"_s,
        u"##                    http://fluxbb.org/resources/mods/"_s,
        u"##"_s,
        u"##       Affects DB:  Yes"_s,
        u"##"_s,
        u"## This header is longer than 78 characters, sorry."_s,
        u"##"_s,
        u""_s,
        u"#---------[ 1. UPLOAD ]---"_s,
    });
    HeaderFields read;
    ReadHeader(readme, read);
    // ClearHeader leaves the lines without a field in the text, and Generate then takes them from
    // there into its block. Neither the values nor the dialog carry them.
    const QString generated = Generate(read, ClearHeader(readme));

    const QStringList lines = SplitLines(generated);
    const qsizetype notes = lines.indexOf(u"##            Notes:   "_s);
    QVERIFY(notes > 0);
    // The kept lines go between Notes and Generated By in their old order, the second address
    // still below its label. One "##" is put above them, while the bare "##" lines that stood
    // among them are dropped with the old block.
    QCOMPARE(lines.mid(notes + 1, 7),
             (QStringList{u"##"_s, u"##     Contributors:  Vin100 (PunToolBar), CodeXP"_s,
                          u"##   Repository URL:  https://github.com/Elementtair/Flux_Toolbar"_s,
                          u"##                    http://fluxbb.org/resources/mods/"_s,
                          u"## This header is longer than 78 characters, sorry."_s, u"##"_s,
                          u"##     Generated By:  Quillmark(by Vornholt) - https://"_s +
                              kDownloadHost.toString() + u"/Quillmark.zip"_s}));
    QCOMPARE(lines.at(5), u"##  Works on FluxBB:  1.5.0, 1.5.11 "_s);
    QVERIFY(generated.endsWith(u"##\r\n\r\n#---------[ 1. UPLOAD ]---"_s));
}

void TestDocument::generateTakesKeptLinesOutOfTheText_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("rest");
    QTest::addColumn<int>("keptCount");

    // The continuation "##   more" moves together with its label, hence two kept lines. They were
    // the last ones, so "intro" remains without a line end.
    QTest::newRow("kept lines at the end")
        << u"intro\r\n## Repository URL: u\r\n##   more"_s << u"intro"_s << 2;
    QTest::newRow("final CR LF stays") << u"x\r\n## Repository URL: u\r\n"_s << u"x\r\n"_s << 1;
    // The last "## Maintainer" line is below the marker and stays in its step. Only the two above
    // it count as kept.
    QTest::newRow("kept lines between other lines")
        << Text({u"## Repository URL: u"_s, u"intro"_s, u"## Maintainer: m"_s, u""_s,
                 u"#---------[ 1. A ]"_s, u"## Maintainer: below"_s})
        << Text({u"intro"_s, u""_s, u"#---------[ 1. A ]"_s, u"## Maintainer: below"_s}) << 2;
}

void TestDocument::generateTakesKeptLinesOutOfTheText()
{
    QFETCH(QString, document);
    QFETCH(QString, rest);
    QFETCH(int, keptCount);

    const QString generated = Generate(SampleFields(), document);
    QVERIFY(generated.endsWith(u"##\r\n\r\n"_s + rest));
    // The kept lines and one "##" above them are all the block gains.
    QCOMPARE(SplitLines(generated).size(),
             SplitLines(Generate(SampleFields(), rest)).size() + 1 + keptCount);
}

void TestDocument::generateTwiceEqualsOnce_data()
{
    QTest::addColumn<QString>("document");

    QTest::newRow("empty document") << u""_s;
    QTest::newRow("steps without a final CR LF") << u"#\r\n#---------[ 1. OPEN ]"_s;
    QTest::newRow("steps with a final CR LF") << u"#\r\n#---------[ 1. OPEN ]\r\n"_s;
    // The document has two empty lines of its own at the top. Behind the block there are then
    // three, and clearing may remove just the one that Generate added.
    QTest::newRow("empty lines of its own on top") << u"\r\n\r\nintro\r\n"_s;
}

void TestDocument::generateTwiceEqualsOnce()
{
    QFETCH(QString, document);

    // The dialog's Generate: clear, then generate with what the read-back gave.
    const auto createHeaders = [](const QString &text, const HeaderFields &f) {
        return Generate(f, ClearHeader(text));
    };
    const auto readBack = [](const QString &text) {
        HeaderFields read;
        ReadHeader(text, read);
        return read;
    };
    HeaderFields f = SampleFields();
    // These spaces are lost in the read-back, so the first new header differs from start. That is
    // why the last comparison is between the first and the second regeneration and not with start.
    f.Notes = u"  spaced  "_s;
    const QString start = Generate(f, document);
    QCOMPARE(ClearHeader(start), document);
    const QString once = createHeaders(start, readBack(start));
    QCOMPARE(createHeaders(once, readBack(once)), once);
}

// ---- header read-back

void TestDocument::readHeader_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<HeaderFields>("expected");

    // Every row starts from these values, so that fields no line sets show.
    HeaderFields start;
    // The same three values are set in readHeader before the call. Both places have to agree, or
    // rows where a field is left alone would fail.
    start.Title = u"old title"_s;
    start.Author = u"old author"_s;
    start.Notes = u"old notes"_s;

    QTest::newRow("empty document keeps every field") << u""_s << start;
    QTest::newRow("document without keys keeps every field")
        << Text({u"##"_s, u"## Just some words"_s, u"#---------[ 1. OPEN ]"_s}) << start;

    HeaderFields f = start;
    f.Title = u"Poll Mod"_s;
    f.Version = u"1.0"_s;
    f.Versions = u"1.2"_s;
    f.Date = u"today"_s;
    f.Author = u"bob"_s;
    f.Description = u"Adds polls."_s;
    f.Forum = u"PUNBB"_s;
    // Labels match in any case, but the forum's name is taken from the label as written, hence
    // "PUNBB". Values may follow the colon directly, after spaces or after a tab.
    QTest::newRow("keys in any case; values trimmed of spaces and tabs")
        << Text({u"##        MOD TITLE:  Poll Mod "_s, u"## Mod Version:1.0"_s,
                 u"##   works on PUNBB:  1.2"_s, u"## Release Date:   today   "_s,
                 u"## Author:\tbob"_s, u"## Description:  Adds polls."_s})
        << f;

    f = start;
    f.Title = u"a: b:c"_s;
    // Only the first colon separates label and value, so "a: b:c" comes back whole.
    QTest::newRow("value cut at the label's colon keeps later colons")
        << u"##        Mod title:  a: b:c "_s << f;

    f = start;
    f.Notes = u"ask the author: or mod title: x"_s;
    QTest::newRow("key inside a value is no key")
        << u"##            Notes:  ask the author: or mod title: x "_s << f;
    // The first colon makes "see" the label, and "mod title" is just part of its value.
    QTest::newRow("colon before the key: no key") << u"## see: mod title: x"_s << start;

    QTest::newRow("a label is its whole name: other words make another label")
        << Text({u"## The Mod Title: x"_s, u"##  Original Author:  y"_s, u"## Notes 2: z"_s})
        << start;

    f = start;
    f.Versions = u"1.5.0, 1.5.1"_s;
    f.Forum = u"FluxBB"_s;
    QTest::newRow("works on any forum: versions and the forum's name")
        << u"##  Works on FluxBB:  1.5.0, 1.5.1"_s << f;

    f = start;
    f.Author = u"Visman (visman@inbox.ru) based on code by kg"_s;
    f.Description = u"This mod will allow polls.\r\n\r\nv 1.1.0\r\nFrench is added."_s;
    f.Notes = u"Russian/English"_s;
    // Author takes one line, so its parts are joined with a space; Description takes several,
    // joined with CR LF, and its "##   " line becomes an empty line. Maintainer has no field but
    // still ends Notes, so the line below it is not added to the notes.
    QTest::newRow("continuation lines join their field")
        << Text({u"##           Author:  Visman (visman@inbox.ru)"_s,
                 u"##                    based on code by kg  "_s, u"##   "_s, u"##"_s,
                 u"##      Description:  This mod will allow polls."_s, u"##   "_s,
                 u"##                    v 1.1.0"_s, u"##                    \tFrench is added. "_s,
                 u"##"_s, u"##            Notes:  Russian/English"_s,
                 u"##       Maintainer:  Daris"_s, u"##                    not a note"_s})
        << f;

    f = start;
    f.Author = u"B"_s;
    QTest::newRow("later header line wins")
        << Text({u"## Author: A"_s, u"##"_s, u"## Author: B"_s}) << f;

    f = start;
    f.Author = u"A"_s;
    QTest::newRow("keys below the first marker are not read")
        << Text({u"## Author: A"_s, u"#---------[ 1. OPEN ]"_s, u"$author: B"_s, u"## Author: C"_s,
                 u"## Notes: n"_s, u"## Affects DB: yes"_s})
        << f;

    f = start;
    f.Notes = u""_s;
    // A label without a value empties the field. That differs from a missing label, which leaves
    // the field as it was.
    QTest::newRow("notes with an empty value") << u"## Notes:"_s << f;
}

void TestDocument::readHeader()
{
    QFETCH(QString, input);
    QFETCH(HeaderFields, expected);

    HeaderFields fields;
    fields.Title = u"old title"_s;
    fields.Author = u"old author"_s;
    fields.Notes = u"old notes"_s;
    ReadHeader(input, fields);
    QCOMPARE(fields, expected);
}

void TestDocument::readHeaderFiles_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("files");

    // Names are joined with one space up to the bare "##", which closes the list, so "c" is not
    // read.
    QTest::newRow("names from the labelled line and the lines below, up to ##")
        << Text({u"##   Affected files:  a "_s, u"##                    b "_s, u"##"_s,
                 u"##                    c "_s})
        << u"a b"_s;
    // The "##   " line is an empty name and shows as a second space in "a  b". This is what lets
    // Generate write the same lines again.
    QTest::newRow("## with spaces adds an empty name and goes on")
        << Text({u"##   Affected files:  a "_s, u"##   "_s, u"##  b"_s, u"##"_s}) << u"a  b"_s;
    // The next label ends the list as well, and "## d" then continues Affects DB and does not
    // count as a file.
    QTest::newRow("without a closing ## the list ends at the next label")
        << Text({u"## Affected files: a"_s, u"## b"_s, u"##   c"_s, u"## Affects DB: yes"_s,
                 u"## d"_s})
        << u"a b c"_s;
    QTest::newRow("a line without ## at its start ends the list")
        << Text({u"## Affected files: a"_s, u"b.php ## x"_s, u"## c"_s}) << u"a"_s;
    // The second list replaces the first and is not added to it, as with other labels that occur
    // twice.
    QTest::newRow("second affected files line starts afresh")
        << Text({u"## Affected files: a"_s, u"## b"_s, u"## Affected Files: c"_s, u"## d"_s,
                 u"##"_s})
        << u"c d"_s;
    QTest::newRow("the first marker ends the list")
        << Text({u"## Affected files: a"_s, u"## b"_s, u"#---------[ 1. OPEN ]"_s, u"## c"_s})
        << u"a b"_s;
}

void TestDocument::readHeaderFiles()
{
    QFETCH(QString, input);
    QFETCH(QString, files);

    HeaderFields fields;
    ReadHeader(input, fields);
    QCOMPARE(fields.Files, files);
}

void TestDocument::readHeaderAffectsDb_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<AffectsDbChoice>("choice");
    QTest::addColumn<QString>("details");

    QTest::newRow("no such line: not chosen")
        << u"## Author: x"_s << AffectsDbChoice::NotChosen << u""_s;
    QTest::newRow("Yes with spaces")
        << u"##       Affects DB:  Yes "_s << AffectsDbChoice::Yes << u""_s;
    QTest::newRow("capitals") << u"## AFFECTS DB: YES"_s << AffectsDbChoice::Yes << u""_s;
    QTest::newRow("No") << u"##       Affects DB:  No "_s << AffectsDbChoice::No << u""_s;
    QTest::newRow("empty value") << u"## Affects DB:"_s << AffectsDbChoice::No << u""_s;
    // The first word decides, and what follows is kept as details together with its punctuation,
    // here ", one table".
    QTest::newRow("first word yes, the rest kept")
        << u"## Affects DB: yes, one table"_s << AffectsDbChoice::Yes << u", one table"_s;
    // A tab ends the first word too. The "Yes" in the details has no say, since the answer has
    // been read already.
    QTest::newRow("first word no, the rest kept")
        << u"## Affects DB: No\t(Yes in plugin) "_s << AffectsDbChoice::No << u"(Yes in plugin)"_s;
    // A value that begins with neither yes nor no describes what changes in the database, so it
    // counts as Yes and the whole text becomes the details, line by line up to the bare "##".
    QTest::newRow("says something else: yes, all of it kept")
        << Text({u"##       Affects DB:  New tables:"_s,
                 u"##                       'arcade_ranking'"_s,
                 u"##                    New options in 'config' table: "_s, u"##"_s,
                 u"##                    not part of it"_s})
        << AffectsDbChoice::Yes
        << u"New tables:\r\n'arcade_ranking'\r\nNew options in 'config' table:"_s;
    // The word has to be exactly yes. Here Yes comes from the rule for other text, which shows in
    // the details holding the whole of "yesterday".
    QTest::newRow("a longer word is no yes")
        << u"## Affects DB: yesterday"_s << AffectsDbChoice::Yes << u"yesterday"_s;
    // An empty value alone means No, but the lines below it belong to the value too, and here they
    // say something.
    QTest::newRow("empty value, further lines say something")
        << Text({u"## Affects DB:"_s, u"##   Inserts a row into config"_s}) << AffectsDbChoice::Yes
        << u"Inserts a row into config"_s;
}

void TestDocument::readHeaderAffectsDb()
{
    QFETCH(QString, input);
    QFETCH(AffectsDbChoice, choice);
    QFETCH(QString, details);

    HeaderFields fields;
    ReadHeader(input, fields);
    QCOMPARE(fields.AffectsDB, choice);
    QCOMPARE(fields.AffectsDBDetails, details);
}

void TestDocument::readHeaderOfGenerate_data()
{
    QTest::addColumn<HeaderFields>("fields");
    QTest::addColumn<QString>("document");

    // The step body holds lines that look just like header fields. They are below the marker, so
    // neither ReadHeader nor ClearHeader may act on them.
    const QString steps = Text({u"#"_s, FormatStepMarker(1, u"OPEN"_s, {}), u"#"_s, u""_s,
                                u"## Author: someone else"_s, u"$notes = 'mod title: x';"_s,
                                u"##"_s, u"## Affects DB: no"_s, u""_s});

    QTest::newRow("plain values") << SampleFields() << steps;
    QTest::newRow("empty values") << HeaderFields() << u""_s;

    HeaderFields f = SampleFields();
    f.Title = u"  Poll Mod  "_s;
    f.Author = u" Visman"_s;
    f.Notes = u"  spaced  "_s;
    f.AffectsDB = AffectsDbChoice::No;
    QTest::newRow("values with spaces around") << f << steps;

    f = SampleFields();
    f.Title = u"Poll: the author: mod"_s;
    f.Version = u"notes: 1"_s;
    f.Notes = u"Ask the author: or see description: above."_s;
    QTest::newRow("values holding colons and keys") << f << steps;

    f = SampleFields();
    f.Description = u"First line\r\n  second line \r\n\r\nthird"_s;
    // The notes end in CR LF, which makes a last, empty line. It has to be written and read back
    // as part of the value.
    f.Notes = u"Note one\r\nNote two\r\n"_s;
    QTest::newRow("multi-line description and notes") << f << steps;

    f = SampleFields();
    // Behind the usual "##" and 20 spaces, "A: because." would have its colon at column 24, where
    // it makes a label. Generate has to write such a line so that it still reads as part of the
    // notes.
    f.Notes = u"Q: why?\r\nA: because.\r\nnotes: none\r\n:colon first\r\nabc: d"_s;
    f.AffectsDBDetails = u"db: one table\r\nauthor: x"_s;
    f.Files = u"a.php C:/b.php notes:"_s;
    QTest::newRow("further lines that look labelled stay in their field") << f << steps;

    f = SampleFields();
    f.Forum = u"FluxBB"_s;
    f.AffectsDBDetails = u"New tables:\r\n'arcade_ranking'"_s;
    QTest::newRow("another forum, Affects DB details") << f << steps;

    f = SampleFields();
    // Empty names at the start, in the middle and at the end have to come back as the same spaces.
    f.Files = u" a.php  b.php "_s;
    QTest::newRow("file names with empty names") << f << steps;

    f = SampleFields();
    f.Files = u""_s;
    f.AffectsDB = AffectsDbChoice::NotChosen;
    QTest::newRow("no files, effects not chosen") << f << steps;
}

void TestDocument::readHeaderOfGenerate()
{
    QFETCH(HeaderFields, fields);
    QFETCH(QString, document);

    // Every value comes back trimmed, multi-line values line by line.
    HeaderFields expected = fields;
    // Files is missing from this list on purpose: its spaces separate names, so it has to come
    // back exactly and not trimmed.
    expected.Title = fields.Title.trimmed();
    expected.Version = fields.Version.trimmed();
    expected.Versions = fields.Versions.trimmed();
    expected.Date = fields.Date.trimmed();
    expected.Author = fields.Author.trimmed();
    expected.Description = TrimmedLines(fields.Description);
    expected.Notes = TrimmedLines(fields.Notes);
    expected.AffectsDBDetails = TrimmedLines(fields.AffectsDBDetails);
    if (fields.AffectsDB == AffectsDbChoice::NotChosen)
        expected.AffectsDB = AffectsDbChoice::No;

    const QString generated = Generate(fields, document);
    HeaderFields read;
    ReadHeader(generated, read);
    QCOMPARE(read, expected);
    QVERIFY(generated.endsWith(document));
    // Every line of the block is a header line, so none is left behind.
    QCOMPARE(ClearHeader(generated), document);
}

// What the read-back gives for headers and values that used to break the
// block, and that the dialog's Generate, done twice, equals doing it once.
// Values the block cannot hold are refused instead, with the reason.
void TestDocument::headerValuesReadBackWhole_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QStringList>("edits"); // "Field=value", made after the read-back
    QTest::addColumn<HeaderFields>("expected");
    QTest::addColumn<QString>("refusal"); // a piece of the reason; empty: accepted

    const QString marker = u"#---------[ 1. OPEN ]---"_s;
    HeaderFields f;
    f.Files = u"a.php b.php"_s;
    f.AffectsDB = AffectsDbChoice::No;
    // The tab in front of the second name is indentation. Kept as part of the name, it would be
    // written and read differently with each round.
    QTest::newRow("a tab-indented file line is one name")
        << Text({u"##   Affected files:  a.php"_s, u"##\t  b.php"_s, u"##"_s, marker})
        << QStringList{} << f << QString();

    f = HeaderFields();
    f.Title = u"Easy"_s;
    f.Description = u"This tool adds\r\neasily add smileys"_s;
    f.Notes = u"Should work fine now."_s;
    f.AffectsDB = AffectsDbChoice::No;
    QTest::newRow("tabs at the ends of values and their lines")
        << Text({u"##        Mod title:  Easy\t"_s, u"##      Description:  This tool adds "_s,
                 u"##\t\t\t\t\t  easily add smileys \t"_s, u"##"_s,
                 u"##            Notes:\tShould work fine now."_s, marker})
        << QStringList{} << f << QString();

    // A marker sign in a value would end the header at that line. The rest of the block would then
    // count as step text and remain when the header is cleared.
    QTest::newRow("#--------- in a value is refused")
        << marker << QStringList{u"Notes=see\r\n#---------[ 1. OPEN ]"_s} << HeaderFields()
        << u"Notes holds \"#---------\""_s;
    QTest::newRow("a forum of only spaces is refused")
        << marker << QStringList{u"Forum=   "_s} << HeaderFields() << u"only spaces"_s;
    // "Works on " takes 9 of the 22 characters a label may have, which leaves 13; this name has
    // 14.
    QTest::newRow("a forum longer than the label's room is refused")
        << marker << QStringList{u"Forum=ABCDEFGHIJKLMN"_s, u"Versions=1.4"_s} << HeaderFields()
        << u"room for 13"_s;
    // The label would be cut at the forum's own colon, so "BB" would land in the versions.
    QTest::newRow("a forum with a colon is refused")
        << marker << QStringList{u"Forum=Flux:BB"_s} << HeaderFields() << u"colon"_s;

    f = HeaderFields();
    f.Forum = u"ABCDEFGHIJKLM"_s;
    f.Versions = u"1.4"_s;
    f.AffectsDB = AffectsDbChoice::No;
    QTest::newRow("the longest forum that fits")
        << marker << QStringList{u"Forum=ABCDEFGHIJKLM"_s, u"Versions=1.4"_s} << f << QString();
    // The fields passed to Generate still hold the blanks around the name, while the block holds
    // it trimmed. Both must lead to the same text on the second run.
    f.Forum = u"FluxBB"_s;
    QTest::newRow("a forum's spaces at its ends are dropped")
        << marker << QStringList{u"Forum= FluxBB\t"_s, u"Versions=1.4"_s} << f << QString();

    // As the MyBestBB "lisez_moi" readmes write them.
    f = HeaderFields();
    f.Title = u"SubForum"_s;
    f.Version = u"1.0"_s;
    f.Versions = u"1.2.x"_s;
    f.Date = u"06/03/2006"_s;
    f.Author = u"Nicolas"_s;
    f.Description = u"Cette mod permet de cr\u00e9er des sous-forums."_s;
    f.Files = u"index.php include/cache.php"_s;
    f.AffectsDB = AffectsDbChoice::Yes;
    f.Language = HeaderLanguage::French;
    // French labels have a space before the colon and a wider column, and the answer is "oui". The
    // French disclaimer belongs to the block as well, so it must not be left over as a kept line.
    const QStringList french = {
        u"##"_s,
        u"##          Titre mod :  SubForum"_s,
        u"##"_s,
        u"##        Version mod :  1.0"_s,
        u"##         Pour PunBB :  1.2.x"_s,
        u"##               Date :  06/03/2006"_s,
        u"##             Auteur :  Nicolas"_s,
        u"##        Description :  Cette mod permet de cr\u00e9er des sous-forums."_s,
        u"##  Fichiers affect\u00e9s :  index.php"_s,
        u"##                       include/cache.php"_s,
        u"##"_s,
        u"##      Affecte la BD :  oui"_s,
        u"##"_s,
        u"##         DISCLAIMER :  Veuillez noter que ces mods ne sont pas"_s,
        u"##                       officiellement support\u00e9s par PunBB."_s,
        u"##"_s,
    };
    QTest::newRow("French labels")
        << Text(french + QStringList{marker}) << QStringList{} << f << QString();
    f.Forum = u"MyBestBB"_s;
    f.AffectsDB = AffectsDbChoice::Yes;
    f.AffectsDBDetails = u"Nouvelles tables :\r\n'messages'"_s;
    // The added lines give Affecte la BD a second time. The later one wins, so the expected
    // details come from it and not from the "oui" above.
    QTest::newRow("French: another forum, Affects DB details")
        << Text(french + QStringList{u"##      Affecte la BD :  Nouvelles tables :"_s,
                                     u"##                           'messages'"_s, marker})
        << QStringList{u"Forum=MyBestBB"_s} << f << QString();
    // In French the forum follows "Pour", a common word, so the label is recognised only with a
    // single word after it. A name of two words could not be read back.
    QTest::newRow("French: a forum of two words is refused")
        << Text(french + QStringList{marker}) << QStringList{u"Forum=Flux BB"_s} << f
        << u"one word"_s;
    // "Pour " and the space before the colon take 6 of the 22 characters, which leaves 16; this
    // name has 17.
    QTest::newRow("French: a forum longer than the label's room is refused")
        << Text(french + QStringList{marker}) << QStringList{u"Forum=ABCDEFGHIJKLMNOPQ"_s} << f
        << u"room for 16"_s;
}

void TestDocument::headerValuesReadBackWhole()
{
    QFETCH(QString, document);
    QFETCH(QStringList, edits);
    QFETCH(HeaderFields, expected);
    QFETCH(QString, refusal);

    const auto readBack = [](const QString &text) {
        HeaderFields read;
        ReadHeader(text, read);
        return read;
    };
    HeaderFields fields = readBack(document);
    for (const QString &edit : edits) {
        const QString name = edit.section(u'=', 0, 0);
        // The value is everything behind the first "=", so it may contain that character itself.
        const QString value = edit.section(u'=', 1);
        QString HeaderFields::*member = name == u"Notes"_s      ? &HeaderFields::Notes
                                        : name == u"Forum"_s    ? &HeaderFields::Forum
                                        : name == u"Versions"_s ? &HeaderFields::Versions
                                                                : nullptr;
        // A field name the chain above does not know gives a null member. The row then fails by
        // name and is not run without its edit.
        QVERIFY2(member, qPrintable(name));
        fields.*member = value;
    }
    const std::optional<QString> problem = HeaderValueProblem(fields);
    // Refused rows end here, because the promises about Generate below hold only for values that
    // HeaderValueProblem accepts.
    if (!refusal.isEmpty()) {
        QVERIFY(problem);
        QVERIFY2(problem->contains(refusal), qPrintable(*problem));
        return;
    }
    QVERIFY2(!problem, qPrintable(problem.value_or(QString())));

    const QString once = Generate(fields, ClearHeader(document));
    QCOMPARE(readBack(once), expected);
    // Generate again, with the dialog's values or with those read back.
    QCOMPARE(Generate(fields, ClearHeader(once)), once);
    // The dialog may still show the values as typed or have read them anew from the text. Both
    // have to reproduce the block exactly.
    QCOMPARE(Generate(readBack(once), ClearHeader(once)), once);
    QVERIFY(once.endsWith(u"##\r\n\r\n#---------[ 1. OPEN ]---"_s));
}

// Values made of the pieces that have broken the block before, in any order:
// whatever HeaderValueProblem accepts, the dialog's Generate done twice
// equals doing it once, and what it reads back is read back again after a
// second round.
void TestDocument::everyAcceptedValueGeneratesTwiceAsOnce()
{
    const QStringList pieces = {
        u"#---------"_s, u"##"_s,       u"#"_s,     u" "_s,   u"  "_s,        u"\t"_s,
        u":"_s,          u"\r\n"_s,     u"a.php"_s, u"x"_s,   u"Works on "_s, u"Pour "_s,
        u"Author:"_s,    u"Auteur :"_s, u"yes"_s,   u"non"_s, u"\u00e9"_s,    u"DISCLAIMER:"_s};
    // A fixed seed and unsigned arithmetic, which wraps around by definition, give the same 6000
    // rounds on every run and platform. Only the upper bits are used, as the low bits of such a
    // generator repeat after short periods.
    quint64 seed = 2024;
    const auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return quint32(seed >> 33);
    };
    const auto value = [&] {
        QString v;
        // Up to five pieces are strung together, and none at all gives an empty value, so labels,
        // signs and blanks meet in places no one would write by hand.
        for (quint32 i = 0, count = next() % 6; i < count; ++i)
            v += pieces[next() % pieces.size()];
        return v;
    };
    const auto readBack = [](const QString &text) {
        HeaderFields read;
        ReadHeader(text, read);
        return read;
    };
    // QTest's toString leaves its buffer to the caller.
    const auto describe = [](const HeaderFields &f) {
        const std::unique_ptr<char[]> described(ToString(f));
        return QString::fromUtf8(described.get());
    };
    const QString steps = u"#\r\n#---------[ 1. OPEN ]---\r\n#\r\n\r\nx.php"_s;
    int accepted = 0;
    for (int round = 0; round < 6000; ++round) {
        HeaderFields f;
        for (QString HeaderFields::*member :
             {&HeaderFields::Title, &HeaderFields::Version, &HeaderFields::Versions,
              &HeaderFields::Date, &HeaderFields::Author, &HeaderFields::Files,
              &HeaderFields::Description, &HeaderFields::Notes, &HeaderFields::Forum,
              &HeaderFields::AffectsDBDetails})
            f.*member = value();
        // The random name is one choice of seven. The others are common names, one with blanks
        // around it, and one of 17 letters that is too long in either language. The list has to be
        // built before f.Forum is overwritten, since it holds the old value.
        const QStringList forums = {QString(),     u"PunBB"_s,  u"FluxBB"_s,
                                    u" My BB\t"_s, u"\u00e9"_s, u"ABCDEFGHIJKLMNOPQ"_s,
                                    f.Forum};
        f.Forum = forums[next() % forums.size()];
        // The dialog's single-line boxes hold no line break.
        for (QString HeaderFields::*member :
             {&HeaderFields::Title, &HeaderFields::Version, &HeaderFields::Versions,
              &HeaderFields::Date, &HeaderFields::Author, &HeaderFields::Files})
            (f.*member).remove(u"\r\n"_s);
        // The numbers 0 to 2 stand for the three choices, not chosen among them.
        f.AffectsDB = AffectsDbChoice(next() % 3);
        f.Language = next() % 2 ? HeaderLanguage::French : HeaderLanguage::English;
        if (HeaderValueProblem(f))
            continue;
        ++accepted;
        // About half the rounds start from a text that already has another header, so the clearing
        // of old values is tested along with the writing of new ones.
        const QString start = next() % 2 ? steps : Generate(SampleFields(), steps);
        const QString once = Generate(f, ClearHeader(start));
        QVERIFY2(Generate(f, ClearHeader(once)) == once, qPrintable(describe(f)));
        // Whatever the values hold, the steps have to remain whole at the end of the text.
        QVERIFY2(once.endsWith(steps), qPrintable(describe(f)));
        // The one-line values come back without the blanks at their ends.
        const HeaderFields read = readBack(once);
        for (QString HeaderFields::*member :
             {&HeaderFields::Title, &HeaderFields::Version, &HeaderFields::Versions,
              &HeaderFields::Date, &HeaderFields::Author})
            QVERIFY2(read.*member == TrimBlanks(f.*member), qPrintable(describe(f)));
        // ForumToWrite gives the name as the block writes it, so an empty or blank-edged field is
        // compared with what really stands in the label.
        QVERIFY2(read.Forum == ForumToWrite(f), qPrintable(describe(f)));
        QCOMPARE(read.Language, f.Language);
        // The values read back are written and read once more and must not change again, the
        // multi-line ones included, which the loop above leaves out.
        QVERIFY2(readBack(Generate(read, ClearHeader(once))) == read, qPrintable(describe(f)));
    }
    // Rounds with refused values are skipped, so a check that refused nearly everything would pass
    // unnoticed. At least 1001 of the 6000 have to get through.
    QVERIFY2(accepted > 1000, qPrintable(QString::number(accepted)));
}

void TestDocument::docsExamplesAreWhatGenerateWrites_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    // The examples are taken from the documentation itself, so a change to what Generate writes
    // fails here until the page is brought up to date.
    QFile doc(QDir::cleanPath(QStringLiteral(QUILLMARK_TEST_DATA_DIR "/../../../docs/header.md")));
    QVERIFY2(doc.open(QIODevice::ReadOnly), qPrintable(doc.fileName()));
    const QString text = QString::fromUtf8(doc.readAll());
    // Each example: a heading, the header as the file has it, and as
    // Generate leaves it, each in a fenced block.
    for (const QString &heading :
         {u"## A FluxBB header before and after"_s, u"## A French header before and after"_s}) {
        const qsizetype at = text.indexOf(heading);
        QVERIFY2(at >= 0, qPrintable(heading));
        QStringList blocks;
        // Collects the two fenced blocks below the heading, first the header before and then the
        // one after. The search goes on behind the closing fence, so there has to be at least one
        // line between the blocks.
        for (qsizetype from = at; blocks.size() < 2;) {
            const qsizetype open = text.indexOf(u"\n```\n"_s, from);
            const qsizetype close = text.indexOf(u"\n```\n"_s, open + 5);
            // A missing fence ends the data function here. Without this check the loop would have
            // no end, as it waits for two blocks.
            QVERIFY(open >= 0 && close > open);
            // The fence with its two line breaks has 5 characters. The line break before the
            // closing fence is part of it, so an example has no final line end; inside it LF
            // becomes CR LF, as the document functions expect.
            blocks << text.mid(open + 5, close - open - 5).replace(u'\n', kCrLf);
            from = close + 5;
        }
        QTest::newRow(qPrintable(heading)) << blocks[0] << blocks[1];
    }
}

void TestDocument::docsExamplesAreWhatGenerateWrites()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    HeaderFields read;
    ReadHeader(before, read);
    QCOMPARE(Generate(read, ClearHeader(before)), after);
}

// ---- real readmes

void TestDocument::corpus_data()
{
    QTest::addColumn<QString>("path");

    const QDir dir(QStringLiteral(QUILLMARK_CORPUS_DIR));
    if (!dir.exists())
        QUILLMARK_REQUIRE_SHARED_DATA(QStringLiteral("corpus"));
    // One row per file, sorted by name, so that a failure names its readme and the order is the
    // same on every system.
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    if (names.isEmpty())
        QUILLMARK_REQUIRE_SHARED_DATA(QStringLiteral("corpus"));
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << dir.filePath(name);
}

void TestDocument::corpus()
{
    QFETCH(QString, path);

    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
    // Latin-1 accepts any byte, so readmes in other encodings still decode one character per byte.
    // The line ends have to be made CR LF before splitting, since SplitLines knows no other
    // separator.
    const QString input = WithCrLf(QString::fromLatin1(file.readAll()));

    const QStringList lines = SplitLines(input);
    QList<qsizetype> markers;
    const QList<qint32> steps = StepsOfMarkers(lines, markers);
    // Steps count up by one or stay the same, so the step of the last marker is the number of
    // steps.
    const qint32 stepCount = steps.isEmpty() ? 0 : steps.last();
    QCOMPARE(NextStepNumber(input), stepCount + 1);

    // Renumbering touches nothing but the number of each marker line, and a
    // second run changes nothing.
    const QString renumberedText = RenumberSteps(input);
    QCOMPARE(RenumberSteps(renumberedText), renumberedText);
    const QStringList renumbered = SplitLines(renumberedText);
    QCOMPARE(renumbered.size(), lines.size());
    // i runs over all lines and m over the marker positions, which are in ascending order. A line
    // that is no marker has to be exactly the old one.
    for (qsizetype i = 0, m = 0; i < lines.size(); ++i) {
        if (m < markers.size() && markers[m] == i)
            QCOMPARE(renumbered[i], ExpectedRenumbered(lines[i], steps[m++]));
        else
            QCOMPARE(renumbered[i], lines[i]);
    }

    // One entry per step, leading to its first marker line.
    const StepIndex index = BuildStepIndex(input);
    QCOMPARE(index.size(), stepCount);
    for (qsizetype m = 0, e = 0; m < markers.size(); ++m) {
        if (m > 0 && steps[m] == steps[m - 1])
            continue;
        QCOMPARE(index[e].number, qint32(e + 1));
        QCOMPARE(index[e].line, qint32(markers[m]));
        ++e;
    }

    // Clearing the header drops the lines the block owns, above the first
    // marker only, and the one empty line below the "##" lines the text opens
    // with.
    const QList<HeaderRole> roles = HeaderRoles(lines);
    const qsizetype headerEnd = markers.isEmpty() ? lines.size() : markers.first();
    qsizetype opening = 0;
    while (opening < headerEnd && lines[opening].startsWith(u"##"_s))
        ++opening;
    // The empty line goes only if one of the opening lines was the block's and if it is not the
    // last piece of the text, which would merely show that the text ends with CR LF.
    const bool dropsEmpty = roles.first(opening).contains(HeaderRole::Owned) &&
                            opening < headerEnd && opening < lines.size() - 1 &&
                            lines[opening].isEmpty();
    QStringList kept;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (roles[i] != HeaderRole::Owned && !(dropsEmpty && i == opening))
            kept << lines[i];
    }
    QCOMPARE(SplitLines(ClearHeader(input)), kept);

    // Create Headers, then Generate with the values read back: every header
    // line the block does not own stays, in its order, and so does every
    // other line; every value comes back; doing it again changes nothing.
    const auto readBack = [](const QString &text) {
        HeaderFields read;
        ReadHeader(text, read);
        return read;
    };
    const HeaderFields values = readBack(input);
    const QString once = Generate(values, ClearHeader(input));
    const QStringList onceLines = SplitLines(once);
    const QList<HeaderRole> onceRoles = HeaderRoles(onceLines);
    const auto linesWith = [](const QStringList &all, const QList<HeaderRole> &of,
                              HeaderRole role) {
        QStringList out;
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (of[i] == role)
                out << all[i];
        }
        return out;
    };
    // Comparing the kept lines of both texts in order shows that none was lost, doubled or moved
    // past another.
    QCOMPARE(linesWith(onceLines, onceRoles, HeaderRole::Kept),
             linesWith(lines, roles, HeaderRole::Kept));
    // The roles are worked out again for the cleared lines because their positions have changed.
    // Kept header lines are left out here, as Generate takes them up into its block.
    QStringList otherLines = linesWith(kept, HeaderRoles(kept), HeaderRole::NoHeader);
    if (!once.isEmpty())
        otherLines.prepend(QString()); // the empty line that ends the block
    QCOMPARE(linesWith(onceLines, onceRoles, HeaderRole::NoHeader), otherLines);
    HeaderFields written = values;
    if (written.AffectsDB == AffectsDbChoice::NotChosen)
        written.AffectsDB = AffectsDbChoice::No; // the block says no
    // The values come from a read-back and so are trimmed already; they have to come back exactly,
    // with the one exception made above.
    QCOMPARE(readBack(once), written);
    QCOMPARE(Generate(readBack(once), ClearHeader(once)), once);

    // A header generated over the cleared text reads back as written, however
    // the steps below mention keys.
    const HeaderFields fields = SampleFields();
    QCOMPARE(readBack(Generate(fields, ClearHeader(ClearHeader(input)))).Title, fields.Title);
    // The text below the header comes from the lines this test worked out itself and not from
    // ClearHeader, so the read-back is checked independently of it.
    QCOMPARE(readBack(Generate(fields, kept.join(kCrLf))), fields);
}

// Runs the tests without creating an application object. A test added here must not need an event
// loop or anything else that depends on one.
QTEST_APPLESS_MAIN(TestDocument)
#include "tst_document.moc"
