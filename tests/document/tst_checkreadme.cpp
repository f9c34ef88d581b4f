// The readme lint: one small readme per rule, a clean one, and real readmes.

#include "document/checkreadme.h"
#include "document/headerblock.h"
#include "document/headerreadback.h"
#include "document/stepindex.h"
#include "support/shareddata.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringDecoder>
#include <QTest>

using namespace quillmark;
using namespace Qt::StringLiterals;

namespace {

const QString kHyphens = QString(51, u'-');

// The number, type and line reference all come in through inside, so a case can malform any of
// them while the brackets and hyphens stay right.
QString Marker(const QString &inside)
{
    return u"#---------[ "_s + inside + u" ]"_s + kHyphens;
}

// A step as Insert writes it, with a body of one line (none when empty).
QStringList Step(const QString &inside, const QString &body = u"x"_s)
{
    // Four lines without a body, six with one. The default body keeps a case about another rule
    // from also raising step-empty-body.
    QStringList lines{u"#"_s, Marker(inside), u"#"_s, QString()};
    if (!body.isEmpty())
        lines << body << QString();
    return lines;
}

QStringList Header(const QString &files = u"header.php"_s)
{
    // Cases cut this list by index: mid(0, 5) ends after Author, mid(5) starts at the bare ##
    // line, and mid(0, 7) ends with Affected files. Adding or moving a line here shifts all of
    // them, and the line numbers checked in severitiesAndIds and headerLineLengthInCharacters too.
    return {u"##"_s,
            u"##        Mod title:  Demo "_s,
            u"##      Mod version:  1.0 "_s,
            u"##   Works on PunBB:  1.2.* "_s,
            u"##           Author:  Ann "_s,
            u"##"_s,
            u"##   Affected files:  "_s + files + u' ',
            u"##"_s,
            QString()};
}

// OPEN header.php, FIND, AFTER, ADD, SAVE/UPLOAD: nothing to report.
QStringList CleanSteps()
{
    return Step(u"1. OPEN"_s, u"header.php"_s) + Step(u"2. FIND (line:12)"_s, u"<title>"_s) +
           Step(u"3. AFTER, ADD"_s, u"<meta>"_s) + Step(u"4. SAVE/UPLOAD"_s, QString());
}

QString Text(const QStringList &lines)
{
    // No line end follows the last line. Line numbers in these tests count CRLF only, so a
    // finding's line is an index into the list joined here.
    return lines.join(u"\r\n"_s);
}

// Each finding as "rule: the line it points at".
QStringList Described(const QString &text, const Findings &findings)
{
    // value() yields an empty string for a line outside the text, so a wrong line number shows up
    // as a failed match in rules() instead of an index out of range.
    const QStringList lines = text.split(u"\r\n"_s);
    QStringList out;
    for (const Finding &f : findings)
        out << f.rule + u": "_s + lines.value(f.line);
    return out;
}

QString ReadCorpusFile(const QString &name)
{
    // A file that cannot be opened gives an empty text, which pinnedCorpusFiles turns into a
    // failure that names the file.
    QFile file(QDir(QStringLiteral(QUILLMARK_CORPUS_DIR)).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // Latin-1 has a character for every byte, so this second reading cannot fail.
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    // CRLF is first reduced to LF so that mixed line ends all come out as CRLF. Replacing LF alone
    // would turn an existing CRLF into CR CR LF. A lone CR is left as it is.
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u"\n"_s, u"\r\n"_s);
    return text;
}

} // namespace

// Tests CheckReadme on four kinds of input. Small readmes built by Header, Step and Text trigger
// single rules, and three pinned corpus files have their complete findings written down. Loops
// over the whole corpus check properties instead of exact results: valid lines, known rule ids,
// agreement with BuildStepIndex, and headers that survive ReadHeader, ClearHeader and Generate
// without new findings. Random texts, last, check that findings stay in range whatever the input.
class TestCheckReadme : public QObject
{
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
    void fileNamesAsWritten();
    void headerLineLengthInCharacters();
    void severitiesAndIds();
    void everyRuleIsDocumented();
    void pinnedCorpusFiles_data();
    void pinnedCorpusFiles();
    void corpusCounts();
    void generatedHeadersPassTheirOwnRules();
    void generatedHeadersAddNoFileOrLabelFinding();
    void arbitraryTextsStayInRange();
};

