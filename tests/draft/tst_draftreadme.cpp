/*
 * Checks the steps and header that are drafted from the difference between two source trees, a
 * stock one and a modded one, each mapping a path to that file's content. The tests copy the stock
 * tree, change a few entries, run DraftProvedSteps and AppendDraftToReadme, and then read the
 * resulting text back through the step parser, the header reader, the lint or the player. Small
 * inline trees serve all but the last test, which plays real readmes over forum trees from disk
 * and drafts them again from the result.
 */
#include "document/checkreadme.h"
#include "document/headerreadback.h"
#include "document/readmesteps.h"
#include "draft/draftreadme.h"
#include "files/readmefile.h"
#include "sourcecheck/sourcefindings.h"
#include "support/shareddata.h"

#include <QTest>

using namespace quillmark;

namespace {

// Flattens each step to "title: body" with the body lines joined by commas, so that one list
// comparison covers titles, bodies and order at once. A step without a body keeps the bare ending,
// as in "SAVE/UPLOAD: ".
QStringList StepTitles(const QString &text)
{
    QStringList titles;
    for (const ReadmeStep &step : ParseReadmeSteps(text))
        titles.append(step.title + QStringLiteral(": ") + step.body.join(u','));
    return titles;
}

// Stands unchanged in both trees, so it yields no step of its own. Its FORUM_VERSION is what the
// header's Versions field is expected to show.
const QString kCommon = QStringLiteral("<?php\n// FluxBB\ndefine('FORUM_VERSION', '1.5.11');\n");

} // namespace

class TestDraftReadme : public QObject
{
    Q_OBJECT

private slots:
    void installerIsRunAndDeletedAfterTheUpload();
    // Qt Test runs a slot ending in _data first and then calls the slot of the same name once for
    // each row, so the two names must stay in step.
    void affectsDbFromTheChanges_data();
    void affectsDbFromTheChanges();
    void headerFromTheOptionsOrLeftForTheLint();
    void secondLanguageIsKept();
    void corpusDraftsPassCheck();
};

// As published readmes have them: UPLOAD, RUN install_mod.php, DELETE
// install_mod.php, then the edits; the files the mod removes are deleted
// before the UPLOAD, in case one of them is a folder's new name.
void TestDraftReadme::installerIsRunAndDeletedAfterTheUpload()
{
    const SourceTree stock{
        {"include/common.php", kCommon}, {"index.php", "a();\n"}, {"old.php", "<?php\n"}};
    // The copy keeps every path equal until it is touched below, so each drafted step traces back
    // to one of the next four statements.
    SourceTree modded = stock;
    modded.remove("old.php");
    modded["index.php"] = "a();\nb();\n";
    modded["install_mod.php"] = "<?php\n";
    modded["plugins/AP_X.php"] = "<?php\n";
    const QString text =
        AppendDraftToReadme(QString(), DraftProvedSteps(stock, modded), stock, modded);
    QCOMPARE(StepTitles(text),
             (QStringList{"DELETE: old.php", "UPLOAD: install_mod.php,plugins/AP_X.php",
                          "RUN: install_mod.php", "DELETE: install_mod.php", "OPEN: index.php",
                          "FIND (line:1): a();", "AFTER, ADD: b();", "SAVE/UPLOAD: "}));
    HeaderFields fields;
    ReadHeader(text, fields);
    QCOMPARE(fields.Files, "index.php"); // the OPENs, not the uploads
    // Neither the edit nor the new files hold a database call, so this Yes can't rest on what
    // their code says.
    QCOMPARE(fields.AffectsDB, AffectsDbChoice::Yes);
    // Without an installer, none.
    modded.remove("install_mod.php");
    // The search covers the whole text, header included, so no fixture name or content may contain
    // a capital RUN. The plugin is still uploaded here, which shows that an upload alone brings no
    // RUN step.
    QVERIFY(!AppendDraftToReadme(QString(), DraftProvedSteps(stock, modded), stock, modded)
                 .contains(u"RUN"));
}

