// Every reader of steps agrees on what the steps of a readme are: how many
// (the step list and `steps`, the lint, Re-Number, Insert's next number and
// the source check), and what each does (the model's role, the lint's order
// rules and type findings, the player's outcome). The draft's steps read back
// as the roles it wrote.

#include "document/checkreadme.h"
#include "document/composition.h"
#include "document/readmesteps.h"
#include "document/renumber.h"
#include "document/stepindex.h"
#include "document/stepmarker.h"
#include "document/stepreader.h"
#include "draft/steptext.h"
#include "sourcecheck/player.h"

#include <QTest>

using namespace quillmark;
using namespace Qt::StringLiterals;

namespace {

enum class Layout {
    Single,        // one marker, as Insert writes it
    InsertedPair,  // two markers, each as Insert writes it ("#" above and below)
    AdjacentPair,  // two markers on consecutive lines, as hand-written readmes have them
    BlankLinePair, // two markers with an empty line between
};

struct Marker
{
    QString type;
    QString translation; // the second title of a pair
};

// The text of one step: its marker(s) laid out as the layout says, then the body.
QString StepText(const QString &text, qint32 number, const Marker &marker, Layout layout,
                 const QString &body)
{
    QString out = AppendStepMarker(text, number, marker.type, {}).text;
    switch (layout) {
    case Layout::Single:
        break;
    case Layout::InsertedPair:
        out = AppendStepMarker(out, number, marker.translation, {}).text;
        break;
    case Layout::AdjacentPair:
        out += FormatStepMarker(number, marker.translation, {});
        out += kLineBreak;
        break;
    case Layout::BlankLinePair:
        out += kLineBreak;
        out += FormatStepMarker(number, marker.translation, {});
        out += kLineBreak;
        break;
    }
    return AppendStepBody(out, body);
}

QString Step(const QString &text, qint32 number, const QString &type, const QString &body)
{
    return StepText(text, number, {type, {}}, Layout::Single, body);
}

// A French title of the same role, for the second marker of a pair.
QString Translation(StepRole role)
{
    switch (role) {
    case StepRole::Upload:
        return u"TELECHARGER LES FICHIERS"_s;
    case StepRole::Open:
        return u"OUVRIR"_s;
    case StepRole::Run:
        return u"LANCER"_s;
    case StepRole::DeleteFile:
    case StepRole::DeleteCode:
        return u"SUPPRIMER"_s;
    case StepRole::Find:
        return u"TROUVER"_s;
    case StepRole::FindInLine:
        return u"DANS LA LIGNE, TROUVER"_s;
    case StepRole::Replace:
        return u"REMPLACER PAR"_s;
    case StepRole::AddAfter:
        return u"APRES, AJOUTER"_s;
    case StepRole::AddBefore:
        return u"AVANT, AJOUTER"_s;
    case StepRole::AddAtEnd:
        return u"AJOUTER EN BAS"_s;
    case StepRole::Save:
        return u"ENREGISTRER"_s;
    case StepRole::Note:
        return u"NOTES"_s;
    default:
        return u"ÜBERSETZT"_s; // a language the vocabulary has no words for
    }
}

QStringList RulesOnLine(const Findings &findings, qint32 line)
{
    QStringList rules;
    for (const Finding &finding : findings) {
        if (finding.line == line)
            rules.append(finding.rule);
    }
    return rules;
}

} // namespace

Q_DECLARE_METATYPE(Layout)
Q_DECLARE_METATYPE(StepRole)
Q_DECLARE_METATYPE(StepTypeKind)

class TestStepModel : public QObject
{
    Q_OBJECT

private slots:
    void consumersAgree_data();
    void consumersAgree();
    void deleteIsCodeInsideAnOpenedFile_data();
    void deleteIsCodeInsideAnOpenedFile();
    void draftedStepsReadBackAsWritten();
};