void TestCheckReadme::rules_data()
{
    QTest::addColumn<QString>("text");
    // Each: the rule id, ": ", and a piece of the line the finding points at.
    QTest::addColumn<QStringList>("expected");

    // These are the common start of most cases, so a case's own steps usually begin at 2 after
    // open, or at 3 after find.
    const QStringList header = Header();
    const QStringList open = Step(u"1. OPEN"_s, u"header.php"_s);
    const QStringList find = Step(u"2. FIND"_s, u"<title>"_s);

    QTest::newRow("clean readme") << Text(header + CleanSteps()) << QStringList{};

    // numbering
    QTest::newRow("numbering: gap") << Text(header + open + find + Step(u"4. AFTER, ADD"_s))
                                    << QStringList{u"step-number-sequence: 4. AFTER, ADD"_s};
    // The numbers run 1, 2, 2, 3. Only the second 2 is reported, because the next number is
    // expected from the one last written: 3 follows 2, although it is the fourth step.
    QTest::newRow("numbering: repeat, reported once")
        << Text(header + open + find + Step(u"2. AFTER, ADD"_s) + Step(u"3. REPLACE WITH"_s))
        << QStringList{u"step-number-sequence: 2. AFTER, ADD"_s};
    QTest::newRow("numbering: first step not 1")
        << Text(header + Step(u"2. OPEN"_s, u"header.php"_s))
        << QStringList{u"step-number-sequence: 2. OPEN"_s};
    // Two markers with the same number and no body between them are one step, even when # lines
    // and an empty line separate them. OPEN is therefore not reported as empty, the sequence stays
    // 1, 2, 3, and only the translated types are noted.
    QTest::newRow("numbering: translated pair is one step")
        << Text(header +
                QStringList{u"#"_s, Marker(u"1. OPEN"_s), Marker(u"1. OUVRIR"_s), u"#"_s,
                            u"header.php"_s, u"#"_s, Marker(u"2. FIND"_s), u"#"_s, QString(),
                            u"#"_s, Marker(u"2. TROUVER"_s), u"#"_s, u"<title>"_s} +
                Step(u"3. AFTER, ADD"_s))
        << QStringList{u"step-type-variant: OUVRIR"_s, u"step-type-variant: TROUVER"_s};
    // Here header.php stands between the two markers, so they are two steps. One marker raises
    // both findings, the sequence before the type.
    QTest::newRow("numbering: same number after a body is a repeat")
        << Text(header + open + Step(u"1. OUVRIR"_s, u"header.php"_s))
        << QStringList{u"step-number-sequence: 1. OUVRIR"_s, u"step-type-variant: OUVRIR"_s};
    // The step without a number still opens its file and does not advance the count: FIND may be
    // number 1, and it is not reported as coming before any OPEN.
    QTest::newRow("numbering: no number")
        << Text(header + Step(u"OPEN"_s, u"header.php"_s) + Step(u"1. FIND"_s))
        << QStringList{u"step-number-missing: [ OPEN ]"_s};
    // Only the missing number is reported for such a line, not an unknown type or an empty body,
    // and the OPEN after it may still be number 1.
    QTest::newRow("numbering: a line of hyphens counts as a marker")
        << Text(header + QStringList{u"#"_s + QString(70, u'-')} + open)
        << QStringList{u"step-number-missing: #---"_s};
    // 1bis is reported once and does not disturb the sequence: the 2 after it still counts as
    // following 1.
    QTest::newRow("numbering: not digits")
        << Text(header + open + Step(u"1bis. FIND"_s) + Step(u"2. AFTER, ADD"_s))
        << QStringList{u"step-number-not-digits: 1bis"_s};
    QTest::newRow("numbering: sub-step") << Text(header + open + Step(u"1.1 FIND"_s))
                                         << QStringList{u"step-number-not-digits: 1.1 FIND"_s};

    // marker form
    QTest::newRow("marker: no closing bracket")
        << Text(header + open + QStringList{u"#---------[ 2. FIND ----"_s, u"<title>"_s})
        << QStringList{u"marker-unclosed: [ 2. FIND -"_s};
    // The number and the type are still read in both forms, so neither an unknown type nor a break
    // in the sequence is reported as well.
    QTest::newRow("marker: no \". \" after the number")
        << Text(header + open + Step(u"2.FIND"_s) + Step(u"3 AFTER, ADD"_s))
        << QStringList{u"marker-number-separator: 2.FIND"_s,
                       u"marker-number-separator: 3 AFTER, ADD"_s};
    // Types are matched with their case, so Find is as unknown as LOOK FOR.
    QTest::newRow("marker: unknown and miscased types")
        << Text(header + open + Step(u"2. LOOK FOR"_s) + Step(u"3. Find"_s))
        << QStringList{u"step-type-unknown: LOOK FOR"_s, u"step-type-unknown: 3. Find"_s};
    QTest::newRow("marker: no type")
        << Text(header + open + Step(u"2."_s)) << QStringList{u"step-type-unknown: 2. ]"_s};
    // A variant does the work of the type it stands for: TROUVER finds its file opened by OUVRIR,
    // ADD AFTER has its FIND, and SAVE may have an empty body as SAVE/UPLOAD may.
    QTest::newRow("marker: variants are notes")
        << Text(header + Step(u"1. OUVRIR"_s, u"header.php"_s) + Step(u"2. TROUVER"_s) +
                Step(u"3. ADD AFTER"_s) + Step(u"4. SAVE"_s, QString()))
        << QStringList{u"step-type-variant: OUVRIR"_s, u"step-type-variant: TROUVER"_s,
                       u"step-type-variant: ADD AFTER"_s, u"step-type-variant: 4. SAVE"_s};
    // The accepted form needs both parentheses and the colon. Step 3 lacks the colon, step 4 the
    // closing parenthesis and step 5 both parentheses. Step 6 holds a remark that is no line
    // reference, so it passes.
    QTest::newRow("marker: line references, good and bad")
        << Text(header + open + Step(u"2. FIND (line: 12)"_s) + Step(u"3. FIND (line 12)"_s) +
                Step(u"4. FIND (line: 12"_s) + Step(u"5. FIND line 12"_s) +
                Step(u"6. FIND (same as above)"_s) + Step(u"7. AFTER, ADD"_s))
        << QStringList{u"line-reference-form: 3. FIND"_s, u"line-reference-form: 4. FIND"_s,
                       u"line-reference-form: 5. FIND"_s};

    // step order
    QTest::newRow("order: FIND before any OPEN, reported once")
        << Text(header + Step(u"1. FIND"_s) + Step(u"2. FIND"_s) +
                Step(u"3. OPEN"_s, u"header.php"_s) + Step(u"4. FIND"_s))
        << QStringList{u"step-before-open: 1. FIND"_s};
    // Each OPEN starts afresh, even for the same file: the FIND of step 2 does not serve steps 4
    // and 5. Unlike step-before-open, this rule reports each step concerned.
    QTest::newRow("order: ADD with no FIND in its file")
        << Text(header + open + find + Step(u"3. OPEN"_s, u"header.php"_s) +
                Step(u"4. BEFORE, ADD"_s) + Step(u"5. REPLACE WITH"_s))
        << QStringList{u"step-without-find: 4. BEFORE, ADD"_s,
                       u"step-without-find: 5. REPLACE WITH"_s};
    // The empty FIND is reported itself but still counts as a FIND, so the AFTER, ADD behind it is
    // not reported.
    QTest::newRow("order: empty body, SAVE/UPLOAD excepted")
        << Text(header + open + Step(u"2. FIND"_s, QString()) + Step(u"3. AFTER, ADD"_s) +
                Step(u"4. SAVE/UPLOAD"_s, QString()))
        << QStringList{u"step-empty-body: 2. FIND"_s};
    // An empty REPLACE WITH raises its own rule in place of step-empty-body, and the translated
    // type gets that note in addition to the one for being a variant.
    QTest::newRow("order: an empty REPLACE WITH removes the code, a note")
        << Text(header + open + find + Step(u"3. REPLACE WITH"_s, QString()) + Step(u"4. FIND"_s) +
                Step(u"5. REMPLACER PAR"_s, QString()) + Step(u"6. SAVE/UPLOAD"_s, QString()))
        << QStringList{u"replace-with-nothing: 3. REPLACE WITH"_s,
                       u"step-type-variant: 5. REMPLACER PAR"_s,
                       u"replace-with-nothing: 5. REMPLACER PAR"_s};
    QTest::newRow("order: OPEN of an unlisted file")
        << Text(header + open + Step(u"2. OPEN"_s, u"footer.php"_s))
        << QStringList{u"open-not-listed: 2. OPEN"_s};
    // Names are compared without regard to letter case, with a leading ./ dropped and a backslash
    // taken as a slash. The list may be separated by commas, as here, or by spaces, as in the next
    // case.
    QTest::newRow("order: listed files match by path and case")
        << Text(Header(u"Header.php, include/functions.php"_s) + open +
                Step(u"2. OPEN"_s, u"./include\\functions.php"_s))
        << QStringList{};
    // style/a.css counts as used because the UPLOAD step names it, so only footer.php is left. A
    // listed file without a step has no step to point at, and the finding goes to the Affected
    // files line.
    QTest::newRow("order: listed file never opened or uploaded")
        << Text(Header(u"header.php footer.php style/a.css"_s) + open +
                Step(u"2. UPLOAD"_s, u"style/a.css to /style"_s))
        << QStringList{u"listed-not-opened: Affected files"_s};

    // header
    QTest::newRow("header: none") << Text(CleanSteps()) << QStringList{u"header-missing: "_s};
    // A field that has no line at all is reported at the header's first line, while the blank
    // Author is reported where it stands. With no Affected files line, the OPEN of header.php is
    // not reported as unlisted.
    QTest::newRow("header: empty and missing fields")
        << Text(QStringList{u"##        Mod title:  Demo "_s, u"##           Author:   "_s,
                            u"##   Works on PunBB:  1.2 "_s, QString()} +
                CleanSteps())
        << QStringList{u"header-field-empty: ##        Mod title"_s,
                       u"header-field-empty: ##           Author"_s};
    // The text before the x's is 22 characters long, so 57 of them make 79, one over the limit of
    // 78, and 56 just fit. The credit line is longer than 78 and must raise nothing. Two tabs in
    // one line make one finding.
    QTest::newRow("header: long line and tab; credit line excepted")
        << Text(header.mid(0, 5) +
                QStringList{u"##      Description:  "_s + QString(57, u'x'),
                            u"##      Description:  "_s + QString(56, u'x'),
                            u"##\t\tSupport Multi Skins"_s,
                            u"##     Generated By:  Quillmark(by Vornholt) - "
                            u"https://quillmark.example.org/Quillmark.zip"_s} +
                header.mid(5) + CleanSteps())
        << QStringList{u"header-line-long: xxx"_s, u"header-tab: Support"_s};
    // Original Author does not stand in for Author, so Author counts as missing and is reported at
    // the header's first line, which here is plain text without a label.
    QTest::newRow("header: a label holding a field's name is another label")
        << Text(QStringList{u"## Demo mod by Ann"_s, header[1], header[2], header[3],
                            u"##  Original Author:  Bob "_s} +
                header.mid(5) + CleanSteps())
        << QStringList{u"header-field-empty: ## Demo mod by Ann"_s};
    // footer.php stands after a line of spaces but still belongs to Affected files. If the list
    // ended early, its OPEN would be reported as not listed.
    QTest::newRow("header: a file line of spaces does not end the list")
        << Text(
               Header(u"header.php"_s).mid(0, 7) +
               QStringList{u"##   "_s, u"##                    footer.php "_s, u"##"_s, QString()} +
               open + Step(u"2. OPEN"_s, u"footer.php"_s))
        << QStringList{};
}