void TestDraftReadme::affectsDbFromTheChanges_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("affects");
    QTest::newRow("a new table in an edit") << "index.php"
                                            << "a();\n$db->create_table('polls', $schema);\n"
                                            << true;
    QTest::newRow("a new column in a new file") << "plugins/AP_X.php"
                                                << "<?php\n$db->add_field('users', 'x', 'INT');\n"
                                                << true;
    QTest::newRow("SQL that alters a table") << "index.php"
                                             << "a();\nq('ALTER TABLE t');\n"
                                             << true;
    // The code in this row is a plain call, so the path has to decide the answer.
    QTest::newRow("the database layer") << "include/dblayer/mysql.php"
                                        << "<?php\nx();\n"
                                        << true;
    // A query call by itself must not count: this row differs from the ones above in that it
    // changes no table.
    QTest::newRow("a query that only reads") << "index.php"
                                             << "a();\n$db->query('SELECT id FROM users');\n"
                                             << false;
}

void TestDraftReadme::affectsDbFromTheChanges()
{
    QFETCH(QString, path);
    QFETCH(QString, code);
    QFETCH(bool, affects);
    const SourceTree stock{{"include/common.php", kCommon}, {"index.php", "a();\n"}};
    SourceTree modded = stock;
    // Overwrites index.php, which makes the change an edit, or adds a path the stock tree lacks,
    // which makes it a new file. The index.php rows keep the stock line a(); so that their change
    // is a pure addition below it.
    modded[path] = code;
    HeaderFields fields;
    ReadHeader(AppendDraftToReadme(QString(), DraftProvedSteps(stock, modded), stock, modded),
               fields);
    QCOMPARE(fields.AffectsDB, affects ? AffectsDbChoice::Yes : AffectsDbChoice::No);
}

// Title, version and author as given; without them the fields stay empty and
// the lint names each, as a warning: the draft has no error.
void TestDraftReadme::headerFromTheOptionsOrLeftForTheLint()
{
    const SourceTree stock{{"include/common.php", kCommon}, {"index.php", "a();\n"}};
    SourceTree modded = stock;
    modded["index.php"] = "a();\nb();\n";
    // Both drafts below are made from these same steps, so the options are the only difference
    // between them.
    const ProvedDraft proved = DraftProvedSteps(stock, modded);
    DraftReadmeOptions options;
    options.title = "Demo";
    options.version = "1.0";
    options.author = "Ann";
    HeaderFields fields;
    ReadHeader(AppendDraftToReadme(QString(), proved, stock, modded, options), fields);
    // No option sets Versions: 1.5.11 is read from the define in include/common.php.
    QCOMPARE(QStringList({fields.Title, fields.Version, fields.Author, fields.Versions}),
             QStringList({"Demo", "1.0", "Ann", "1.5.11"}));

    QStringList named;
    for (const Finding &finding :
         CheckReadme(AppendDraftToReadme(QString(), proved, stock, modded))) {
        QVERIFY2(finding.severity != Severity::Error, qPrintable(finding.message));
        if (finding.rule == u"header-field-empty")
            named.append(finding.message);
    }
    // Exactly three also proves that Versions is not among the empty fields.
    QCOMPARE(named.size(), 3);
}