void TestStepModel::consumersAgree_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<QString>("type");
    QTest::addColumn<StepRole>("role");
    QTest::addColumn<StepTypeKind>("kind");

    struct Row
    {
        const char16_t *type;
        StepRole role;
        StepTypeKind kind;
    };
    using enum StepRole;
    using K = StepTypeKind;
    const Row rows[] = {
        {u"UPLOAD", Upload, K::Standard},
        {u"ENVOYER SUR LE SERVEUR", Upload, K::Variant},
        {u"OPEN", Open, K::Standard},
        {u"OUVRIR", Open, K::Variant},
        {u"RUN", Run, K::Standard},
        {u"EXÉCUTER", Run, K::Variant},
        {u"DELETE", DeleteFile, K::Standard},
        {u"SUPPRIMER", DeleteFile, K::Variant},
        {u"REMOVE", DeleteCode, K::Variant},
        {u"FIND AND DELETE", DeleteCode, K::Variant},
        {u"TROUVER ET SUPPRIMER", DeleteCode, K::Variant},
        {u"SUPPRIMER APRES", DeleteCode, K::Variant},
        {u"FIND", Find, K::Standard},
        {u"TROUVER", Find, K::Variant},
        {u"CHANGE", Find, K::Variant},
        {u"CHANGE:", Find, K::Variant}, // the final ":" is no part of the type
        {u"Find", Find, K::Miswritten},
        {u"FIND)", Find, K::Miswritten},
        {u"IN THIS LINE FIND", FindInLine, K::Variant},
        {u"DANS LA LIGNE, TROUVER", FindInLine, K::Variant},
        {u"REPLACE WITH", Replace, K::Standard},
        {u"REMPLACER PAR", Replace, K::Variant},
        {u"TO", Replace, K::Variant},
        {u"REPLACE BY", Replace, K::Variant},
        {u"AFTER, ADD", AddAfter, K::Standard},
        {u"ADD", AddAfter, K::Variant},
        {u"ADD AFTER", AddAfter, K::Variant},
        {u"APRÈS, AJOUTER", AddAfter, K::Variant},
        {u"after,add", AddAfter, K::Miswritten},
        {u"BEFORE, ADD", AddBefore, K::Standard},
        {u"AVANT, AJOUTER", AddBefore, K::Variant},
        {u"AT THE END OF FILE ADD", AddAtEnd, K::Variant},
        {u"AJOUTER EN BAS", AddAtEnd, K::Variant},
        {u"ADD NEW ELEMENTS OF ARRAY", AddToArray, K::Variant},
        {u"SAVE/UPLOAD", Save, K::Standard},
        {u"SAVE", Save, K::Variant},
        {u"SAVE / UPLOAD", Save, K::Variant},
        {u"NOTES", Note, K::Variant},
        {u"OPEN YOUR FTP CLIENT", Other, K::Unknown},
        {u"ADD NEW LINES SOMEWHERE", Other, K::Unknown},
    };
    const std::pair<Layout, const char *> layouts[] = {
        {Layout::Single, "single"},
        {Layout::InsertedPair, "pair as Insert writes it"},
        {Layout::AdjacentPair, "adjacent pair"},
        {Layout::BlankLinePair, "pair with a blank line between"},
    };
    for (const auto &[layout, layoutName] : layouts) {
        for (const Row &row : rows) {
            const QString type = QString::fromUtf16(row.type);
            QTest::addRow("%s, %s", layoutName, qPrintable(type))
                << layout << type << row.role << row.kind;
        }
    }
}

// Each type in each layout, in a readme of four steps: the step under test
// stands where its role belongs, inside an opened file after a FIND for the
// roles that edit code, else before the OPEN.
void TestStepModel::consumersAgree()
{
    QFETCH(Layout, layout);
    QFETCH(QString, type);
    QFETCH(StepRole, role);
    QFETCH(StepTypeKind, kind);

    const bool code = NeedsOpenFile(role);
    const QString body = role == StepRole::Open                                   ? u"a.php"_s
                         : role == StepRole::FindInLine                           ? u"x"_s
                         : role == StepRole::DeleteCode || role == StepRole::Find ? u"y"_s
                         : code                                                   ? u"w"_s
                                : u"install_mod.php"_s;
    const Marker marker{type, Translation(role)};
    QString text = u"##\r\n##        Mod title:  M\r\n##\r\n"_s;
    qint32 tested = 0; // the step under test's position
    if (code) {
        text = Step(text, 1, u"OPEN"_s, u"a.php"_s);
        text = Step(text, 2, u"FIND"_s, u"x"_s);
        text = StepText(text, 3, marker, layout, body);
        text = Step(text, 4, u"SAVE/UPLOAD"_s, u"a.php"_s);
        tested = 3;
    } else {
        text = StepText(text, 1, marker, layout, body);
        text = Step(text, 2, u"OPEN"_s, u"a.php"_s);
        text = Step(text, 3, u"FIND"_s, u"x"_s);
        text = Step(text, 4, u"SAVE/UPLOAD"_s, u"a.php"_s);
        tested = 1;
    }

    // How many steps: four, for every reader.
    const QList<ReadmeStep> steps = ParseReadmeSteps(text);
    const StepIndex index = BuildStepIndex(text);
    QList<qint32> lintSteps;
    const Findings findings = CheckReadme(text, &lintSteps);
    const PlayResult played = PlayReadme(text, {{u"a.php"_s, u"x\ny\nz\n"_s}});
    QCOMPARE(steps.size(), 4);
    QCOMPARE(index.size(), 4);
    QCOMPARE(lintSteps.size(), 4);
    QCOMPARE(NextStepNumber(text), 5);
    QCOMPARE(played.steps.size(), 4);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        QCOMPARE(index.at(i).line, steps.at(i).markerLine);
        QCOMPARE(lintSteps.at(i), steps.at(i).markerLine);
        QCOMPARE(played.steps.at(i).markerLine, steps.at(i).markerLine);
    }
    // Re-Number gives both lines of a pair their step's number.
    for (const ReadmeStep &step : ParseReadmeSteps(RenumberSteps(text))) {
        for (const qint32 line : step.markerLines) {
            QCOMPARE(TrimSpaces(StepNumberText(SplitLines(RenumberSteps(text)).at(line))),
                     QString::number(step.number));
        }
    }

    // What the step does.
    const ReadmeStep &step = steps.at(tested - 1);
    QCOMPARE(step.role, role);
    QCOMPARE(step.typeInfo.kind, kind);
    QCOMPARE(step.body, QStringList{body});

    // The lint names the type as the vocabulary does, and its order rules see
    // the step where its role puts it.
    QStringList expected;
    if (kind == StepTypeKind::Variant)
        expected = {u"step-type-variant"_s};
    else if (kind != StepTypeKind::Standard)
        expected = {u"step-type-unknown"_s};
    QCOMPARE(RulesOnLine(findings, step.markerLine), expected);
    for (const Finding &finding : findings) {
        QVERIFY2(finding.rule != u"step-before-open" && finding.rule != u"step-without-find",
                 qPrintable(finding.message));
    }

    // The player plays the step by its role: what changes no file is not
    // applicable, what edits the opened file applies.
    const StepResult &result = played.steps.at(tested - 1);
    QCOMPARE(result.role, role);
    const bool edits = !code || LocatesCode(role) || played.editedFiles.contains(u"a.php"_s);
    if (role == StepRole::AddToArray)
        QEXPECT_FAIL("", "the player does not place ADD NEW ELEMENTS OF ARRAY yet", Continue);
    QVERIFY2(!IsFinding(result) && edits, qPrintable(result.message));
}