// The files' messages name them as the readme writes them, not in the lower
// case they are compared in: the server's file names are case-sensitive.
void TestCheckReadme::fileNamesAsWritten()
{
    const QString text =
        Text(Header(u"header.php Lang/English/Topic.PHP"_s) + Step(u"1. OPEN"_s, u"header.php"_s) +
             Step(u"2. OPEN"_s, u"./Footer.PHP"_s));
    QStringList messages;
    for (const Finding &finding : CheckReadme(text))
        messages << finding.message;
    // The header's finding comes before the step's, in the order of their lines. Only the leading
    // ./ is gone from the opened name; its capitals stay.
    QCOMPARE(messages,
             (QStringList{u"\"Lang/English/Topic.PHP\" is listed in Affected files, but no step "
                          u"opens or uploads it"_s,
                          u"\"Footer.PHP\" is opened here, but the header's Affected files "
                          u"does not list it"_s}));
}

// A header line's length counts characters: an emoji is one, though two code units.
void TestCheckReadme::headerLineLengthInCharacters()
{
    // This character lies beyond U+FFFF, so QString stores it as a surrogate pair.
    const QString emoji = QString::fromUcs4(U"\U0001F600", 1);
    const QString prefix = u"##      Description:  "_s;         // 22 characters
    const QString fits = prefix + emoji + QString(55, u'x');    // 78 characters, 79 code units
    const QString tooLong = prefix + emoji + QString(56, u'x'); // 79 characters, 80 code units
    const QStringList header = Header();
    const QString text =
        Text(header.mid(0, 5) + QStringList{fits, tooLong} + header.mid(5) + CleanSteps());
    QList<Finding> found;
    for (const Finding &finding : CheckReadme(text))
        if (finding.rule == u"header-line-long")
            found << finding;
    // Only tooLong may be reported. A check that counted code units would report fits too, with
    // its 79.
    QCOMPARE(found.size(), 1);
    // Five header lines (0 to 4) and fits (5) come before it.
    QCOMPARE(found[0].line, 6);
    QCOMPARE(found[0].message, u"the header line is 79 characters long, more than 78"_s);
    QCOMPARE(found[0].column, 79); // the code unit of the 79th character, counted from 0
}

