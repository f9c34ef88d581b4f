#include "sourcecheck/player.h"

#include "sourcecheck/filelines.h"
#include "sourcecheck/sourcepath.h"

namespace quillmark {

namespace {

QString HowMatched(const CodeLocation &loc)
{
    QString how;
    switch (loc.level) {
    case MatchLevel::Exact:
        break;
    case MatchLevel::EndsIgnored:
        how = QStringLiteral(", white space at the line ends ignored");
        break;
    case MatchLevel::SpaceRunsIgnored:
        how = QStringLiteral(", runs of white space counted as one");
        break;
    }
    if (loc.fragment)
        how += QStringLiteral(", as part of the line");
    return how;
}

// The located code the edit steps work on: whole lines, or a piece of one
// line after a find within the line.
struct Located
{
    bool valid = false;
    bool inLine = false;
    qsizetype first = 0;
    qsizetype last = 0;
    qsizetype column = 0;
    qsizetype length = 0;
};

class Player
{
public:
    Player(QStringView readme, const SourceTree &tree, const PlayOptions &options)
        : m_options(options)
    {
        m_result.files = tree;
        m_result.version = CheckVersion(readme, tree);
        const QList<ReadmeStep> steps = ParseReadmeSteps(readme);
        for (qsizetype i = 0; i < steps.size(); ++i) {
            if (!steps.at(i).sameAsNext) {
                m_result.steps.append(play(steps.at(i)));
                continue;
            }
            // One step under several titles: played once, reported under each.
            qsizetype last = i;
            while (last + 1 < steps.size() && steps.at(last).sameAsNext)
                ++last;
            const StepResult played = play(steps.at(last));
            for (; i <= last; ++i) {
                StepResult result = played;
                result.number = steps.at(i).number;
                result.markerLine = steps.at(i).markerLine;
                result.title = steps.at(i).title;
                m_result.steps.append(result);
            }
            --i;
        }
        closeFile();
        QStringList edited;
        for (const QString &path : std::as_const(m_edited))
            if (m_result.files.value(path) != tree.value(path) || !tree.contains(path))
                edited.append(path);
        m_result.editedFiles = edited;
    }

    PlayResult take() { return std::move(m_result); }

private:
    StepResult play(const ReadmeStep &step)
    {
        StepResult r;
        r.number = step.number;
        r.markerLine = step.markerLine;
        r.title = step.title;
        r.action = step.action;
        if (step.action == StepAction::Open) {
            open(step, r);
            return r;
        }
        if (step.action == StepAction::NoFileChange && m_options.upload && !step.body.isEmpty()) {
            if (const std::optional<UploadStepResult> files =
                    m_options.upload(step, m_result.files)) {
                upload(*files, r);
                return r;
            }
        }
        if (step.action == StepAction::NoFileChange ||
            (step.action == StepAction::Unknown && (!m_open || step.body.isEmpty()))) {
            r.outcome = StepOutcome::NotApplicable;
            r.message = step.action == StepAction::Unknown
                            ? QStringLiteral("Not a step this check knows; changes no file here")
                            : QStringLiteral("Changes no file here");
            return r;
        }
        r.file = m_path;
        if (m_skipping) {
            r.outcome = StepOutcome::Skipped;
            r.message =
                QStringLiteral("Not played: an earlier step failed; play goes on at the next OPEN");
            return r;
        }
        if (!m_open) {
            fail(r, QStringLiteral("No file is open: an OPEN step must come first"));
            return r;
        }
        switch (step.action) {
        case StepAction::Find:
        case StepAction::FindInLine:
        case StepAction::FindAndDelete:
            find(step, r);
            break;
        case StepAction::Replace:
            replace(step, r);
            break;
        case StepAction::AddAfter:
        case StepAction::AddBefore:
            add(step, r);
            break;
        case StepAction::AddAtEnd:
            addAtEnd(step, r);
            break;
        default:
            fail(r, QStringLiteral("Not a step this check knows how to apply"));
            break;
        }
        return r;
    }

    void fail(StepResult &r, const QString &message, StepOutcome outcome = StepOutcome::Failed)
    {
        r.outcome = outcome;
        r.message = message;
        m_skipping = !m_options.keepGoingAfterFailure;
    }

    void closeFile()
    {
        if (m_open && m_changed) {
            const QString text = JoinFileLines(m_file);
            m_result.files.insert(m_path, text);
            if (!m_edited.contains(m_path))
                m_edited.append(m_path);
        }
        m_open = false;
        m_changed = false;
        m_located = {};
        m_cursor = 0;
    }