// A readme titled in English and French gets its new steps in both: its own
// translation where it has one, the usual French type otherwise. Each pair
// is one step for the lint and the player.
void TestDraftReadme::secondLanguageIsKept()
{
    const SourceTree stock{{"include/common.php", kCommon}, {"index.php", "a();\n"}};
    SourceTree modded = stock;
    modded["index.php"] = "a();\nb();\n";
    const QString readme = QStringLiteral(
        "##\r\n##        Mod title:  Demo\r\n##\r\n\r\n#\r\n#---------[ 1. OPEN ]-------\r\n"
        "#---------[ 1. OUVRIR LE FICHIER ]-------\r\n#\r\n\r\ninclude/common.php\r\n\r\n"
        "#\r\n#---------[ 2. SAVE/UPLOAD ]-------\r\n"
        "#---------[ 2. ENREGISTRER ]-------\r\n#\r\n");
    const QString text =
        AppendDraftToReadme(readme, DraftProvedSteps(stock, modded), stock, modded);
    const QStringList lines = SplitLines(text);
    // Takes the text between the brackets of a step's first and last marker lines. If a step had
    // one marker, both would be the same line and its title would appear twice, so the comparison
    // also proves the pairing. Steps 1 and 2 belong to the readme itself and are passed over.
    QStringList titles;
    for (const ReadmeStep &step : ParseReadmeSteps(text))
        if (step.number > 2)
            titles.append(
                QStringList(
                    {lines.at(step.markerLines.first()).section(u'[', 1).section(u']', 0, 0),
                     lines.at(step.markerLines.last()).section(u'[', 1).section(u']', 0, 0)})
                    .join(u'|'));
    QCOMPARE(
        titles,
        (QStringList{" 3. OPEN | 3. OUVRIR ", " 4. FIND (line:1) | 4. TROUVER (line:1) ",
                     " 5. AFTER, ADD | 5. APRES, AJOUTER ", " 6. SAVE/UPLOAD | 6. ENREGISTRER "}));
    for (const Finding &finding : CheckReadme(text))
        QVERIFY2(finding.severity != Severity::Error, qPrintable(finding.message));
    // Each pair has to be played once: if the two markers counted as two steps, the result could
    // not be trusted to hold b(); a single time.
    QCOMPARE(PlayReadme(text, stock).files.value("index.php"), "a();\nb();\n");
    // A readme in one language stays in one.
    QVERIFY(!AppendDraftToReadme(QString(), DraftProvedSteps(stock, modded), stock, modded)
                 .contains(u"TROUVER"));
}

// Every corpus readme whose steps edit its forum tree, drafted back from the
// tree they make: the draft, header and all, has no error for `check
// --source` (the lint's and the play's findings against the stock tree).
void TestDraftReadme::corpusDraftsPassCheck()
{
    QUILLMARK_REQUIRE_SHARED_DATA("corpus");
    QUILLMARK_REQUIRE_SHARED_DATA("forum-src");
    // Keeps each forum tree after its first reading, since many readmes can share one.
    QMap<QString, SourceTree> trees;
    int drafts = 0;
    for (const QString &path : test::CorpusReadmes()) {
        const OpenResult opened = OpenReadme(path);
        QVERIFY(opened.ok);
        const QString tree = test::ForumTreeFor(opened.decoded.text);
        if (tree.isEmpty())
            continue;
        if (!trees.contains(tree))
            trees.insert(tree, ReadSourceTree(test::ForumSourceDir() + u'/' + tree).tree);
        const SourceTree &stock = trees[tree];
        // The tree that the published readme produces takes the place of the modded tree for the
        // draft.
        const PlayResult played = PlayReadme(opened.decoded.text, stock);
        if (played.editedFiles.isEmpty())
            continue;
        const QString text = AppendDraftToReadme(QString(), DraftProvedSteps(stock, played.files),
                                                 stock, played.files);
        // Errors are gathered before the check so that a failure lists them all with the readme's
        // path. Finding lines count from 0, hence the + 1.
        QStringList errors;
        for (const Finding &finding : CheckReadmeAgainstSource(text, stock))
            if (finding.severity == Severity::Error)
                errors.append(QStringLiteral("%1: %2 [%3]")
                                  .arg(finding.line + 1)
                                  .arg(finding.message, finding.rule));
        QVERIFY2(errors.isEmpty(), qPrintable(path + u'\n' + errors.join(u'\n')));
        ++drafts;
    }
    qInfo("%d corpus drafts, each with no error for check --source", drafts);
    // Without this the test would pass even if every readme had been skipped by the two continue
    // statements.
    QVERIFY(drafts > 0);
}

QTEST_APPLESS_MAIN(TestDraftReadme)
#include "tst_draftreadme.moc"