void TestCheckReadme::rules()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);

    const QStringList got = Described(text, CheckReadme(text));
    // The counts are compared first, so an extra or missing finding fails here and expected[i]
    // below stays within its list.
    QCOMPARE(got.size(), expected.size());
    for (qsizetype i = 0; i < got.size(); ++i) {
        // Only the first ": " separates the rule from the piece, so a piece may contain one
        // itself. An empty piece, as for header-missing, matches any line and checks the rule
        // alone.
        const QString rule = expected[i].section(u": "_s, 0, 0);
        const QString piece = expected[i].section(u": "_s, 1);
        QVERIFY2(got[i].startsWith(rule + u": "_s) && got[i].contains(piece),
                 qPrintable(u"got \""_s + got[i] + u"\", expected \""_s + expected[i] + u'"'));
    }
}

void TestCheckReadme::severitiesAndIds()
{
    // One readme that raises all three severities: variants are notes, the jump from 1 to 3 is an
    // error and the miscased Find is a warning. Step 4 follows 3, so the jump is reported once.
    const QString text = Text(Header() + Step(u"1. OUVRIR"_s, u"header.php"_s) +
                              Step(u"3. TROUVER"_s) + Step(u"4. Find"_s));
    const Findings findings = CheckReadme(text);
    QCOMPARE(findings.size(), 4);
    QCOMPARE(findings[0].severity, Severity::Note);
    QCOMPARE(findings[1].severity, Severity::Error); // 3 after 1
    QCOMPARE(findings[2].severity, Severity::Note);
    QCOMPARE(findings[3].severity, Severity::Warning);
    QCOMPARE(findings[1].line, 16);
    QCOMPARE(findings[1].message, u"step 3 follows step 1; 2 was expected"_s);

    QStringList ids;
    // Ids must be unique because corpusCounts keys its totals by them and everyRuleIsDocumented
    // looks up its headings by them.
    for (const LintRule &rule : LintRules()) {
        QVERIFY2(!ids.contains(rule.id.toString()), qPrintable(rule.id.toString()));
        ids << rule.id.toString();
    }
    QCOMPARE(SeverityName(Severity::Warning), u"warning");
}

