// The readme's problems in the main window's step list: icons and tooltips on
// the steps, the summary heading the list, and the refresh while typing.

#include "document/checkreadme.h"
#include "document/stepindex.h"
#include "document/stepmarker.h"
#include "editor/editorcontrol.h"
#include "files/readmefile.h"
#include "scriptedprompts.h"
#include "ui/form1.h"
#include "ui/steplistproblems.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>

using namespace quillmark;
using namespace Qt::StringLiterals;

namespace {

const QString kCrLf = u"\r\n"_s;

QString Readme(const QStringList &markers)
{
    QString text = u"##        Mod title:  Demo \r\n##      Mod version:  1.0 \r\n"
                   u"##   Works on PunBB:  1.2 \r\n##           Author:  Ann \r\n##\r\n\r\n"_s;
    for (const QString &marker : markers)
        text += u"#"_s + kCrLf + marker + kCrLf + u"#"_s + kCrLf + kCrLf + u"x"_s + kCrLf;
    return text;
}

// Tooltips are rich text with the file's text escaped; this is what they say.
QString PlainTip(const QString &tip)
{
    QString text = tip;
    text.replace(u"<br>"_s, u"\n"_s).replace(u"</p>"_s, u"\n"_s);
    text.remove(QRegularExpression(u"<[^>]*>"_s));
    if (text.endsWith(u'\n'))
        text.chop(1);
    text.replace(u"&lt;"_s, u"<"_s).replace(u"&gt;"_s, u">"_s).replace(u"&quot;"_s, u"\""_s);
    return text.replace(u"&amp;"_s, u"&"_s);
}

} // namespace

class TestStepListProblems : public QObject
{
    Q_OBJECT

    ScriptedPrompts *m_prompts = nullptr;
    Form1 *m_window = nullptr;

    QTreeWidget *list() { return m_window->findChild<QTreeWidget *>(u"TreeList"_s); }
    void refresh() { m_window->findChild<QPushButton *>(u"Command3"_s)->click(); }
    QString stepTip(int i) { return PlainTip(list()->topLevelItem(i)->toolTip(0)); }
    QString headingTip() { return PlainTip(list()->headerItem()->toolTip(0)); }

private slots:
    void init()
    {
        m_prompts = new ScriptedPrompts;
        m_window = new Form1(*m_prompts);
        m_window->show();
    }
    void cleanup()
    {
        delete m_window;
        delete m_prompts;
    }

    void stepsCarryTheirProblems()
    {
        const QString longTitle = u"FIND (line:57) "_s + QString(120, u'x');
        m_window->readme()->setText(
            Readme({FormatStepMarker(1, u"OPEN"_s, {}), FormatStepMarker(1, u"<b>FIND</b>"_s, {}),
                    u"#---------[ 3. "_s + longTitle + u" ]---"_s}));
        refresh();
        QCOMPARE(list()->topLevelItemCount(), 3); // one entry per step, nothing else
        QVERIFY(list()->topLevelItem(0)->icon(0).isNull());
        QCOMPARE(stepTip(0), u"1 OPEN"_s);

        // The repeated number and the unknown type, the type shown as text.
        QVERIFY(!list()->topLevelItem(1)->icon(0).isNull());
        QCOMPARE(stepTip(1), u"2 <b>FIND</b>\n"
                             "error: step number 1 is repeated; 2 was expected "
                             "[step-number-sequence]\n"
                             "warning: \"<b>FIND</b>\" is none of the nine step types and no "
                             "known variant of one [step-type-unknown]"_s);
        // A long title, cut in the list, is whole in its tooltip.
        QVERIFY(stepTip(2).startsWith(u"3 "_s + longTitle + u'\n'));

        QVERIFY(!list()->isHeaderHidden());
        QCOMPARE(list()->headerItem()->text(0), u"4 problems"_s);
        QCOMPARE(headingTip(), u"4 problems"_s); // none outside the steps
    }

    void headerProblemsHeadTheList()
    {
        m_window->readme()->setText(FormatStepMarker(1, u"RUN"_s, {}) + kCrLf + u"x"_s);
        refresh();
        QCOMPARE(list()->headerItem()->text(0), u"1 problem"_s);
        QVERIFY(!list()->headerItem()->icon(0).isNull());
        QVERIFY2(
            headingTip().startsWith(u"1 problem\nline 1: warning: the readme has no header "_s),
            qPrintable(headingTip()));
        QVERIFY(list()->topLevelItem(0)->icon(0).isNull());
    }