void TestStepModel::deleteIsCodeInsideAnOpenedFile_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("body");
    QTest::addColumn<StepRole>("role");

    QTest::newRow("no file opened") << u""_s << u"install_mod.php"_s << StepRole::DeleteFile;
    QTest::newRow("after an OPEN, code")
        << u"OPEN"_s << u"\t\t$db->query('UPDATE x');"_s << StepRole::DeleteCode;
    QTest::newRow("after an OPEN, a comment line")
        << u"OPEN"_s << u"// New PMS"_s << StepRole::DeleteCode;
    QTest::newRow("after an OPEN, file names")
        << u"OPEN"_s << u"install_mod.php\nlang/[language]/x.php (if any)"_s
        << StepRole::DeleteFile;
    QTest::newRow("after the file was saved") << u"SAVE"_s << u"$a = 1;"_s << StepRole::DeleteFile;
}

// DELETE removes code between an OPEN and the end of that file's steps, and
// files elsewhere (pms_new's update 172 to 180 has both).
void TestStepModel::deleteIsCodeInsideAnOpenedFile()
{
    QFETCH(QString, before);
    QFETCH(QString, body);
    QFETCH(StepRole, role);

    QString text;
    qint32 number = 1;
    if (!before.isEmpty()) {
        text = Step(text, number++, u"OPEN"_s, u"a.php"_s);
        if (before == u"SAVE")
            text = Step(text, number++, u"SAVE"_s, u"a.php"_s);
    }
    text = Step(text, number, u"DELETE"_s, QString(body).replace(u"\n"_s, kLineBreak.toString()));
    QCOMPARE(ParseReadmeSteps(text).last().role, role);
    const PlayResult played = PlayReadme(
        text, {{u"a.php"_s, u"<?php\n\t\t$db->query('UPDATE x');\n// New PMS\n$a = 1;\n"_s}});
    QCOMPARE(played.steps.last().role, role);
    QCOMPARE(played.editedFiles.isEmpty(), role == StepRole::DeleteFile);
}

// Each role the draft writes reads back as that role, in the context the
// draft writes it in.
void TestStepModel::draftedStepsReadBackAsWritten()
{
    const QList<DraftStep> drafted = {
        {StepRole::Upload, {u"new.php"_s}, 0}, {StepRole::DeleteFile, {u"old.php"_s}, 0},
        {StepRole::Open, {u"a.php"_s}, 0},     {StepRole::Find, {u"x"_s}, 1},
        {StepRole::Replace, {u"x2"_s}, 0},     {StepRole::Find, {u"y"_s}, 2},
        {StepRole::AddAfter, {u"y2"_s}, 0},    {StepRole::Find, {u"z"_s}, 4},
        {StepRole::AddBefore, {u"z0"_s}, 0},   {StepRole::AddAtEnd, {u"end"_s}, 0},
        {StepRole::Save, {u"a.php"_s}, 0},
    };
    const QList<ReadmeStep> read = ParseReadmeSteps(AppendDraftSteps(QString(), drafted));
    QCOMPARE(read.size(), drafted.size());
    for (qsizetype i = 0; i < read.size(); ++i) {
        QCOMPARE(read.at(i).role, drafted.at(i).action);
        QCOMPARE(read.at(i).body, drafted.at(i).body);
    }
}

QTEST_APPLESS_MAIN(TestStepModel)
#include "tst_stepmodel.moc"