// docs/lint.md names every rule, with a bad and a good example.
void TestCheckReadme::everyRuleIsDocumented()
{
    // The path climbs three levels from the test data folder, so moving either folder breaks this
    // test.
    QFile doc(QDir::cleanPath(QStringLiteral(QUILLMARK_TEST_DATA_DIR "/../../../docs/lint.md")));
    QVERIFY2(doc.open(QIODevice::ReadOnly), qPrintable(doc.fileName()));
    const QString text = QString::fromUtf8(doc.readAll());
    for (const LintRule &rule : LintRules()) {
        // The closing backquote keeps an id from matching the heading of a longer id that starts
        // with it.
        const QString heading = u"### `"_s + rule.id.toString() + u'`';
        const qsizetype at = text.indexOf(heading);
        QVERIFY2(at >= 0, qPrintable(heading));
        // The section runs to the next heading. For the last rule indexOf gives -1, the length
        // becomes negative, and mid then takes the rest of the text.
        const QString section = text.mid(at, text.indexOf(u"\n### "_s, at + 1) - at);
        QVERIFY2(section.contains(u"Bad:"_s) && section.contains(u"Good:"_s),
                 qPrintable(rule.id.toString()));
    }
}

// Three real readmes whose findings were read against the file one by one.
void TestCheckReadme::pinnedCorpusFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected"); // "LINE rule", line from 1

    QTest::newRow("sub-steps 6.1, 6.2, 7.1 and tab-aligned header")
        << u"neofutur+MyBestBB__integrated_plugins_EasySmilies_Smilies_Readme.txt"_s
        << QStringList{u"11 header-tab"_s,
                       u"12 header-tab"_s,
                       u"19 header-tab"_s,
                       u"63 step-type-variant"_s,
                       u"82 step-number-not-digits"_s,
                       u"82 step-type-variant"_s,
                       u"87 step-number-not-digits"_s,
                       u"87 step-type-variant"_s,
                       u"91 step-type-unknown"_s,
                       u"92 step-number-not-digits"_s,
                       u"92 step-type-unknown"_s};
    QTest::newRow("ADD steps that are prose, before any OPEN")
        << u"neofutur+MyBestBB__integrated_plugins_PBB_ChatBox_1.1ajax_readme.txt"_s
        << QStringList{
               u"11 header-tab"_s,        u"12 header-tab"_s,        u"52 step-before-open"_s,
               u"52 step-without-find"_s, u"52 step-type-variant"_s, u"58 step-without-find"_s,
               u"58 step-type-variant"_s, u"69 step-empty-body"_s,   u"69 step-type-variant"_s};
    QTest::newRow("6 after 7, files opened but not listed")
        << u"neofutur+MyBestBB__integrated_plugins_PunRewrite_Readme.txt"_s
        << QStringList{u"11 header-line-long"_s, u"14 header-line-long"_s,
                       u"17 header-line-long"_s, u"28 header-line-long"_s,
                       u"46 open-not-listed"_s,  u"84 step-number-sequence"_s,
                       u"258 open-not-listed"_s};
}

