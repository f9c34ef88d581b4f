#include "sourcecheck/player.h"

#include "document/lines.h"
#include "sourcecheck/filelines.h"
#include "sourcecheck/sourcepath.h"

#include <QRegularExpression>
#include <QSet>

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
    case MatchLevel::RemarksIgnored:
        how = QStringLiteral(", remarks, comments and PHP tags at the line ends ignored");
        break;
    case MatchLevel::LineBreaksAsSpaces:
        how = QStringLiteral(", wrapped over other lines (line breaks counted as spaces)");
        break;
    }
    if (loc.fragment)
        how += QStringLiteral(", as part of the line");
    return how;
}

// A line of code quoted in a message: trimmed, and cut when long.
QString Quoted(QStringView line)
{
    QString text = line.trimmed().toString();
    if (text.size() > 60)
        text = text.left(57) + QStringLiteral("...");
    return u'"' + text + u'"';
}

// Two lines that differ, quoted from a little before their first difference.
std::pair<QString, QString> QuotedDifference(QStringView code, QStringView file)
{
    code = code.trimmed();
    file = file.trimmed();
    qsizetype same = 0;
    while (same < code.size() && same < file.size() && code.at(same) == file.at(same))
        ++same;
    const qsizetype from = same > 20 ? same - 10 : 0;
    const QString lead = from > 0 ? QStringLiteral("...") : QString();
    return {Quoted(lead + code.mid(from).toString()), Quoted(lead + file.mid(from).toString())};
}

QString Lines(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 line") : QStringLiteral("%1 lines").arg(count);
}

// The readme's own number of a step, from its marker: "8" of "[ 8. FIND ]".
QString StepLabel(QStringView markerLine)
{
    static const QRegularExpression number(QStringLiteral("\\[\\s*(\\d+(?:\\.\\d+)*)"));
    const QRegularExpressionMatch m = number.match(markerLine.toString());
    return m.hasMatch() ? m.captured(1) : QString();
}

// The located code the edit steps work on: lines first..last of the file,
// and within them from column of the first to endColumn of the last. Part
// of a line ("partial") after a FIND that located a fragment or a find
// within the line.
struct Located
{
    bool valid = false;
    bool inLine = false;  // after IN THIS LINE FIND: the edits work inside the line
    bool partial = false; // the code covers part of a line only
    qsizetype first = 0;
    qsizetype last = 0;
    qsizetype column = 0;
    qsizetype endColumn = 0;
    MatchLevel level = MatchLevel::Exact;
    // The FIND wrote a "?>" in front, or a "<?php" after, that the file's
    // lines do not have: the edit's code drops them too.
    bool codeOpensTag = false;
    bool codeClosesTag = false;
};

// The line up to its first white space.
QString FirstWord(const QString &line)
{
    static const QRegularExpression space(QStringLiteral("\\s"));
    const qsizetype at = line.indexOf(space);
    return at > 0 ? line.left(at) : line;
}

// A file name without the remark in parentheses after it:
// "install_mod.php (or install_mod_g.php)" names install_mod.php.
QString NameWithoutRemark(const QString &line)
{
    const qsizetype open = line.indexOf(QStringLiteral(" ("));
    return open > 0 && line.endsWith(u')') ? line.left(open).trimmed() : line;
}

