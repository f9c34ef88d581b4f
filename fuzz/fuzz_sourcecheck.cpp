// Plays arbitrary readmes against a small tree: the bytes up to the first NUL
// are the readme, the rest is the text of "a.php". Whatever they hold, the play
// gives one result per marker line, a located FIND names lines of its file,
// only the files listed as edited differ from the tree, the unified diff of
// each edited file rebuilds it from the original, and filling the line
// numbers twice with the same play gives the text of filling once, with no
// line added.

#include "document/stepindex.h"
#include "files/textencoding.h"
#include "fuzzcheck.h"
#include "sourcecheck/filelines.h"
#include "sourcecheck/filllinenumbers.h"
#include "sourcecheck/player.h"
#include "sourcecheck/unifieddiff.h"

#include <cstddef>
#include <cstdint>

using namespace quillmark;
using namespace quillmark::fuzz;

namespace {

// Applies a unified diff of one file, as UnifiedDiff writes it, to the old text.
FileLines ApplyDiff(const QString &diff, const QString &before)
{
    const FileLines old = SplitFileLines(before);
    FileLines out;
    const QStringList lines = diff.split(u'\n');
    qsizetype at = 0; // next old line to copy
    char last = ' ';
    bool newLacksEnd = false;
    bool sawMarker = false;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.startsWith(u"@@ -")) {
            const qsizetype comma = line.indexOf(u',');
            const qsizetype space = line.indexOf(u' ', 4);
            const bool counted = comma > 0 && comma < space;
            qsizetype start = line.mid(4, (counted ? comma : space) - 4).toLongLong();
            if (!(counted && line.mid(comma + 1, space - comma - 1) == u"0"))
                --start;
            while (at < start)
                out.lines.append(old.lines.at(at++));
            continue;
        }
        if (line.isEmpty())
            continue;
        if (line.startsWith(u"\\ No newline")) {
            sawMarker = true;
            newLacksEnd = newLacksEnd || last != '-';
            continue;
        }
        last = char(line.at(0).unicode());
        if (last == ' ')
            out.lines.append(old.lines.at(at++));
        else if (last == '-')
            ++at;
        else if (last == '+')
            out.lines.append(line.mid(1));
    }
    const bool reachedEnd = at == old.lines.size();
    while (at < old.lines.size())
        out.lines.append(old.lines.at(at++));
    out.endsWithLineEnd = sawMarker || reachedEnd ? !newLacksEnd : old.endsWithLineEnd;
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype nul = bytes.indexOf('\0');
    const QString readme = DecodeReadme(nul < 0 ? bytes : bytes.left(nul)).text;
    const QString file = nul < 0 ? QString() : QString::fromLatin1(bytes.mid(nul + 1));
    const SourceTree tree{{QStringLiteral("a.php"), file},
                          {QStringLiteral("b/c.php"), QStringLiteral("x\n")}};

    {
        const PlayResult result = PlayReadme(readme, tree);
        Check(result.steps.size() == BuildStepIndex(readme).size(), "one result per step");
        for (const StepResult &step : result.steps) {
            if (step.outcome != StepOutcome::Ok && step.outcome != StepOutcome::Ambiguous)
                continue;
            if (step.line > 0)
                Check(step.lastLine >= step.line, "a located range runs forward");
            if (step.stockLine > 0)
                Check(step.stockLastLine >= step.stockLine, "a stock range runs forward");
        }
        for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
            const QString after = result.files.value(it.key());
            if (!result.editedFiles.contains(it.key())) {
                CheckEqual(after, it.value(), "a file not listed as edited is unchanged");
                continue;
            }
            const QString diff = UnifiedDiff(it.key(), it.value(), after);
            Check(!diff.isEmpty(), "an edited file has a diff");
            const FileLines rebuilt = ApplyDiff(diff, it.value());
            const FileLines expected = SplitFileLines(after);
            Check(rebuilt.lines == expected.lines, "the diff rebuilds the edited lines");
            Check(rebuilt.endsWithLineEnd == expected.endsWithLineEnd || expected.lines.isEmpty(),
                  "the diff keeps the final line end");
        }
        const QString once = FillLineNumbers(readme, result);
        Check(SplitLines(once).size() == SplitLines(readme).size(), "filling adds no line");
        // Filling writes the numbers it is given: filling the filled text with
        // the same play changes nothing. (Playing the filled text again may
        // differ: a reference written into a marker can change what a marker
        // that is also a FIND's code line matches.)
        CheckEqual(FillLineNumbers(once, result), once, "filling twice = once");
        Check(PlayReadme(once, tree).steps.size() == result.steps.size(),
              "filling keeps every step");
    }
    return 0;
}