void TestCheckReadme::pinnedCorpusFiles()
{
    QFETCH(QString, name);
    QFETCH(QStringList, expected);
    QUILLMARK_REQUIRE_SHARED_DATA(QStringLiteral("corpus"));
    const QString text = ReadCorpusFile(name);
    // Without this check a missing file would show up only as a puzzling difference between the
    // two lists.
    QVERIFY2(!text.isEmpty(), qPrintable(name));
    QStringList got;
    for (const Finding &f : CheckReadme(text))
        got << QString::number(f.line + 1) + u' ' + f.rule;
    // The whole list is compared, so the order counts too, also among findings of the same line. A
    // change to a rule that moves or adds a finding must be checked against the readme before the
    // expected list is altered.
    QCOMPARE(got, expected);
}

// Prints how often each rule fires over the corpus; every finding names a
// listed rule and a line of its file, and the steps are the step list's.
void TestCheckReadme::corpusCounts()
{
    const QDir dir(QStringLiteral(QUILLMARK_CORPUS_DIR));
    const QStringList names = dir.entryList({u"*.txt"_s}, QDir::Files, QDir::Name);
    if (names.isEmpty())
        QUILLMARK_REQUIRE_SHARED_DATA(QStringLiteral("corpus"));
    QMap<QString, int> counts;
    QMap<QString, int> files;
    // Starting every rule at 0 keeps rules that never fire in the report, and lets counts.contains
    // below tell a listed rule from an unknown one.
    for (const LintRule &rule : LintRules())
        counts[rule.id.toString()] = files[rule.id.toString()] = 0;
    for (const QString &name : names) {
        const QString text = ReadCorpusFile(name);
        const qsizetype lines = text.count(u"\r\n"_s) + 1;
        // Holds each rule once per file: three header-tab findings in one readme add 3 to counts
        // but 1 to files.
        QSet<QString> seen;
        // The steps it reports are the step list's: findings land on the right entry.
        QList<qint32> stepLines;
        // CheckReadme also hands back the lines of the steps it saw, which must equal those of
        // BuildStepIndex in number and order.
        const Findings findings = CheckReadme(text, &stepLines);
        QList<qint32> listed;
        for (const StepIndexEntry &entry : BuildStepIndex(text))
            listed << entry.line;
        QCOMPARE(stepLines, listed);
        for (const Finding &f : findings) {
            QVERIFY2(counts.contains(f.rule), qPrintable(f.rule));
            QVERIFY(f.line >= 0 && f.line < lines);
            ++counts[f.rule];
            seen.insert(f.rule);
        }
        for (const QString &rule : seen)
            ++files[rule];
    }
    QString report =
        u"\nfindings per rule over %1 corpus files (findings / files):\n"_s.arg(names.size());
    // The map iterates in the order of the ids. The negative width pads the id on the right to 26
    // characters, so the numbers line up.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        report += u"  %1 %2 / %3\n"_s.arg(it.key(), -26).arg(it.value(), 4).arg(files[it.key()]);
    qInfo().noquote() << report;
}

