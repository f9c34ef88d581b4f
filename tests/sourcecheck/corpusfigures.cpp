// Prints the corpus figures of docs/source-check.md: every real readme played
// against the forum tree its "Works on" line names, the FINDs counted per
// outcome, and every FIND that is not located, listed for reading by hand.
//   corpusfigures [--list-ok SEED COUNT]

#include "document/stepindex.h"
#include "files/readmefile.h"
#include "sourcecheck/player.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

using namespace quillmark;

namespace {

// By the first version "Works on" names: 1.2 is PunBB 1.2.50, 1.4 FluxBB
// 1.4.9, 1.5 FluxBB 1.5.11; empty when it names none.
QString TreeFor(const QString &readme)
{
    // Takes the first digits-dot-digits pair on the line, so "1.4.8, 1.5.0" gives 1 and 4, and the
    // last part of "1.2.50" plays no role in the choice.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("(\\d+)\\.(\\d+)")).match(ReadWorksOn(readme));
    // The empty name tells main that no version was named, which keeps such a readme out of the
    // table of shares.
    if (!m.hasMatch())
        return {};
    const QString series = m.captured(1) + u'.' + m.captured(2);
    if (series == u"1.2")
        return QStringLiteral("punbb-1.2.50");
    if (series == u"1.4")
        return QStringLiteral("fluxbb-1.4.9");
    // A series other than 1.2 and 1.4 ends here too, so a line that names 1.3 is played against
    // this tree.
    return QStringLiteral("fluxbb-1.5.11");
}

bool IsFind(StepRole role)
{
    // A step that deletes code must find that code first, so it is counted with the steps that
    // only locate.
    return LocatesCode(role) || role == StepRole::DeleteCode;
}

// The text serves as the key of the counts and as a column of the lists, so two steps are counted
// together exactly when this gives the same words. An Ok step that matched before the previous
// place gets a key of its own.
QString Outcome(const StepResult &step)
{
    if (step.outcome == StepOutcome::Ok && step.outOfOrder)
        return QStringLiteral("OK, out of order");
    if (step.outcome == StepOutcome::Failed)
        return QStringLiteral("FAILED (file not open)");
    return OutcomeName(step.outcome).toString();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QDir corpus(QStringLiteral(QUILLMARK_CORPUS_DIR));
    QMap<QString, SourceTree> trees;
    QTextStream out(stdout);
    QMap<QString, int> counts;
    QMap<QString, int> noWorksOn;
    int finds = 0;
    int readmes = 0;
    QStringList notLocated;
    QStringList fragments; // FINDs matched as part of a line
    struct Ok
    {
        QString readme;
        StepResult step;
    };
    QList<Ok> oks;
    for (const QString &name :
         corpus.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        const QString text = OpenReadme(corpus.filePath(name)).decoded.text;
        QString tree = TreeFor(text);
        const bool named = !tree.isEmpty();
        if (!named) // the forum the header names, its latest release
            tree = text.contains(QStringLiteral("PunBB"), Qt::CaseInsensitive)
                       ? QStringLiteral("punbb-1.2.50")
                       : QStringLiteral("fluxbb-1.5.11");
        // Many readmes share a tree, so each tree is read from disk once and kept under its name.
        if (!trees.contains(tree))
            trees.insert(
                tree, ReadSourceTree(corpus.filePath(QStringLiteral("../forum-src/") + tree)).tree);
        const PlayResult result = PlayReadme(text, trees[tree]);
        // One count per step of the step list: a translated pair is one FIND.
        QSet<qint32> stepLines;
        for (const StepIndexEntry &entry : BuildStepIndex(text))
            stepLines.insert(entry.line);
        readmes += named ? 1 : 0;
        for (const StepResult &step : result.steps) {
            // A result whose marker line starts no entry of the step index is passed over, which
            // keeps the figures in line with the step list.
            if (!IsFind(step.role) || !stepLines.contains(step.markerLine))
                continue;
            // Collected before the check on named, so this list also holds matches from readmes
            // without a version, unlike the two lists below.
            if (step.fragment)
                fragments << QStringLiteral("%1 | %2 | %3 | %4")
                                 .arg(name, tree, step.title, step.message);
            QMap<QString, int> &into = named ? counts : noWorksOn;
            ++into[Outcome(step)];
            if (!named)
                continue;
            ++finds;
            // An out-of-order match has the outcome Ok as well, so both conditions are needed to
            // send each counted FIND to exactly one of the two lists.
            if (step.outcome == StepOutcome::Ok && !step.outOfOrder)
                oks.append({name, step});
            if (step.outcome != StepOutcome::Ok || step.outOfOrder)
                notLocated << QStringLiteral("%1 | %2 | %3 | %4 | %5")
                                  .arg(name, tree, step.title, Outcome(step), step.message);
        }
    }
    // Index 0 is the program's own path and indexOf gives -1 when the option is absent, hence the
    // test for more than 0.
    if (const qsizetype at = args.indexOf(QStringLiteral("--list-ok")); at > 0) {
        // The seed makes a sample repeatable. A missing SEED or COUNT reads as an empty string and
        // so as 0; with a count of 0 nothing is listed.
        QRandomGenerator random(args.value(at + 1).toUInt());
        const int count = args.value(at + 2).toInt();
        for (int i = 0; i < count && !oks.isEmpty(); ++i) {
            // Taking the entry out of the list keeps a FIND from being drawn twice, and the loop
            // ends early once the list is empty.
            const Ok ok = oks.takeAt(random.bounded(int(oks.size())));
            out << ok.readme << " | " << ok.step.title << " | " << ok.step.file << " | "
                << ok.step.message << "\n";
        }
        return 0;
    }
    out << "readmes with a version on \"Works on\": " << readmes << ", FINDs: " << finds << "\n\n";
    out << "| outcome | FINDs | share |\n| --- | ---: | ---: |\n";
    // Entries of counts and finds grow together, so when finds is 0 this loop has no rounds and
    // the division is not reached.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        out << "| " << it.key() << " | " << it.value() << " | "
            << QString::number(100.0 * it.value() / finds, 'f', 1) << " % |\n";
    out << "\nreadmes without a version, against the latest tree of the forum they name:\n";
    for (auto it = noWorksOn.cbegin(); it != noWorksOn.cend(); ++it)
        out << "  " << it.key() << ": " << it.value() << "\n";
    out << "\nmatched as part of a line (" << fragments.size() << "):\n";
    for (const QString &line : fragments)
        out << "  " << line << "\n";
    out << "\nnot located, ambiguous or out of order:\n";
    for (const QString &line : notLocated)
        out << "  " << line << "\n";
    return 0;
}