    void open(const ReadmeStep &step, StepResult &r)
    {
        closeFile();
        m_skipping = false;
        m_path.clear();
        const QString named = step.body.isEmpty() ? QString() : step.body.first().trimmed();
        if (named.isEmpty()) {
            fail(r, QStringLiteral("The step names no file"));
            return;
        }
        const QString path = ResolveSourcePath(named, m_result.files);
        if (path.isEmpty()) {
            r.file = named;
            fail(r, QStringLiteral("\"%1\" is not in the tree").arg(named));
            return;
        }
        m_path = path;
        m_file = SplitFileLines(m_result.files.value(path));
        m_open = true;
        r.file = path;
        r.outcome = StepOutcome::Ok;
        r.message = path == named
                        ? QStringLiteral("Opened %1").arg(path)
                        : QStringLiteral("Opened %1 (the readme names \"%2\")").arg(path, named);
    }

    void upload(const UploadStepResult &files, StepResult &r)
    {
        QStringList paths;
        for (const UploadedFile &file : files.files) {
            m_result.uploaded.append(file);
            paths.append(file.path);
            if (file.opaque)
                continue;
            m_result.files.insert(file.path, file.text);
            if (!m_edited.contains(file.path))
                m_edited.append(file.path);
        }
        const QString list =
            paths.size() > 3 ? paths.mid(0, 3).join(QStringLiteral(", ")) + QStringLiteral(" ...")
                             : paths.join(QStringLiteral(", "));
        r.outcome = StepOutcome::Ok;
        r.message = paths.isEmpty() ? QStringLiteral("Uploaded no file")
                    : paths.size() == 1
                        ? QStringLiteral("Uploaded %1").arg(list)
                        : QStringLiteral("Uploaded %1 files: %2").arg(paths.size()).arg(list);
        if (!files.error.isEmpty())
            fail(r, files.error);
    }

    void find(const ReadmeStep &step, StepResult &r)
    {
        const bool inLine = step.action == StepAction::FindInLine;
        CodeSearch search;
        search.fromLine = m_cursor;
        search.fragmentsFirst = inLine;
        if (inLine && m_located.valid) {
            search.withinFirst = m_located.first;
            search.withinLast = m_located.last;
        }
        const CodeLocation loc = LocateCode(m_file.lines, step.body, search);
        if (!loc.found) {
            m_located = {};
            fail(r, notFoundMessage(step), StepOutcome::NotFound);
            return;
        }
        r.line = qint32(loc.firstLine + 1);
        r.lastLine = qint32(loc.lastLine + 1);
        r.level = loc.level;
        r.fragment = loc.fragment;
        r.places = qint32(loc.places);
        r.outOfOrder = loc.outOfOrder;
        r.outcome = loc.places > 1 ? StepOutcome::Ambiguous : StepOutcome::Ok;
        m_cursor = loc.firstLine;

        const QString lines = loc.lastLine > loc.firstLine
                                  ? QStringLiteral("lines %1-%2").arg(r.line).arg(r.lastLine)
                                  : QStringLiteral("line %1").arg(r.line);
        if (loc.places > 1)
            r.message = QStringLiteral("Found at %1 places; the first, at %2, is used%3")
                            .arg(loc.places)
                            .arg(lines, HowMatched(loc));
        else
            r.message = QStringLiteral("Found at %1%2").arg(lines, HowMatched(loc));
        if (loc.outOfOrder)
            r.message += QStringLiteral("; it stands before the previous match: the steps are "
                                        "out of the file's order");

        m_located.valid = true;
        m_located.first = loc.firstLine;
        m_located.last = loc.lastLine;
        m_located.inLine = inLine;
        m_located.column = loc.fragment ? loc.column : 0;
        m_located.length = loc.fragment ? loc.length : m_file.lines.at(loc.firstLine).size();
        if (inLine && loc.lastLine != loc.firstLine)
            m_located.inLine = false;

        if (step.action == StepAction::FindAndDelete) {
            m_file.removeLines(loc.firstLine, loc.lastLine - loc.firstLine + 1);
            m_changed = true;
            m_located = {};
            r.message += QStringLiteral(", and deleted");
        }
    }

    QString notFoundMessage(const ReadmeStep &step) const
    {
        QString message = QStringLiteral("Not found in %1").arg(m_path);
        const PartialMatch partial = FindLongestPartialMatch(m_file.lines, step.body);
        if (partial.count > 0 && partial.total > 1)
            message +=
                QStringLiteral("; its first %1 of %2 lines stand at line %3, the next one differs")
                    .arg(partial.count)
                    .arg(partial.total)
                    .arg(partial.line + 1);
        return message;
    }

    bool requireLocated(StepResult &r)
    {
        if (m_located.valid)
            return true;
        fail(r, QStringLiteral("No code is located for this step: a FIND must come first"));
        return false;
    }

    // Puts text into the located line in place of [column, column + length).
    void editInLine(const QString &text, qsizetype column, qsizetype length)
    {
        QString &line = m_file.lines[m_located.first];
        line.replace(column, length, text);
        m_changed = true;
    }