// Create Headers then Generate on every corpus file: the header-line rules
// find nothing in the lines Generate writes of its own (those it writes for
// any values: the empty lines, the labels, the credit line, the disclaimer),
// only, if anywhere, in lines holding the author's values or kept lines.
void TestCheckReadme::generatedHeadersPassTheirOwnRules()
{
    const QDir dir(QStringLiteral(QUILLMARK_CORPUS_DIR));
    const QStringList names = dir.entryList({u"*.txt"_s}, QDir::Files, QDir::Name);
    if (names.isEmpty())
        QUILLMARK_REQUIRE_SHARED_DATA(QStringLiteral("corpus"));
    QSet<QString> forums;
    for (const QString &name : names) {
        const QString text = ReadCorpusFile(name);
        HeaderFields fields;
        ReadHeader(text, fields);
        forums.insert(fields.Forum);
        // Collects the lines that Generate writes without any author's values. Only the forum and
        // the database choice are set, as they select which fixed text appears. Both choices are
        // run so that the lines of either are known.
        QSet<QString> ownLines;
        for (const AffectsDbChoice db : {AffectsDbChoice::Yes, AffectsDbChoice::No}) {
            HeaderFields bare;
            bare.Forum = fields.Forum;
            bare.AffectsDB = db;
            for (const QString &line : Generate(bare, QString()).split(u"\r\n"_s))
                ownLines.insert(line);
        }
        // ClearHeader takes the old header out first, so the findings concern the new header and
        // whatever lines were kept.
        const QString generated = Generate(fields, ClearHeader(text));
        const QStringList lines = generated.split(u"\r\n"_s);
        for (const Finding &f : CheckReadme(generated)) {
            if (f.rule != u"header-line-long"_s && f.rule != u"header-tab"_s)
                continue;
            // Lines are recognised by their text, not their position. A label followed by an
            // author's value differs from the bare label line and may therefore be long or hold a
            // tab.
            QVERIFY2(!ownLines.contains(lines.value(f.line)),
                     qPrintable(name + u": "_s + f.rule + u": "_s + lines.value(f.line)));
        }
    }
    // The corpus names both forums, so both disclaimers were checked.
    QVERIFY(forums.contains(u"PunBB"_s) && forums.contains(u"FluxBB"_s));
}