    // While the author types, the problems follow some 300 ms after the last
    // key, not at every key.
    void typingRefreshesAfterAPause()
    {
        m_window->readme()->setText(
            Readme({FormatStepMarker(1, u"OPEN"_s, {}), FormatStepMarker(3, u"FIND"_s, {})}));
        refresh();
        QCOMPARE(list()->headerItem()->text(0), u"1 problem"_s);

        // Make the 3 a 2: select it and type over it.
        EditorControl *readme = m_window->readme();
        const qint32 markerLine = BuildStepIndex(readme->text()).at(1).line;
        readme->setSelStart(readme->lineStart(markerLine) + 12); // after "#---------[ "
        readme->setSelLength(1);
        QElapsedTimer typed;
        typed.start();
        QTest::keyClicks(readme, u"2"_s);
        QCOMPARE(list()->headerItem()->text(0), u"1 problem"_s);
        QTRY_COMPARE_WITH_TIMEOUT(list()->headerItem()->text(0), u"No problems"_s, 2000);
        QVERIFY(typed.elapsed() >= StepListProblems::kTypingDelayMs - 20);
        QVERIFY(list()->topLevelItem(1)->icon(0).isNull());
    }

    // Another annotator of the list (the source check) adds to the tooltips
    // and may set an icon; a refresh while typing keeps what it added.
    void typingKeepsOtherAnnotations()
    {
        m_window->readme()->setText(
            Readme({FormatStepMarker(1, u"OPEN"_s, {}), FormatStepMarker(3, u"FIND"_s, {})}));
        refresh();
        QPixmap theirs(8, 8);
        theirs.fill(Qt::green);
        const QIcon theirIcon(theirs);
        QTreeWidgetItem *open = list()->topLevelItem(0);
        QTreeWidgetItem *find = list()->topLevelItem(1);
        open->setIcon(0, theirIcon);
        open->setToolTip(0, open->toolTip(0) + u"<p>OK: found</p>"_s);
        find->setToolTip(0, find->toolTip(0) + u"<p>NOT FOUND</p>"_s);
        QVERIFY(!find->icon(0).isNull()); // the lint's, for the 3

        EditorControl *readme = m_window->readme();
        const StepIndex steps = BuildStepIndex(readme->text());
        readme->setSelStart(readme->lineStart(steps.at(1).line) + 12);
        readme->setSelLength(1);
        QTest::keyClicks(readme, u"2"_s); // the FIND's problem goes
        readme->setSelStart(readme->lineStart(steps.at(0).line) + 14);
        readme->setSelLength(1);
        QTest::keyClick(readme, Qt::Key_Delete); // "1.OPEN": the OPEN gets one
        QTRY_VERIFY_WITH_TIMEOUT(stepTip(0).contains(u"no \". \""_s), 2000);

        QCOMPARE(stepTip(1), u"2 FIND\nNOT FOUND"_s);
        QVERIFY(find->icon(0).isNull());
        QVERIFY(stepTip(0).startsWith(u"1 OPEN\nwarning: no \". \" after the step number 1"_s));
        QVERIFY(stepTip(0).endsWith(u"\nOK: found"_s));
        QCOMPARE(open->icon(0).cacheKey(), theirIcon.cacheKey());
    }

    // The window shows what quillmark-cli check prints: every finding, in
    // the tooltip of its step or of the heading.
    void sameFindingsAsTheCheck_data()
    {
        QTest::addColumn<QString>("path");
        const QDir dir(QStringLiteral(QUILLMARK_CORPUS_DIR));
        const QStringList names = dir.entryList({u"*.txt"_s}, QDir::Files, QDir::Name);
        if (names.isEmpty())
            QSKIP("corpus folder not found or empty");
        for (const QString &name : names)
            QTest::newRow(qPrintable(name)) << dir.filePath(name);
    }
    void sameFindingsAsTheCheck()
    {
        QFETCH(QString, path);
        m_prompts->openAnswers.enqueue(path);
        m_window->findChild<QPushButton *>(u"Openbtn"_s)->click();
        const QString text = m_window->readme()->text();
        const Findings findings = CheckReadme(text);
        const StepIndex steps = BuildStepIndex(text);
        QCOMPARE(list()->topLevelItemCount(), steps.size());

        qsizetype shown = 0;
        for (int i = -1; i < list()->topLevelItemCount(); ++i)
            shown += (i < 0 ? headingTip() : stepTip(i)).count(u'\n');
        QCOMPARE(shown, findings.size());
        for (const Finding &f : findings) {
            qsizetype step = -1;
            while (step + 1 < steps.size() && steps[step + 1].line <= f.line)
                ++step;
            const bool outside = step < 0 || f.rule.startsWith(u"header-"_s);
            const QString tip = outside ? headingTip() : stepTip(int(step));
            QVERIFY2(tip.contains(f.message + u" ["_s + f.rule + u']'), qPrintable(f.message));
        }
        const QString summary = list()->headerItem()->text(0);
        QVERIFY2(summary.startsWith(QString::number(findings.size()) + u' ') ||
                     (findings.isEmpty() && summary == u"No problems"_s),
                 qPrintable(summary));
    }
};

QTEST_MAIN(TestStepListProblems)
#include "tst_steplistproblems.moc"