    void replace(const ReadmeStep &step, StepResult &r)
    {
        if (!requireLocated(r))
            return;
        r.line = qint32(m_located.first + 1);
        if (m_located.inLine && step.body.size() <= 1) {
            const QString text = step.body.value(0);
            editInLine(text, m_located.column, m_located.length);
            m_located.length = text.size();
            r.lastLine = r.line;
            r.message = QStringLiteral("Replaced in line %1").arg(r.line);
        } else {
            const qsizetype count = m_located.last - m_located.first + 1;
            m_file.removeLines(m_located.first, count);
            m_file.insertLines(m_located.first, step.body);
            m_changed = true;
            m_located.inLine = false;
            m_located.last = m_located.first + step.body.size() - 1;
            if (step.body.isEmpty())
                m_located = {};
            // The lines put in; an empty replacement names the line it removed from.
            r.lastLine = r.line + qint32(qMax(step.body.size(), qsizetype(1))) - 1;
            r.message =
                count > 1
                    ? QStringLiteral("Replaced lines %1-%2").arg(r.line).arg(r.line + count - 1)
                    : QStringLiteral("Replaced line %1").arg(r.line);
        }
        r.outcome = StepOutcome::Ok;
    }

    void add(const ReadmeStep &step, StepResult &r)
    {
        if (!requireLocated(r))
            return;
        if (step.body.isEmpty()) {
            fail(r, QStringLiteral("The step holds nothing to add"));
            return;
        }
        const bool after = step.action == StepAction::AddAfter;
        if (m_located.inLine && step.body.size() == 1) {
            const QString &text = step.body.first();
            const qsizetype at = after ? m_located.column + m_located.length : m_located.column;
            editInLine(text, at, 0);
            if (after)
                m_located.length += text.size();
            else
                m_located.column += text.size();
            r.line = r.lastLine = qint32(m_located.first + 1);
            r.message = QStringLiteral("Added in line %1").arg(r.line);
        } else {
            const qsizetype at = after ? m_located.last + 1 : m_located.first;
            m_file.insertLines(at, step.body);
            m_changed = true;
            m_located.inLine = false;
            if (after) {
                m_located.last += step.body.size();
            } else {
                m_located.first += step.body.size();
                m_located.last += step.body.size();
                m_cursor = m_located.first;
            }
            r.line = qint32(at + 1);
            r.lastLine = qint32(at + step.body.size());
            r.message =
                QStringLiteral("Added %1 %2 %3 line %4")
                    .arg(step.body.size())
                    .arg(step.body.size() == 1 ? QStringLiteral("line") : QStringLiteral("lines"),
                         after ? QStringLiteral("after") : QStringLiteral("before"))
                    .arg(after ? at : at + 1);
        }
        r.outcome = StepOutcome::Ok;
    }

    void addAtEnd(const ReadmeStep &step, StepResult &r)
    {
        if (step.body.isEmpty()) {
            fail(r, QStringLiteral("The step holds nothing to add"));
            return;
        }
        // Joining gives the old last line a line end; the file ends as it did.
        const qsizetype at = m_file.lines.size();
        m_file.insertLines(at, step.body);
        m_changed = true;
        r.line = qint32(at + 1);
        r.lastLine = qint32(m_file.lines.size());
        r.outcome = StepOutcome::Ok;
        r.message =
            QStringLiteral("Added %1 %2 at the end of the file")
                .arg(step.body.size())
                .arg(step.body.size() == 1 ? QStringLiteral("line") : QStringLiteral("lines"));
    }

    const PlayOptions m_options;
    PlayResult m_result;
    QStringList m_edited;
    QString m_path;
    FileLines m_file;
    bool m_open = false;
    bool m_changed = false;
    bool m_skipping = false;
    Located m_located;
    qsizetype m_cursor = 0;
};

} // namespace

PlayResult PlayReadme(QStringView readme, const SourceTree &tree)
{
    return PlayReadme(readme, tree, PlayOptions());
}

PlayResult PlayReadme(QStringView readme, const SourceTree &tree, const PlayOptions &options)
{
    Player player(readme, tree, options);
    return player.take();
}

bool IsFinding(const StepResult &result)
{
    return result.outcome == StepOutcome::Ambiguous || result.outcome == StepOutcome::NotFound ||
           result.outcome == StepOutcome::Failed || result.outcome == StepOutcome::Skipped ||
           result.outOfOrder;
}

QStringView OutcomeName(StepOutcome outcome)
{
    switch (outcome) {
    case StepOutcome::Ok:
        return u"OK";
    case StepOutcome::Ambiguous:
        return u"AMBIGUOUS";
    case StepOutcome::NotFound:
        return u"NOT FOUND";
    case StepOutcome::Failed:
        return u"FAILED";
    case StepOutcome::Skipped:
        return u"SKIPPED";
    case StepOutcome::NotApplicable:
        break;
    }
    return u"NOT APPLICABLE";
}

} // namespace quillmark