// Create Headers then Generate on every corpus file finds no more of the
// header's fields missing, and no more files listed or unlisted, than the
// readme had: the read-back, Generate and the lint agree on the header.
void TestCheckReadme::generatedHeadersAddNoFileOrLabelFinding()
{
    const QDir dir(QStringLiteral(QUILLMARK_CORPUS_DIR));
    const QStringList names = dir.entryList({u"*.txt"_s}, QDir::Files, QDir::Name);
    if (names.isEmpty())
        QSKIP("corpus folder not found or empty");
    const QStringList rules = {u"header-missing"_s, u"header-field-empty"_s, u"open-not-listed"_s,
                               u"listed-not-opened"_s};
    // Reduces a finding to its rule and the first quoted name in its message, such as
    // "open-not-listed: Footer.PHP". Line numbers are left out because the rewritten header moves
    // the lines below it.
    const auto headerFindings = [&rules](const QString &text) {
        QStringList found;
        for (const Finding &f : CheckReadme(text)) {
            // The field or file it names: a field without its line is
            // written empty, the same fault in other words.
            if (rules.contains(f.rule))
                found << f.rule + u": "_s + f.message.section(u'"', 1, 1);
        }
        return found;
    };
    for (const QString &name : names) {
        const QString text = ReadCorpusFile(name);
        HeaderFields fields;
        ReadHeader(text, fields);
        QStringList before = headerFindings(text);
        // Each finding after the rewrite uses up one equal finding from before, so a second copy
        // needs a second match. Findings that disappear are allowed, and their order does not
        // matter.
        for (const QString &finding : headerFindings(Generate(fields, ClearHeader(text))))
            QVERIFY2(before.removeOne(finding), qPrintable(name + u": "_s + finding));
    }
}

// Texts made of the pieces markers and headers are built from, in any order:
// every finding points at a line of its text and names a listed rule.
void TestCheckReadme::arbitraryTextsStayInRange()
{
    // The CRLF piece is listed twice to make line ends more frequent. The lone CR must not be
    // taken for a line end, since only CRLF is counted below.
    const QStringList pieces = {u"#---------"_s,
                                u"["_s,
                                u"]"_s,
                                u"."_s,
                                u". "_s,
                                u" "_s,
                                u"\t"_s,
                                u"7"_s,
                                u"29"_s,
                                u"(line:"_s,
                                u"(line"_s,
                                u")"_s,
                                u"##"_s,
                                u"#"_s,
                                u"\r\n"_s,
                                u"\r\n"_s,
                                u"\r"_s,
                                u"OPEN"_s,
                                u"FIND"_s,
                                u"TROUVER"_s,
                                u"AFTER, ADD"_s,
                                u"x.php"_s,
                                u"Affected files:"_s,
                                u"Mod title:"_s,
                                u":"_s,
                                u"line 3"_s,
                                u"\u00e9"_s};
    QStringList ids;
    for (const LintRule &rule : LintRules())
        ids << rule.id.toString();
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    quint64 seed = 12345;
    const auto next = [&seed] {
        // The product wraps modulo 2^64, which is well defined for unsigned values. The shift
        // keeps the upper 31 bits, because the low bits of such a generator repeat after short
        // periods.
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return quint32(seed >> 33);
    };
    for (int round = 0; round < 3000; ++round) {
        QString text;
        // From 0 to 59 pieces, so empty texts are tried as well.
        const int count = int(next() % 60);
        for (int i = 0; i < count; ++i)
            text += pieces[next() % pieces.size()];
        const qsizetype lines = text.isEmpty() ? 1 : text.count(u"\r\n"_s) + 1;
        QList<qint32> steps;
        for (const Finding &f : CheckReadme(text, &steps)) {
            QVERIFY2(f.line >= 0 && f.line < lines, qPrintable(text));
            QVERIFY2(ids.contains(f.rule), qPrintable(f.rule));
            QVERIFY(!f.message.isEmpty());
        }
        // Checks only the number of steps; corpusCounts compares their lines.
        QCOMPARE(steps.size(), BuildStepIndex(text).size());
    }
}

// This main creates no QCoreApplication, so nothing tested here may depend on one.
QTEST_APPLESS_MAIN(TestCheckReadme)
#include "tst_checkreadme.moc"