// The other file a remark "(or NAME)" offers: "install_mod.php (or
// install_mod_g.php)" names install_mod_g.php too, as the installer in the
// other language that the same readme's UPLOAD may have put in. Empty for
// any other remark ("img/old/ (the old style)").
QString NameInOrRemark(const QString &line)
{
    static const QRegularExpression orRemark(
        QStringLiteral("^\\S+\\s+\\(\\s*or\\s+([^\\s()]+)\\s*\\)$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = orRemark.match(line);
    return m.hasMatch() ? m.captured(1) : QString();
}

bool StartsWithTag(QStringView line)
{
    return line.trimmed().startsWith(u"?>");
}

bool EndsWithTag(QStringView line)
{
    const QStringView t = line.trimmed();
    return t.endsWith(u"<?php") || t.endsWith(u"<?");
}

class Player
{
public:
    Player(QStringView readme, const SourceTree &tree, const PlayOptions &options)
        : m_readmeLines(SplitLines(readme)), m_options(options)
    {
        m_result.files = tree;
        m_result.version = CheckVersion(readme, tree);
        m_steps = ParseReadmeSteps(readme);
        for (const ReadmeStep &step : std::as_const(m_steps))
            m_labels.insert(step.number, labelOf(step));
        // One result per step; a step titled in two languages is one step.
        for (qsizetype i = 0; i < m_steps.size(); ++i)
            m_result.steps.append(play(i));
        closeFile();
        // Changed, new, or deleted; a file put in and deleted again (the
        // installer, uploaded, run and deleted) is none of these.
        QStringList edited;
        for (const QString &path : std::as_const(m_edited)) {
            const bool before = tree.contains(path);
            const bool after = m_result.files.contains(path);
            if (after ? !before || m_result.files.value(path) != tree.value(path) : before)
                edited.append(path);
        }
        m_result.editedFiles = edited;
        m_result.deletedFiles = m_deletedBy.keys();
    }

    PlayResult take() { return std::move(m_result); }

private:
    QString labelOf(const ReadmeStep &step) const
    {
        return StepLabel(m_readmeLines.value(step.markerLine));
    }

    // "step 5", by the readme's own number when it has one.
    QString stepName(qint32 number) const
    {
        const QString label = m_labels.value(number);
        return QStringLiteral("step %1").arg(label.isEmpty() ? QString::number(number) : label);
    }

    // The step after i.
    const ReadmeStep *nextStep(qsizetype i) const
    {
        return i + 1 < m_steps.size() ? &m_steps.at(i + 1) : nullptr;
    }

    StepResult play(qsizetype index)
    {
        const ReadmeStep &step = m_steps.at(index);
        StepResult r;
        r.number = step.number;
        r.markerLine = step.markerLine;
        r.label = labelOf(step);
        r.title = step.title;
        r.role = step.role;
        m_step = step.number;
        if (step.role == StepRole::Open) {
            open(step, r);
            m_touching = true;
            return r;
        }
        if (step.role == StepRole::DeleteFile) {
            deleteFiles(step, r);
            return r;
        }
        if (step.role == StepRole::Upload && m_options.upload && !step.body.isEmpty()) {
            if (const std::optional<UploadStepResult> files =
                    m_options.upload(step, m_result.files)) {
                upload(*files, r);
                return r;
            }
        }
        const bool touching = m_touching;
        m_touching = false;
        // What a step does is the step model's: a DELETE inside an opened
        // file, FIND AND DELETE and REMOVE delete code (DeleteCode).
        const bool known = step.role != StepRole::Other;
        if ((known && !NeedsOpenFile(step.role)) ||
            (!known && (!m_open || !touching || step.body.isEmpty()))) {
            r.outcome = StepOutcome::NotApplicable;
            r.message = !known ? QStringLiteral("Not a step this check knows; changes no file here")
                               : QStringLiteral("Changes no file here");
            return r;
        }
        m_touching = true;
        r.file = m_path;
        if (!m_open) {
            fail(r, m_path.isEmpty()
                        ? QStringLiteral("No file is open: an OPEN step must come first")
                        : QStringLiteral("Not applied: the file could not be opened"));
            return r;
        }
        switch (step.role) {
        case StepRole::Find:
        case StepRole::FindInLine:
            find(step, r, index, false);
            break;
        case StepRole::DeleteCode:
            find(step, r, index, true);
            break;
        case StepRole::Replace:
            replace(step, r);
            break;
        case StepRole::AddAfter:
        case StepRole::AddBefore:
            add(step, r);
            break;
        case StepRole::AddAtEnd:
            addAtEnd(step, r);
            break;
        case StepRole::AddToArray:
            addToArray(step, r);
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
        m_failed = true;
    }

    // An edit after an earlier failure in the file is not applied.
    bool skipped(StepResult &r)
    {
        if (!m_failed)
            return false;
        r.outcome = StepOutcome::Skipped;
        r.message = QStringLiteral("Not applied: an earlier step of this file failed");
        if (m_located.valid) {
            setLines(r, m_located.first, m_located.last);
            r.message = QStringLiteral("Would be at %1; not applied: an earlier step of this "
                                       "file failed")
                            .arg(where(m_located.first, m_located.last));
        }
        return true;
    }

    void upload(const UploadStepResult &files, StepResult &r)
    {
        QStringList paths;
        for (const UploadedFile &file : files.files) {
            m_result.uploaded.append(file);
            paths.append(file.path);
            m_deletedBy.remove(file.path);
            if (file.opaque) {
                m_opaque.insert(file.path);
                continue;
            }
            m_result.files.insert(file.path, file.text);
            m_kept.remove(file.path); // a new file: its lines count from 1 again
            if (!m_edited.contains(file.path))
                m_edited.append(file.path);
        }
        const QString list =
            paths.size() > 3 ? paths.mid(0, 3).join(QStringLiteral(", ")) + QStringLiteral(" ...")
                             : paths.join(QStringLiteral(", "));
        r.outcome = files.error.isEmpty() ? StepOutcome::Ok : StepOutcome::Failed;
        r.message = paths.isEmpty() ? QStringLiteral("Uploaded no file")
                    : paths.size() == 1
                        ? QStringLiteral("Uploaded %1").arg(list)
                        : QStringLiteral("Uploaded %1 files: %2").arg(paths.size()).arg(list);
        if (!files.error.isEmpty())
            r.message = files.error;
    }

    // The files a DELETE outside an opened file names, one a line: the
    // line's whole text when the tree has it, else its first word (a remark
    // may follow: "install_mod.php (or install_mod_g.php)"), and the file a
    // remark "(or NAME)" offers when the tree has it too: a readme that
    // uploads both installers deletes both. A folder's files all go. Names
    // are taken as written, a leading "/" or "./" and "\" separators aside:
    // no other file of the same name is deleted in its place.
    QStringList deletedPaths(const QString &line) const
    {
        const QString trimmed = line.trimmed();
        if (QStringList whole = pathsNamed(CleanSourcePath(trimmed)); !whole.isEmpty())
            return whole;
        const QString first = FirstWord(trimmed);
        if (first == trimmed)
            return {};
        QStringList paths = pathsNamed(CleanSourcePath(first));
        for (const QString &path : pathsNamed(CleanSourcePath(NameInOrRemark(trimmed))))
            if (!paths.contains(path))
                paths.append(path);
        return paths;
    }

    // The file of the tree by that name, or every file under the folder.
    QStringList pathsNamed(const QString &name) const
    {
        if (name.isEmpty())
            return {};
        if (m_result.files.contains(name) || m_opaque.contains(name))
            return {name};
        QStringList under;
        const QString prefix = name + u'/';
        for (auto it = m_result.files.lowerBound(prefix);
             it != m_result.files.cend() && it.key().startsWith(prefix); ++it)
            under.append(it.key());
        for (const QString &path : m_opaque)
            if (path.startsWith(prefix))
                under.append(path);
        return under;
    }

    void deleteFiles(const ReadmeStep &step, StepResult &r)
    {
        // A DELETE of files stands between files, as the step model reads it:
        // the open file is done (its edits kept, or deleted with it).
        closeFile();
        m_touching = false;
        QStringList deleted, absent;
        for (const QString &line : step.body) {
            if (line.trimmed().isEmpty())
                continue;
            const QStringList paths = deletedPaths(line);
            if (paths.isEmpty())
                absent.append(NameWithoutRemark(line.trimmed()));
            for (const QString &path : paths) {
                m_result.files.remove(path);
                m_opaque.remove(path);
                m_kept.remove(path);
                m_deletedBy.insert(path, stepName(step.number));
                if (!m_edited.contains(path))
                    m_edited.append(path);
                deleted.append(path);
            }
        }
        const QString list = deleted.size() > 3 ? deleted.mid(0, 3).join(QStringLiteral(", ")) +
                                                      QStringLiteral(" ...")
                                                : deleted.join(QStringLiteral(", "));
        if (!deleted.isEmpty()) {
            r.outcome = StepOutcome::Ok;
            r.message = deleted.size() == 1
                            ? QStringLiteral("Deleted %1").arg(list)
                            : QStringLiteral("Deleted %1 files: %2").arg(deleted.size()).arg(list);
            if (!absent.isEmpty())
                r.message += QStringLiteral("; not in the forum, nothing to delete: %1")
                                 .arg(absent.join(QStringLiteral(", ")));
            return;
        }
        // Nothing there to delete: the installer an UPLOAD without the
        // package did not put in, or a file the forum never had.
        r.outcome = StepOutcome::NotApplicable;
        r.message = absent.isEmpty() ? QStringLiteral("Names no file; changes no file here")
                                     : QStringLiteral("Not in the forum, nothing to delete: %1")
                                           .arg(absent.join(QStringLiteral(", ")));
    }

    void closeFile()
    {
        // A file opened again goes on from its lines as they stand, each
        // still counted where it stands in the stock file.
        if (m_open)
            m_kept.insert(m_path, m_file);
        if (m_open && m_changed) {
            const QString text = JoinFileLines(m_file);
            m_result.files.insert(m_path, text);
            if (!m_edited.contains(m_path))
                m_edited.append(m_path);
        }
        m_open = false;
        m_changed = false;
        m_located = {};
        m_previous = -1;
        m_replaceStands = false;
    }

    void open(const ReadmeStep &step, StepResult &r)
    {
        closeFile();
        m_failed = false;
        m_path.clear();
        const QString named = step.body.isEmpty() ? QString() : step.body.first().trimmed();
        if (named.isEmpty()) {
            fail(r, QStringLiteral("The step names no file"));
            return;
        }
        const QString path = ResolveSourcePath(named, m_result.files);
        if (path.isEmpty()) {
            r.file = named;
            m_path = named;
            SourceTree deleted;
            for (auto it = m_deletedBy.cbegin(); it != m_deletedBy.cend(); ++it)
                deleted.insert(it.key(), QString());
            const QString gone = ResolveSourcePath(named, deleted);
            fail(r, gone.isEmpty() ? QStringLiteral("\"%1\" is not in the tree").arg(named)
                                   : QStringLiteral("\"%1\" is not in the tree: %2 deleted it")
                                         .arg(named, m_deletedBy.value(gone)));
            return;
        }
        m_path = path;
        const auto kept = m_kept.constFind(path);
        m_file = kept != m_kept.cend() ? *kept : SplitFileLines(m_result.files.value(path));
        m_keys.reset(&m_file.lines);
        m_open = true;
        r.file = path;
        r.outcome = StepOutcome::Ok;
        r.message = path == named
                        ? QStringLiteral("Opened %1").arg(path)
                        : QStringLiteral("Opened %1 (the readme names \"%2\")").arg(path, named);
    }

    // ---- where things stand, counted in the stock file -----------------

    qint32 stockOf(qsizetype line) const
    {
        const qint32 origin = m_file.origin.value(line, -1);
        return origin >= 0 ? origin + 1 : 0;
    }

    void setLines(StepResult &r, qsizetype first, qsizetype last) const
    {
        r.line = qint32(first + 1);
        r.lastLine = qint32(last + 1);
        r.stockLine = r.stockLastLine = 0;
        for (qsizetype i = first; i <= last && r.stockLine == 0; ++i)
            r.stockLine = stockOf(i);
        for (qsizetype i = last; i >= first && r.stockLastLine == 0; --i)
            r.stockLastLine = stockOf(i);
    }

    // "stock line 57", "stock lines 57-60", or the lines an earlier step added.
    QString where(qsizetype first, qsizetype last) const
    {
        StepResult r;
        setLines(r, first, last);
        if (r.stockLine == 0) {
            const qint32 origin = m_file.origin.value(first, -1);
            return QStringLiteral("the lines %1 added").arg(stepName(-origin));
        }
        QString text =
            r.stockLastLine > r.stockLine
                ? QStringLiteral("stock lines %1-%2").arg(r.stockLine).arg(r.stockLastLine)
                : QStringLiteral("stock line %1").arg(r.stockLine);
        if (stockOf(first) == 0)
            text = QStringLiteral("lines added by an earlier step, up to ") + text;
        else if (stockOf(last) == 0)
            text += QStringLiteral(" and lines added by an earlier step");
        return text;
    }

    QString placesText(const CodeLocation &loc) const
    {
        QStringList names;
        for (qsizetype line : loc.placeLines) {
            const qint32 stock = stockOf(line);
            names.append(stock > 0 ? QStringLiteral("stock line %1").arg(stock)
                                   : QStringLiteral("a line %1 added")
                                         .arg(stepName(-m_file.origin.value(line, -1))));
        }
        QString list = names.join(QStringLiteral(", "));
        if (names.size() > 1)
            list = names.mid(0, names.size() - 1).join(QStringLiteral(", ")) +
                   QStringLiteral(" and ") + names.last();
        return list;
    }

    // ---- FIND -----------------------------------------------------------

    void find(const ReadmeStep &step, StepResult &r, qsizetype index, bool deletes)
    {
        const bool inLine = step.role == StepRole::FindInLine;
        CodeSearch search;
        search.afterLine = m_previous;
        search.fragmentsFirst = inLine;
        if (inLine && m_located.valid) {
            search.withinFirst = m_located.first;
            search.withinLast = m_located.last;
        }
        m_replaceStands = false;
        CodeLocation loc = LocateCode(m_file.lines, step.body, search, &m_keys);
        if (!loc.found) {
            m_located = {};
            if (!deletes && !m_failed && replacementStands(index, search, r))
                return;
            fail(r, notFoundMessage(step), StepOutcome::NotFound);
            return;
        }
        setLines(r, loc.firstLine, loc.lastLine);
        r.level = loc.level;
        r.fragment = loc.fragment;
        r.places = qint32(loc.places);
        r.outOfOrder = loc.outOfOrder;
        m_previous = loc.firstLine;

        const QString at = where(loc.firstLine, loc.lastLine);
        if (m_failed) {
            r.outcome = StepOutcome::Skipped;
            r.message = loc.places > 1
                            ? QStringLiteral("Would be at %1 places, %2; not applied: an earlier "
                                             "step of this file failed")
                                  .arg(loc.places)
                                  .arg(placesText(loc))
                            : QStringLiteral("Would be at %1%2; not applied: an earlier step of "
                                             "this file failed")
                                  .arg(at, HowMatched(loc));
        } else {
            r.outcome = loc.places > 1 ? StepOutcome::Ambiguous : StepOutcome::Ok;
            if (loc.places > 1)
                r.message = QStringLiteral("Found at %1 places, %2; the first is used%3")
                                .arg(loc.places)
                                .arg(placesText(loc), HowMatched(loc));
            else
                r.message = QStringLiteral("Found at %1%2").arg(at, HowMatched(loc));
            if (loc.outOfOrder)
                r.message += QStringLiteral("; it stands before the previous match: the steps "
                                            "are out of the file's order");
        }

        m_located.valid = true;
        m_located.first = loc.firstLine;
        m_located.last = loc.lastLine;
        m_located.inLine = inLine && loc.firstLine == loc.lastLine && loc.fragment;
        m_located.partial = loc.fragment;
        m_located.column = loc.fragment ? loc.column : 0;
        m_located.endColumn = loc.fragment ? loc.endColumn : m_file.lines.at(loc.lastLine).size();
        m_located.level = loc.level;
        const QList<QString> code = codeLines(step.body);
        m_located.codeOpensTag = loc.level >= MatchLevel::RemarksIgnored && !code.isEmpty() &&
                                 StartsWithTag(code.first()) &&
                                 !StartsWithTag(m_file.lines.at(loc.firstLine));
        m_located.codeClosesTag = loc.level >= MatchLevel::RemarksIgnored && !code.isEmpty() &&
                                  EndsWithTag(code.last()) &&
                                  !EndsWithTag(m_file.lines.at(loc.lastLine));

        if (deletes && !m_failed) {
            replaceLocated({});
            r.message += QStringLiteral(", and deleted");
        }
    }

    static QList<QString> codeLines(const QStringList &body)
    {
        QList<QString> lines;
        for (const QString &line : body)
            if (!IsBlankLine(line))
                lines.append(line);
        return lines;
    }

    // A FIND that is not found, followed by a REPLACE WITH whose code stands
    // there: the replacement was made before (an update readme run after
    // the install, or the install run twice).
    bool replacementStands(qsizetype index, const CodeSearch &search, StepResult &r)
    {
        const ReadmeStep *next = nextStep(index);
        if (next == nullptr || next->role != StepRole::Replace || codeLines(next->body).isEmpty())
            return false;
        const CodeLocation loc = LocateCode(m_file.lines, next->body, search, &m_keys);
        if (!loc.found || loc.places > 1 || loc.level > MatchLevel::SpaceRunsIgnored)
            return false;
        setLines(r, loc.firstLine, loc.lastLine);
        r.outcome = StepOutcome::Ok;
        r.alreadyApplied = true;
        r.message = QStringLiteral("Already applied: not found, but the code of the REPLACE WITH "
                                   "below stands at %1")
                        .arg(where(loc.firstLine, loc.lastLine));
        m_previous = loc.firstLine;
        m_located = {};
        m_located.valid = true;
        m_located.first = loc.firstLine;
        m_located.last = loc.lastLine;
        m_located.partial = loc.fragment;
        m_located.column = loc.fragment ? loc.column : 0;
        m_located.endColumn = loc.fragment ? loc.endColumn : m_file.lines.at(loc.lastLine).size();
        m_replaceStands = true;
        return true;
    }

    QString notFoundMessage(const ReadmeStep &step)
    {
        QString message = QStringLiteral("Not found in %1").arg(m_path);
        const NearestPlace near = FindNearestPlace(m_file.lines, step.body, &m_keys);
        if (near.line >= 0 && near.count > 0) {
            message += QStringLiteral("; nearest place: %1, where %2 of its %3 stand")
                           .arg(where(near.line, near.line))
                           .arg(near.count)
                           .arg(Lines(near.total));
            const auto [code, file] =
                QuotedDifference(near.codeLine, m_file.lines.value(near.fileLine));
            if (near.differs >= 0)
                message += near.fileLine >= 0
                               ? QStringLiteral("; its line %1, %2, differs from %3, %4")
                                     .arg(near.differs + 1)
                                     .arg(code, where(near.fileLine, near.fileLine), file)
                               : QStringLiteral("; its line %1, %2, is past the end of the file")
                                     .arg(near.differs + 1)
                                     .arg(Quoted(near.codeLine));
        } else if (near.line >= 0) {
            const auto [code, file] = QuotedDifference(near.codeLine, m_file.lines.at(near.line));
            message += QStringLiteral("; nearest place: %1, which shares its first %2 "
                                      "characters; from there the FIND has %3, the file %4")
                           .arg(where(near.line, near.line))
                           .arg(near.sameChars)
                           .arg(code, file);
        } else {
            message += QStringLiteral("; none of its lines stands in the file");
        }
        if (m_failed)
            message += QStringLiteral(" (an earlier step of this file failed, so the code it "
                                      "would have put in is not there)");
        return message;
    }

    bool requireLocated(StepResult &r)
    {
        if (m_located.valid)
            return true;
        fail(r, QStringLiteral("No code is located for this step: a FIND must come first"));
        return false;
    }

    // ---- edits ----------------------------------------------------------

    // The edit's code as it goes into the file: a "?>" or "<?php" that the
    // FIND had and the file lacks is left out of it too.
    QStringList editCode(const QStringList &body) const
    {
        QStringList code = body;
        while (!code.isEmpty() && IsBlankLine(code.first()))
            code.removeFirst();
        while (!code.isEmpty() && IsBlankLine(code.last()))
            code.removeLast();
        if (code.isEmpty())
            return code;
        if (m_located.codeOpensTag && StartsWithTag(code.first())) {
            QString &line = code.first();
            line.remove(line.indexOf(u"?>"), 2);
        }
        if (m_located.codeClosesTag && EndsWithTag(code.last())) {
            QString &line = code.last();
            const qsizetype at = line.lastIndexOf(u"<?");
            line.truncate(at);
        }
        return code;
    }

    void changeLine(qsizetype line, const QString &text)
    {
        m_file.lines[line] = text;
        m_keys.changed(line);
        m_changed = true;
    }

    void insertLines(qsizetype at, const QStringList &lines)
    {
        m_file.insertLines(at, lines, m_step);
        m_keys.inserted(at, lines.size());
        m_changed = true;
    }

    void removeLines(qsizetype at, qsizetype count)
    {
        m_file.removeLines(at, count);
        m_keys.removed(at, count);
        m_changed = true;
    }

    // Puts the code in place of the located code. Whole lines are replaced
    // by the code's lines as written; part of a line keeps the rest of it,
    // before the code's first line and after its last. Returns the lines
    // the code now covers (none when empty and nothing is left).
    void replaceLocated(const QStringList &body)
    {
        const Located at = m_located;
        const qint32 origin = m_file.origin.value(at.first, -1);
        QStringList code = body;
        if (at.partial) {
            const QString before = m_file.lines.at(at.first).left(at.column);
            const QString after = m_file.lines.at(at.last).mid(at.endColumn);
            if (code.isEmpty()) {
                code = QStringList{before + after};
            } else {
                code.first() = before + LeftTrimmed(code.first(), at);
                code.last() = RightTrimmed(code.last(), at) + after;
            }
            if (code.size() == 1 && IsBlankLine(code.first()))
                code.clear(); // nothing is left of the line
        }
        removeLines(at.first, at.last - at.first + 1);
        insertLines(at.first, code);
        // A line edited in part is still the stock file's line.
        if (at.partial && !code.isEmpty())
            m_file.origin[at.first] = origin;
        if (code.isEmpty()) {
            m_located = {};
            m_previous = at.first - 1;
            return;
        }
        m_located.valid = true;
        m_located.partial = false;
        m_located.inLine = false;
        m_located.first = at.first;
        m_located.last = at.first + code.size() - 1;
        m_located.column = 0;
        m_located.endColumn = m_file.lines.at(m_located.last).size();
    }

    static QString LeftTrimmed(const QString &line, const Located &at)
    {
        if (at.level == MatchLevel::Exact)
            return line;
        qsizetype i = 0;
        while (i < line.size() && (line.at(i) == u' ' || line.at(i) == u'\t'))
            ++i;
        return line.mid(i);
    }

    static QString RightTrimmed(const QString &line, const Located &at)
    {
        if (at.level == MatchLevel::Exact)
            return line;
        qsizetype end = line.size();
        while (end > 0 && (line.at(end - 1) == u' ' || line.at(end - 1) == u'\t'))
            --end;
        return line.left(end);
    }

    // True when the code's non-blank lines stand on the file's non-blank
    // lines from `from` on (downwards) or up to `from` (upwards).
    bool standsAt(const QStringList &code, qsizetype from, bool downwards,
                  qsizetype *end = nullptr) const
    {
        QList<QString> lines = codeLines(code);
        if (lines.isEmpty())
            return false;
        if (!downwards)
            std::reverse(lines.begin(), lines.end());
        qsizetype i = from;
        const qsizetype step = downwards ? 1 : -1;
        for (const QString &line : std::as_const(lines)) {
            while (i >= 0 && i < m_file.lines.size() && IsBlankLine(m_file.lines.at(i)))
                i += step;
            if (i < 0 || i >= m_file.lines.size() ||
                !LinesMatch(m_file.lines.at(i), line, MatchLevel::SpaceRunsIgnored))
                return false;
            if (end)
                *end = i;
            i += step;
        }
        return true;
    }

    void replace(const ReadmeStep &step, StepResult &r)
    {
        if (skipped(r))
            return;
        if (!requireLocated(r))
            return;
        const Located at = m_located;
        // The place replaced, as it stood.
        setLines(r, at.first, at.last);
        const QString place = where(at.first, at.last);
        r.outcome = StepOutcome::Ok;
        if (m_replaceStands) {
            m_replaceStands = false;
            r.alreadyApplied = true;
            r.message = QStringLiteral("Already applied: the code stands at %1").arg(place);
            return;
        }
        const QStringList code = editCode(step.body);
        if (replacementStands(at, code)) {
            r.alreadyApplied = true;
            r.message = QStringLiteral("Already applied: the code stands at %1").arg(place);
            return;
        }
        replaceLocated(code);
        const QString verb =
            code.isEmpty() ? QStringLiteral("Deleted") : QStringLiteral("Replaced");
        r.message = at.partial ? QStringLiteral("%1 in %2").arg(verb, place)
                               : QStringLiteral("%1 %2").arg(verb, place);
    }

    // The replacement already stands at the located code: the install
    // played a second time, or a readme's update part after its install part.
    // - Part of a line: the FIND's text stands inside the replacement ("SELECT
    //   a, b," replaced with "SELECT a, b, c,", "$x = 1;" with "//$x = 1;"),
    //   and the whole replacement stands there in the line.
    // - Whole lines: the replacement keeps the FIND's lines and adds lines
    //   around them, and those stand around them already (poll's
    //   viewtopic.php, pms_new's header.php). A replacement that changes the
    //   FIND's lines is never taken for one that stands.
    bool replacementStands(const Located &at, const QStringList &code) const
    {
        if (code.isEmpty())
            return false;
        if (!at.partial)
            return linesStandAround(at, code);
        if (code.size() != 1 || at.first != at.last)
            return false;
        const QString &line = m_file.lines.at(at.first);
        const QString text = LeftTrimmed(RightTrimmed(code.first(), at), at);
        const QStringView found = QStringView(line).mid(at.column, at.endColumn - at.column);
        if (text.size() <= found.size())
            return false;
        for (qsizetype p = text.indexOf(found); p >= 0 && p <= at.column;
             p = text.indexOf(found, p + 1))
            if (QStringView(line).mid(at.column - p).startsWith(text))
                return true;
        return false;
    }

    // The code's lines hold the located lines as one block, and the file's
    // lines around the located ones are the code's others (ends ignored).
    bool linesStandAround(const Located &at, const QStringList &code) const
    {
        const qsizetype found = at.last - at.first + 1;
        if (code.size() <= found)
            return false;
        const auto same = [&](qsizetype codeLine, qsizetype fileLine) {
            return fileLine >= 0 && fileLine < m_file.lines.size() &&
                   QStringView(code.at(codeLine)).trimmed() ==
                       QStringView(m_file.lines.at(fileLine)).trimmed();
        };
        for (qsizetype k = 0; k + found <= code.size(); ++k) {
            bool stands = true;
            for (qsizetype j = 0; j < code.size() && stands; ++j)
                stands = same(j, at.first - k + j);
            if (stands)
                return true;
        }
        return false;
    }

    void add(const ReadmeStep &step, StepResult &r)
    {
        if (skipped(r))
            return;
        if (!requireLocated(r))
            return;
        const QStringList code = editCode(step.body);
        if (code.isEmpty()) {
            fail(r, QStringLiteral("The step holds nothing to add"));
            return;
        }
        const bool after = step.role == StepRole::AddAfter;
        Located &at = m_located;
        QString &edge = m_file.lines[after ? at.last : at.first];
        const QStringView rest =
            after ? QStringView(edge).mid(at.endColumn) : QStringView(edge).left(at.column);
        // The readme leaves it open only when the FIND stops inside a line
        // with code on both sides of it: a FIND that starts a line and stops
        // inside it (AFTER), or starts inside one and ends it (BEFORE), is a
        // long line cut short, as the corpus's authors cut queries, and
        // stands for the whole line.
        const QStringView otherSide = after
                                          ? QStringView(m_file.lines.at(at.first)).left(at.column)
                                          : QStringView(m_file.lines.at(at.last)).mid(at.endColumn);
        const bool restOfLine = at.partial && !IsBlankLine(rest) && !IsBlankLine(otherSide);
        const QString place = where(after ? at.last : at.first, after ? at.last : at.first);
        r.outcome = StepOutcome::Ok;

        // Inside the line: after a find within the line, or, read one of two
        // ways, a one-line code after a FIND that stops inside a line.
        if (code.size() == 1 && (at.inLine || restOfLine)) {
            addInLine(code.first(), after, place, r);
            return;
        }
        addAsLines(code, after, restOfLine, place, r);
    }

    // A one-line code into the edge line of what the FIND located.
    void addInLine(const QString &text, bool after, const QString &place, StepResult &r)
    {
        Located &at = m_located;
        const QString &edge = m_file.lines.at(after ? at.last : at.first);
        const qsizetype column = after ? at.endColumn : at.column;
        const QStringView there =
            after ? QStringView(edge).mid(column) : QStringView(edge).left(column);
        if (after ? there.startsWith(text) : there.endsWith(text)) {
            setLines(r, after ? at.last : at.first, after ? at.last : at.first);
            r.alreadyApplied = true;
            r.message = QStringLiteral("Already applied: the code stands in %1").arg(place);
            if (after)
                at.endColumn += text.size();
            else
                at.column -= text.size();
            return;
        }
        const qsizetype line = after ? at.last : at.first;
        QString changed = edge;
        changed.insert(column, text);
        changeLine(line, changed);
        if (after)
            at.endColumn += text.size();
        else
            at.column += text.size();
        if (!after && at.first == at.last)
            at.endColumn += text.size();
        setLines(r, line, line);
        r.message = QStringLiteral("Added in %1").arg(place);
        if (!at.inLine) {
            r.twoReadings = true;
            r.outcome = StepOutcome::Ambiguous;
            r.message +=
                QStringLiteral(", right %1 the FIND's code; the FIND stops inside the line, "
                               "so the code may instead be meant as a new line %1 it")
                    .arg(after ? QStringLiteral("after") : QStringLiteral("before"));
        }
    }

    // The code as new lines, after the located lines or before them.
    void addAsLines(const QStringList &code, bool after, bool restOfLine, const QString &place,
                    StepResult &r)
    {
        Located &at = m_located;
        qsizetype end = 0;
        if (standsAt(code, after ? at.last + 1 : at.first - 1, after, &end)) {
            r.alreadyApplied = true;
            setLines(r, after ? at.last + 1 : end, after ? end : at.first - 1);
            r.message = QStringLiteral("Already applied: the code stands %1 %2")
                            .arg(after ? QStringLiteral("after") : QStringLiteral("before"), place);
            if (after)
                at.last = end;
            else
                at.first = end;
            return;
        }
        const qsizetype insertAt = after ? at.last + 1 : at.first;
        const bool splitsElse = splitsIfFromElse(insertAt, code);
        insertLines(insertAt, code);
        at.inLine = false;
        if (after) {
            at.last += code.size();
            at.endColumn = m_file.lines.at(at.last).size();
            at.partial = false;
        } else {
            at.first += code.size();
            at.last += code.size();
            m_previous += code.size();
            at.column = 0;
            at.partial = false;
        }
        setLines(r, insertAt, insertAt + code.size() - 1);
        r.message = QStringLiteral("Added %1 %2 %3")
                        .arg(Lines(code.size()),
                             after ? QStringLiteral("after") : QStringLiteral("before"), place);
        if (splitsElse) {
            r.outcome = StepOutcome::Ambiguous;
            r.message += QStringLiteral("; the next line starts with \"else\": the code put in "
                                        "stands between an if and its else, which PHP does not "
                                        "parse (the readme may be written for another version)");
        }
        if (restOfLine) {
            r.twoReadings = true;
            r.outcome = StepOutcome::Ambiguous;
            r.message += QStringLiteral("; the FIND stops inside that line, so the code may "
                                        "instead be meant inside it, right %1 the FIND's code")
                             .arg(after ? QStringLiteral("after") : QStringLiteral("before"));
        }
    }

    // True when code put in before line `at` would stand between an if (or
    // its branch) and the else that follows: the next code line starts with
    // "else" and neither the line before nor the code closes or opens a block.
    bool splitsIfFromElse(qsizetype at, const QStringList &code) const
    {
        static const QRegularExpression elseLine(QStringLiteral("^\\s*(else\\b|elseif\\b)"));
        qsizetype next = at;
        while (next < m_file.lines.size() && IsBlankLine(m_file.lines.at(next)))
            ++next;
        if (next >= m_file.lines.size() || !elseLine.match(m_file.lines.at(next)).hasMatch())
            return false;
        const QString firstCode = codeLines(code).value(0).trimmed();
        if (firstCode.startsWith(u'}') || elseLine.match(firstCode).hasMatch())
            return false;
        qsizetype before = at - 1;
        while (before >= 0 && IsBlankLine(m_file.lines.at(before)))
            --before;
        return before < 0 || !m_file.lines.at(before).trimmed().endsWith(u'{');
    }

    // ADD NEW ELEMENTS OF ARRAY: the entries go at the end of the array the
    // file defines (a language file's), before its closing ");"; the entry
    // above them gains the comma it needs. The readme's remarks ("# For
    // Russian ...") below the entries are not code.
    void addToArray(const ReadmeStep &step, StepResult &r)
    {
        if (skipped(r))
            return;
        QStringList entries;
        for (const QString &line : step.body)
            if (!IsBlankLine(line) && !line.trimmed().startsWith(u'#'))
                entries.append(line);
        if (entries.isEmpty()) {
            fail(r, QStringLiteral("The step holds nothing to add"));
            return;
        }
        qsizetype close = m_file.lines.size() - 1;
        while (close >= 0 && !m_file.lines.at(close).trimmed().startsWith(u");"))
            --close;
        if (close < 0) {
            fail(r, QStringLiteral("No array ends in %1: no line starts with \");\"").arg(m_path));
            return;
        }
        r.outcome = StepOutcome::Ok;
        const QString place = where(close, close);
        qsizetype first = 0;
        if (standsAt(entries, close - 1, false, &first)) {
            setLines(r, first, close - 1);
            r.alreadyApplied = true;
            r.message =
                QStringLiteral("Already applied: the entries stand before the array's end at %1")
                    .arg(place);
            return;
        }
        qsizetype above = close - 1;
        while (above >= 0 && IsBlankLine(m_file.lines.at(above)))
            --above;
        if (above >= 0) {
            const QString line = m_file.lines.at(above);
            const QString trimmed = line.trimmed();
            if (!trimmed.endsWith(u',') && !trimmed.endsWith(u'(') && !trimmed.startsWith(u"//")) {
                // Before a comment after the entry, if any.
                qsizetype end = line.size();
                const qsizetype comment = line.lastIndexOf(u"//");
                if (comment > line.lastIndexOf(u'\'') && comment > line.lastIndexOf(u'"'))
                    end = comment;
                while (end > 0 && (line.at(end - 1) == u' ' || line.at(end - 1) == u'\t'))
                    --end;
                changeLine(above, line.left(end) + u',' + line.mid(end));
            }
        }
        const qsizetype at = above + 1;
        insertLines(at, entries);
        setLines(r, at, at + entries.size() - 1);
        r.message = QStringLiteral("Added %1 to the array that ends at %2")
                        .arg(entries.size() == 1 ? QStringLiteral("1 entry")
                                                 : QStringLiteral("%1 entries").arg(entries.size()),
                             place);
    }

    void addAtEnd(const ReadmeStep &step, StepResult &r)
    {
        if (skipped(r))
            return;
        const QStringList code = editCode(step.body);
        if (code.isEmpty()) {
            fail(r, QStringLiteral("The step holds nothing to add"));
            return;
        }
        r.outcome = StepOutcome::Ok;
        qsizetype first = 0;
        if (standsAt(code, m_file.lines.size() - 1, false, &first)) {
            setLines(r, first, m_file.lines.size() - 1);
            r.alreadyApplied = true;
            r.message = QStringLiteral("Already applied: the code stands at the end of the file");
            return;
        }
        // Joining gives the old last line a line end; the file ends as it did.
        const qsizetype at = m_file.lines.size();
        insertLines(at, code);
        setLines(r, at, m_file.lines.size() - 1);
        r.message = QStringLiteral("Added %1 at the end of the file").arg(Lines(code.size()));
    }

    const QStringList m_readmeLines;
    const PlayOptions m_options;
    QList<ReadmeStep> m_steps;
    QHash<qint32, QString> m_labels; // step number -> the readme's own number
    PlayResult m_result;
    QStringList m_edited;
    QString m_path;
    FileLines m_file;
    QHash<QString, FileLines> m_kept;   // files opened before, as the steps left them
    QSet<QString> m_opaque;             // files an UPLOAD put in that are not text
    QMap<QString, QString> m_deletedBy; // files a DELETE removed: the step, "step 3"
    LineKeys m_keys;
    bool m_open = false;
    bool m_changed = false;
    bool m_failed = false;   // a step of the current file failed: later edits are not applied
    bool m_touching = false; // the previous step worked on the current file
    bool m_replaceStands = false;
    qint32 m_step = 0;
    Located m_located;
    qsizetype m_previous = -1; // first line of the previous match in the file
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
