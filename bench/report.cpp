// Turns the benchmark results into one table, printed and written with the
// machine's description to a Markdown file.
// Usage: report --core F --window F --startup F [--window-xvfb F]
// [--startup-xvfb F] [--markdown F]; a missing result file leaves its rows out.

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

// A default Result stands for a benchmark that did not run: QHash::value returns one for an
// unknown name, and its ms of 0 is what the Add functions test for. A non-empty error outranks the
// times.
struct Result
{
    double ms = 0;
    double floorMs = 0; // the floor measured in the same rounds, if any
    double chars = 0;
    double linesChanged = -1; // where the operation counts the lines it changed
    QString label;
    QString error;
};

// The medians of a Google Benchmark JSON file, by benchmark name.
QHash<QString, Result> ReadBenchmarks(const QString &path)
{
    // An empty path and a file that cannot be opened both give an empty hash, which main takes as
    // a section to leave out.
    QHash<QString, Result> results;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return results;
    // Google Benchmark writes NaN (the variation of an all-zero counter),
    // which is no JSON.
    static const QRegularExpression notANumber(QStringLiteral("(?<=: )-?(NaN|nan|inf|Infinity)"));
    const QString json =
        QString::fromUtf8(file.readAll()).replace(notANumber, QStringLiteral("null"));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    // A parse error is printed but does not stop the report: the document is then empty, its array
    // of runs too, and the result is an empty hash.
    if (error.error != QJsonParseError::NoError)
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(error.errorString()));
    const QJsonArray runs = document[u"benchmarks"].toArray();
    for (const QJsonValue &value : runs) {
        const QJsonObject run = value.toObject();
        static const QRegularExpression suffixes(
            QStringLiteral("/iterations:\\d+|/repeats:\\d+|/real_time|/manual_time"));
        // "core/Floor/1MB/iterations:5/real_time" becomes "core/Floor/1MB", the form the rows look
        // up. run_name is the same for a benchmark's repetitions and aggregates, so that they land
        // in one entry; name stands in where it is absent.
        const QString name = run[u"run_name"].toString(run[u"name"].toString()).remove(suffixes);
        if (run[u"error_occurred"].toBool()) {
            results[name].error = run[u"error_message"].toString();
            continue;
        }
        // Any failed round shows in the mean of the "failed" counter.
        if (run[u"aggregate_name"].toString() == u"mean" && run[u"failed"].toDouble() > 0)
            results[name].error =
                run[u"label"].toString(QStringLiteral("a round failed its check"));
        // A benchmark of one repetition has no aggregates: its one run stands.
        const QString aggregate = run[u"aggregate_name"].toString();
        // Medians are taken, and a plain run when its name is new. Where plain repetitions come
        // before their aggregates, the first one stands until the median overwrites it. The mean
        // is skipped here, having already left its error in the entry.
        if (aggregate != u"median" && !(aggregate.isEmpty() && !results.contains(name)))
            continue;
        const QString unit = run[u"time_unit"].toString();
        // Brings the time to milliseconds: 250,000 ns gives 0.25. Any other unit, "ms" among them,
        // is taken as it is.
        const double scale = unit == u"ns" ? 1e-6 : unit == u"us" ? 1e-3 : unit == u"s" ? 1e3 : 1;
        // The fields are set one by one, because assigning a whole Result would wipe an error that
        // the mean left earlier.
        Result &r = results[name];
        r.ms = run[u"real_time"].toDouble() * scale;
        r.floorMs = run[u"floor_ms"].toDouble();
        r.chars = run[u"chars"].toDouble();
        // The default of -1 keeps a benchmark without this counter apart from one that changed 0
        // lines.
        r.linesChanged = run[u"lines_changed"].toDouble(-1);
        r.label = run[u"label"].toString();
    }
    return results;
}

// An even count gives the mean of the two middle values: 10, 20, 30, 40 gives 25. A key that is
// absent from the start-up file arrives as an empty array and gives 0.
double Median(const QJsonArray &values)
{
    std::vector<double> v;
    for (const QJsonValue &x : values)
        v.push_back(x.toDouble());
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t mid = v.size() / 2;
    return v.size() % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

// Picks the unit and the decimals by size: 0.25 gives "250.0 µs", 4.2 gives "4.20 ms", 42 gives
// "42.0 ms" and 1500 gives "1.50 s".
QString FormatTime(double ms)
{
    if (ms < 1)
        return QString::number(ms * 1000, 'f', 1) + QStringLiteral(" µs");
    if (ms < 1000)
        return QString::number(ms, 'f', ms < 10 ? 2 : 1) + QStringLiteral(" ms");
    return QString::number(ms / 1000, 'f', 2) + QStringLiteral(" s");
}

QString FormatRatio(double ratio)
{
    const int decimals = ratio < 0.01 ? 4 : ratio < 0.1 ? 3 : 2;
    return QString::number(ratio, 'f', decimals) + QStringLiteral("×");
}

QString FormatRate(double charsPerSecond)
{
    if (charsPerSecond >= 1e10)
        return QString::number(charsPerSecond / 1e9, 'f', 0) + QStringLiteral(" Gchar/s");
    return QString::number(charsPerSecond / 1e6, 'f', 0) + QStringLiteral(" Mchar/s");
}

QString FormatMb(double kb)
{
    return QString::number(kb / 1024, 'f', 1) + QStringLiteral(" MB");
}

// Holds cells ready to print. The figures behind them are gone by then, so whatever is to be
// judged has to be judged before the row is added.
struct Row
{
    QString operation;
    QString size;
    QString time;
    QString ratio;
    QString target;
    QString result; // "pass", "miss", "error" or "—"
};

// Collects rows in the order they are added, which is their order in both outputs. text() is for
// the terminal, markdown() for the file, and count() feeds the summary line.
class Table
{
public:
    void add(Row row) { m_rows.append(std::move(row)); }
    // A row checked against an upper or lower bound on its ratio.
    void check(const QString &operation, const QString &size, const QString &time, double ratio,
               const QString &target, std::optional<double> atMost, std::optional<double> atLeast)
    {
        // A bound that is not given counts as met, and a ratio equal to its bound passes. A ratio
        // that is not a number, as 0 / 0 gives, fails both comparisons and so shows as a miss when
        // a bound is set.
        const bool ok = (!atMost || ratio <= *atMost) && (!atLeast || ratio >= *atLeast);
        add({operation, size, time, FormatRatio(ratio), target, ok ? "pass" : "miss"});
    }
    // The message goes into the target column, as such a row has neither a time nor a ratio to
    // compare.
    void error(const QString &operation, const QString &size, const QString &message)
    {
        add({operation, size, QStringLiteral("—"), QStringLiteral("—"), message,
             QStringLiteral("error")});
    }

    // The match is exact, so rows marked "—" enter none of the summary's three counts.
    int count(const QString &result) const
    {
        return int(std::count_if(m_rows.begin(), m_rows.end(),
                                 [&](const Row &r) { return r.result == result; }));
    }

    QString text() const
    {
        // Round brackets make six zeros; braces would make a list of the two values 6 and 0.
        QList<qsizetype> widths(6, 0);
        const auto cells = [](const Row &r) {
            return QStringList{r.operation, r.size, r.time, r.ratio, r.target, r.result};
        };
        for (const Row &r : withHeader())
            for (int i = 0; i < 6; ++i)
                widths[i] = std::max(widths[i], cells(r)[i].size());
        QString out;
        for (const Row &r : withHeader()) {
            const QStringList c = cells(r);
            // Columns 2 and 3, the time and the ratio, are set to the right so that their ends
            // line up. Two spaces go between columns but not after the last.
            for (int i = 0; i < 6; ++i)
                out += (i >= 2 && i <= 3 ? c[i].rightJustified(widths[i])
                                         : c[i].leftJustified(widths[i])) +
                       (i < 5 ? QStringLiteral("  ") : QString());
            out += u'\n';
        }
        return out;
    }

    QString markdown() const
    {
        QString out =
            QStringLiteral("| operation | size | time / memory | ratio | target | result |\n"
                           "| --- | --- | ---: | ---: | --- | --- |\n");
        for (const Row &r : m_rows) {
            // The bold marks exist only in this output; the stored result stays "miss", which
            // count() looks for.
            const QString result = r.result == u"miss" ? QStringLiteral("**miss**") : r.result;
            // Passing all six strings in one arg call replaces the placeholders together, so a
            // percent sign within a cell is not read as one.
            out += QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 |\n")
                       .arg(r.operation, r.size, r.time, r.ratio, r.target, result);
        }
        return out;
    }

private:
    // The heading becomes an ordinary first row, so that it counts towards the column widths. The
    // list is a copy, and m_rows itself never holds the heading.
    QList<Row> withHeader() const
    {
        QList<Row> rows{{"operation", "size", "time / memory", "ratio", "target", "result"}};
        rows += m_rows;
        return rows;
    }

    QList<Row> m_rows;
};

// These are the last parts of the benchmark names, as in "core/SplitLines/64KB"; a size spelled
// differently there would show up as "not run".
const QStringList kCoreSizes = {"64KB", "1MB", "16MB", "128MB"};

QString DisplaySize(const QString &size)
{
    return QString(size)
        .replace(QStringLiteral("KB"), QStringLiteral(" KB"))
        .replace(QStringLiteral("MB"), QStringLiteral(" MB"));
}

// Sets the core operations against the floor of the same size, then compares an operation's speed
// at 128 MB with its speed at smaller sizes to see whether its cost is linear. The floor rows come
// first, as the base for the ratios below.
void AddCore(Table &table, const QHash<QString, Result> &core)
{
    const QStringList operations = {"SplitLines",    "JoinLines",      "NextStepNumber",
                                    "RenumberSteps", "BuildStepIndex", "ClearHeader",
                                    "Generate",      "ReadHeader"};
    for (const QString &size : kCoreSizes) {
        const Result floor = core.value("core/Floor/" + size);
        table.add({QStringLiteral("core floor: indexOf CR LF"), DisplaySize(size),
                   FormatTime(floor.ms), FormatRatio(1), QStringLiteral("—"), QStringLiteral("—")});
    }
    for (const QString &op : operations) {
        // Filled only for sizes that ran without an error, so the rows on linearity below appear
        // only when both of their sizes are there.
        QHash<QString, double> throughput;
        for (const QString &size : kCoreSizes) {
            const QString name = "core/" + op + "/" + size;
            const Result r = core.value(name);
            const Result floor = core.value("core/Floor/" + size);
            // A missing floor is an error too, since the ratio would divide by zero.
            if (!r.error.isEmpty() || r.ms <= 0 || floor.ms <= 0) {
                table.error(op, DisplaySize(size), r.error.isEmpty() ? "not run" : r.error);
                continue;
            }
            // r.ms / 1000 is seconds: 1,048,576 characters in 2 ms are 524,288,000 a second,
            // printed as "524 Mchar/s".
            throughput[size] = r.chars / (r.ms / 1000);
            table.check(op, DisplaySize(size), FormatTime(r.ms), r.ms / floor.ms,
                        QStringLiteral("≤ 4× floor"), 4.0, std::nullopt);
        }
        // Called below once contains() has found both sizes; operator[] would otherwise add an
        // entry of 0 for a missing one.
        auto speeds = [&](const char *size) {
            return FormatRate(throughput["128MB"]) + QStringLiteral(" / ") +
                   FormatRate(throughput[size]);
        };
        // Speeds are compared here, so higher is better and the bound is a lower one: 400 Mchar/s
        // at 128 MB against 500 at 1 MB gives 0.80, which just passes.
        if (throughput.contains("128MB") && throughput.contains("1MB"))
            table.check(op + " (linear)", QStringLiteral("128 MB vs 1 MB"), speeds("1MB"),
                        throughput["128MB"] / throughput["1MB"],
                        QStringLiteral("≥ 0.80× (chars/s)"), std::nullopt, 0.8);
        // Both beyond the caches and beyond the size malloc keeps for reuse.
        if (throughput.contains("128MB") && throughput.contains("16MB"))
            table.add({op + " (linear)", QStringLiteral("128 MB vs 16 MB"), speeds("16MB"),
                       FormatRatio(throughput["128MB"] / throughput["16MB"]), QStringLiteral("—"),
                       QStringLiteral("—")});
    }
}

const QStringList kWindowSizes = {"64KB", "1MB", "16MB"};

QString WindowSize(const QString &size)
{
    return size == u"1Mlines" ? QStringLiteral("1,000,000 short lines") : DisplaySize(size);
}

// An operation against the floor measured in the same rounds.
void AddAgainstFloor(Table &table, const QHash<QString, Result> &window, const QString &name,
                     const QString &label, const QString &size, const QString &floorName,
                     std::optional<double> atMost)
{
    // The name is put together like "window/Cancel/16MB". Unlike in the core rows, the floor is a
    // field of the same Result and not an entry of its own.
    const Result r = window.value("window/" + name + "/" + size);
    if (!r.error.isEmpty() || r.ms <= 0 || r.floorMs <= 0) {
        table.error(label, WindowSize(size), r.error.isEmpty() ? "not run" : r.error);
        return;
    }
    const QString time =
        FormatTime(r.ms) + QStringLiteral(" (floor ") + FormatTime(r.floorMs) + u')';
    const double ratio = r.ms / r.floorMs;
    // Without a bound the ratio is still shown, but the row has no verdict and leaves the
    // summary's counts unchanged.
    if (atMost)
        table.check(label, WindowSize(size), time, ratio,
                    QStringLiteral("≤ %1× %2").arg(*atMost).arg(floorName), atMost, std::nullopt);
    else
        table.add({label, WindowSize(size), time, FormatRatio(ratio), QStringLiteral("—"),
                   QStringLiteral("—")});
}

// An operation against a time limit (at the sizes given), its floor beside it.
void AddAgainstLimit(Table &table, const QHash<QString, Result> &window, const QString &name,
                     const QString &label, const QString &size, std::optional<double> limitMs)
{
    // The verdict rests on r.ms alone, while the ratio to the floor is printed for comparison.
    // With a limit of 150 ms, 140 ms passes whatever the floor was.
    const Result r = window.value("window/" + name + "/" + size);
    if (!r.error.isEmpty() || r.ms <= 0 || r.floorMs <= 0) {
        table.error(label, WindowSize(size), r.error.isEmpty() ? "not run" : r.error);
        return;
    }
    QString time = FormatTime(r.ms) + QStringLiteral(" (floor ") + FormatTime(r.floorMs) + u')';
    // 0 is a real count and is printed; -1 means that the benchmark gave none.
    if (r.linesChanged >= 0)
        time += QStringLiteral("; %1 lines changed")
                    .arg(QLocale(QLocale::English).toString(qint64(r.linesChanged)));
    const double ratio = r.ms / r.floorMs;
    if (!limitMs) {
        table.add({label, WindowSize(size), time, FormatRatio(ratio), QStringLiteral("—"),
                   QStringLiteral("—")});
        return;
    }
    table.add({label, WindowSize(size), time, FormatRatio(ratio),
               QStringLiteral("≤ ") + FormatTime(*limitMs),
               r.ms <= *limitMs ? QStringLiteral("pass") : QStringLiteral("miss")});
}

// The longest event-loop freeze of the table's operations, per size.
void AddFreezes(Table &table, const QHash<QString, Result> &window, const QString &where)
{
    // where is added to the label to tell runs apart, as in " (Xvfb)", and is empty for the main
    // run.
    for (const QString &size : kWindowSizes) {
        const Result r = window.value("window/Freeze/" + size);
        const QString label = QStringLiteral("longest event-loop freeze of the table") + where;
        if (!r.error.isEmpty() || r.ms <= 0) {
            table.error(label, WindowSize(size), r.error.isEmpty() ? "not run" : r.error);
            continue;
        }
        const QString time = FormatTime(r.ms) + QStringLiteral(" (") + r.label + u')';
        // The limit of 100 ms holds at 1 MB; the other two sizes are shown without a verdict.
        const bool checked = size == u"1MB";
        table.add({label, WindowSize(size), time, QStringLiteral("—"),
                   checked ? QStringLiteral("≤ 100 ms") : QStringLiteral("—"),
                   checked ? (r.ms <= 100 ? QStringLiteral("pass") : QStringLiteral("miss"))
                           : QStringLiteral("—")});
    }
}

// One row per operation on the readme with a line of 20 M characters.
void AddLongLine(Table &table, const QHash<QString, Result> &window, const QString &where)
{
    // The first string completes the benchmark's name, "window/LongLineCtrlEnd/20MBline" for
    // CtrlEnd, and the second goes into the label. A new pair adds a row by itself.
    const std::pair<const char *, const char *> operations[] = {
        {"Open", "Open"},
        {"CtrlEnd", "Ctrl+End"},
        {"CtrlHome", "Ctrl+Home"},
        {"GoToLine", "Go to Line onto it"},
        {"PageDownOntoIt", "Page Down onto it"},
        {"CaretDownOntoIt", "the caret moved down onto it"},
        {"TypeInIt", "a key typed with the caret put inside it"},
        {"StepListClick", "a click on its step in the step list"},
        {"Insert", "Insert"},
        {"Add", "Add"},
        {"Cancel", "Cancel"},
        {"ReNumber", "Re-Number"},
        {"Save", "Save"},
    };
    for (const auto &[name, what] : operations) {
        const Result r =
            window.value(QStringLiteral("window/LongLine%1/20MBline").arg(QLatin1String(name)));
        const QString label = QStringLiteral("freeze with a line of 20 M characters: ") +
                              QString::fromUtf8(what) + where;
        if (!r.error.isEmpty() || r.ms <= 0) {
            table.error(label, QStringLiteral("1 MB + 20 MB line"),
                        r.error.isEmpty() ? "not run" : r.error);
            continue;
        }
        // These rows have no floor, so the ratio column stays a dash and the time alone is judged;
        // exactly 500 ms still passes.
        table.add({label, QStringLiteral("1 MB + 20 MB line"), FormatTime(r.ms),
                   QStringLiteral("—"), QStringLiteral("≤ 500 ms"),
                   r.ms <= 500 ? QStringLiteral("pass") : QStringLiteral("miss")});
    }
}

// Writes the window rows in a fixed order: keystrokes, keys around a pause, Re-Number, the
// operations listed further down, colours, the paste, then the freezes. A benchmark missing from
// the results gives an error row rather than no row, so a renamed one shows.
void AddWindow(Table &table, const QHash<QString, Result> &window)
{
    const QString bareKeystroke = QStringLiteral("bare QPlainTextEdit's keystroke");
    const QString bareKeyAfterPause =
        QStringLiteral("bare QPlainTextEdit's key typed after the same pause");
    const QString bareSet = QStringLiteral("bare setPlainText");
    const QString bareOpen = QStringLiteral("bare QPlainTextEdit opening the file");
    const QString coreScan = QStringLiteral("CR LF scan");
    const std::pair<const char *, const char *> keystrokes[] = {
        {"KeystrokeTop", "keystroke at the top"},
        {"KeystrokeMiddle", "keystroke in the middle"},
        {"KeystrokeEnd", "keystroke at the end"},
        {"KeystrokeBack", "Backspace of a key just typed in the middle"},
    };
    for (const auto &[name, label] : keystrokes) {
        // Keystrokes are held to 2× at all four sizes, unlike Cancel or Open, which are judged at
        // 16 MB alone.
        for (const QString &size : kWindowSizes + QStringList{"1Mlines"})
            AddAgainstFloor(table, window, QString::fromLatin1(name), QString::fromUtf8(label),
                            size, bareKeystroke, 2.0);
    }
    struct Operation
    {
        const char *name;
        const char *label;
        // Points at one of the strings declared above in this function, which outlive the table.
        const QString *floor;
        std::optional<double> atMost; // at 16 MB
    };
    for (const QString &size : kWindowSizes) {
        // This row and Re-Number are judged by a time limit and not by a ratio. The smaller sizes
        // pass nullopt and give a row without a verdict.
        AddAgainstLimit(table, window, QStringLiteral("KeyThenLint"),
                        QStringLiteral("longest freeze after a key in the middle, the step "
                                       "list's refresh 300 ms later included (floor: the bare "
                                       "editor's)"),
                        size, size == u"16MB" ? std::optional<double>(16.0) : std::nullopt);
    }
    for (const QString &size : kWindowSizes)
        AddAgainstFloor(table, window, QStringLiteral("KeyAfterPause"),
                        QStringLiteral("a key typed as the refresh after a pause starts, until "
                                       "shown"),
                        size, bareKeyAfterPause,
                        size == u"16MB" ? std::optional<double>(2.0) : std::nullopt);
    for (const QString &size : kWindowSizes)
        AddAgainstLimit(table, window, QStringLiteral("ReNumber"),
                        QStringLiteral("Re-Number, every number changing (floor: bare "
                                       "setPlainText)"),
                        size, size == u"16MB" ? std::optional<double>(150.0) : std::nullopt);
    const Operation operations[] = {
        {"Cancel", "Cancel", &bareSet, 1.5},
        {"Open", "Open until the text is shown", &bareOpen, 1.0},
        {"OpenWithList", "Open until the step list is complete", &bareOpen, std::nullopt},
        {"InsertAdd", "Insert + Add", &coreScan, 3.0},
        {"InsertAddLongest", "Insert + Add of a new longest line", &coreScan, 3.0},
        {"InsertAddAfterOpen", "Insert + Add, first step after Open", &coreScan, std::nullopt},
        {"Refresh", "Refresh", &bareSet, std::nullopt},
        {"StepListClick", "step-list click", &bareSet, std::nullopt},
        {"Save", "Save", &bareSet, std::nullopt},
        {"CreateHeadersGenerate", "Create Headers + Generate", &bareSet, std::nullopt},
    };
    // At 64 KB and 1 MB the bound is withheld, so Cancel just prints its ratio there and is judged
    // against 1.5× at 16 MB. An entry with nullopt, such as Refresh, is judged at no size.
    for (const Operation &op : operations) {
        for (const QString &size : kWindowSizes)
            AddAgainstFloor(table, window, QString::fromLatin1(op.name),
                            QString::fromUtf8(op.label), size, *op.floor,
                            size == u"16MB" ? op.atMost : std::nullopt);
    }

    // The readme's colours on their own: the editor control with them against
    // the same control without.
    const QString uncoloured = QStringLiteral("the editor without colours");
    for (const QString &size : {QStringLiteral("1MB"), QStringLiteral("16MB")}) {
        AddAgainstFloor(table, window, QStringLiteral("HighlighterKeystroke"),
                        QStringLiteral("colours: keystroke in the middle"), size, uncoloured, 1.5);
        AddAgainstFloor(table, window, QStringLiteral("HighlighterOpen"),
                        QStringLiteral("colours: Open until the lines in view are coloured"), size,
                        uncoloured, 1.2);
    }

    const Result small = window.value("window/PasteLine/64KB");
    const Result large = window.value("window/PasteLine/1MB");
    if (small.ms > 0 && large.ms > 0 && small.error.isEmpty() && large.error.isEmpty()) {
        // Characters per millisecond; the unit cancels out in the ratio. 64 KB in 2 ms and 1 MB in
        // 32 ms are both 32,768, a ratio of 1.00×, whereas a cost growing with the square of the
        // length would give about 0.06×.
        const double smallRate = small.chars / small.ms;
        const double largeRate = large.chars / large.ms;
        table.check(QStringLiteral("one line pasted into the entry box (linear)"),
                    QStringLiteral("1 MB vs 64 KB"),
                    FormatTime(large.ms) + QStringLiteral(" / ") + FormatTime(small.ms),
                    largeRate / smallRate, QStringLiteral("≥ 0.80× (chars/s)"), std::nullopt, 0.8);
    } else {
        table.error(QStringLiteral("one line pasted into the entry box (linear)"),
                    QStringLiteral("1 MB vs 64 KB"),
                    large.error.isEmpty() ? small.error : large.error);
    }

    AddFreezes(table, window, QString());

    // A readme of 1 MB with a line of 20 M characters: every operation of the
    // table once.
    const Result longLine = window.value("window/Freeze/20MBline");
    const QString longLabel = QStringLiteral("longest event-loop freeze of the table, with a "
                                             "line of 20 M characters");
    if (!longLine.error.isEmpty() || longLine.ms <= 0)
        table.error(longLabel, QStringLiteral("1 MB + 20 MB line"),
                    longLine.error.isEmpty() ? "not run" : longLine.error);
    else
        table.add({longLabel, QStringLiteral("1 MB + 20 MB line"),
                   FormatTime(longLine.ms) + QStringLiteral(" (") + longLine.label + u')',
                   QStringLiteral("—"), QStringLiteral("≤ 500 ms"),
                   longLine.ms <= 500 ? QStringLiteral("pass") : QStringLiteral("miss")});
    AddLongLine(table, window, QString());
}

// The keystrokes and the freeze rows again, from a run on an X server.
void AddWindowOnX(Table &table, const QHash<QString, Result> &window)
{
    // The benchmark names are those of AddWindow, looked up in another results file; the "(Xvfb)"
    // in the labels is what tells the rows apart.
    const std::pair<const char *, const char *> keystrokes[] = {
        {"KeystrokeTop", "keystroke at the top (Xvfb)"},
        {"KeystrokeMiddle", "keystroke in the middle (Xvfb)"},
        {"KeystrokeEnd", "keystroke at the end (Xvfb)"},
        {"KeystrokeBack", "Backspace of a key just typed in the middle (Xvfb)"},
    };
    for (const auto &[name, label] : keystrokes) {
        for (const QString &size : kWindowSizes + QStringList{"1Mlines"})
            AddAgainstFloor(table, window, QString::fromLatin1(name), QString::fromUtf8(label),
                            size, QStringLiteral("bare QPlainTextEdit's keystroke"), 2.0);
    }
    AddFreezes(table, window, QStringLiteral(" (Xvfb)"));
    AddLongLine(table, window, QStringLiteral(" (Xvfb)"));
}

// Reads the start-up file, which is not in Google Benchmark's format: under a key such as
// "app_start" stand the arrays "ms" and "peak_kb", and their medians are made here. A file that
// cannot be opened adds no rows and no error. The 16 MB and 64 MB groups follow only if they have
// runs.
void AddStartup(Table &table, const QString &path, const QString &where)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject s = QJsonDocument::fromJson(file.readAll()).object();
    // An absent key gives an undefined JSON value, then an empty array and a median of 0.
    auto ms = [&](const char *key) {
        return Median(s[QLatin1String(key)][u"ms"].toArray());
    };
    auto kb = [&](const char *key) {
        return Median(s[QLatin1String(key)][u"peak_kb"].toArray());
    };
    const int runs = int(s[u"app_start"][u"ms"].toArray().size());
    const QString startRuns = QStringLiteral("median of %1").arg(runs);
    const auto named = [&](const char *label) {
        return QString::fromUtf8(label) + where;
    };

    table.add({named("start-up: minimal Qt window"), startRuns, FormatTime(ms("minimal_start")),
               FormatRatio(1), QStringLiteral("—"), QStringLiteral("—")});
    table.add({named("start-up: minimal Qt window with one label"), startRuns,
               FormatTime(ms("label_start")), FormatRatio(ms("label_start") / ms("minimal_start")),
               QStringLiteral("—"), QStringLiteral("—")});
    // The base is the empty window and not the one with a label, so the font set-up that text
    // needs counts against the program within its 1.5×.
    table.check(named("start-up: Quillmark to first window"), startRuns,
                FormatTime(ms("app_start")), ms("app_start") / ms("minimal_start"),
                QStringLiteral("≤ 1.5× minimal"), 1.5, std::nullopt);
    table.add({named("peak memory: minimal Qt window"), startRuns, FormatMb(kb("minimal_start")),
               FormatRatio(1), QStringLiteral("—"), QStringLiteral("—")});
    table.add({named("peak memory: Quillmark at start-up"), startRuns, FormatMb(kb("app_start")),
               FormatRatio(kb("app_start") / kb("minimal_start")), QStringLiteral("—"),
               QStringLiteral("—")});

    const int memoryRuns = int(s[u"app_open_16mb"][u"ms"].toArray().size());
    // Returning here leaves out the 64 MB rows as well, so those are written only when the 16 MB
    // runs were made.
    if (memoryRuns == 0)
        return;
    const QString memorySize = QStringLiteral("16 MB, median of %1").arg(memoryRuns);
    table.add({named("peak memory: bare QPlainTextEdit, text shown"), memorySize,
               FormatMb(kb("bare_16mb")), FormatRatio(1), QStringLiteral("—"),
               QStringLiteral("—")});
    table.check(named("peak memory: Quillmark after Open, step list complete"), memorySize,
                FormatMb(kb("app_open_16mb")), kb("app_open_16mb") / kb("bare_16mb"),
                QStringLiteral("≤ 1.2× bare QPlainTextEdit"), 1.2, std::nullopt);
    // The session rows are asked for by key, so a file without them loses these two rows and keeps
    // the rest.
    if (s.contains(u"app_session_16mb")) {
        table.add({named("peak memory over a session: bare QPlainTextEdit (open, type, save)"),
                   memorySize, FormatMb(kb("bare_session_16mb")), FormatRatio(1),
                   QStringLiteral("—"), QStringLiteral("—")});
        table.check(named("peak memory over a session: Quillmark (open, type, Re-Number, "
                          "Insert + Add, Save)"),
                    memorySize, FormatMb(kb("app_session_16mb")),
                    kb("app_session_16mb") / kb("bare_session_16mb"),
                    QStringLiteral("≤ 1.2× bare QPlainTextEdit's session"), 1.2, std::nullopt);
    }
    table.add({named("launch to text shown: bare QPlainTextEdit"), memorySize,
               FormatTime(ms("bare_16mb")), FormatRatio(1), QStringLiteral("—"),
               QStringLiteral("—")});
    table.add({named("launch to text shown: Quillmark, through Open"), memorySize,
               FormatTime(ms("app_open_16mb")), FormatRatio(ms("app_open_16mb") / ms("bare_16mb")),
               QStringLiteral("—"), QStringLiteral("—")});

    const int largeRuns = int(s[u"app_open_64mb"][u"ms"].toArray().size());
    if (largeRuns == 0)
        return;
    // The two strings fill %1 and %2 in one call, and the run count then takes %3. 67,108,864
    // characters print as "64 MB"; the format has no decimals, so a text cut a little short of
    // that prints the same.
    const QString largeSize =
        QStringLiteral("%1 MB (%2 lines), median of %3")
            .arg(QString::number(s[u"large_chars"].toDouble() / (1024 * 1024), 'f', 0),
                 QLocale(QLocale::English).toString(qint64(s[u"large_lines"].toDouble())))
            .arg(largeRuns);
    table.add({named("launch to text shown: bare QPlainTextEdit"), largeSize,
               FormatTime(ms("bare_64mb")), FormatRatio(1), QStringLiteral("—"),
               QStringLiteral("—")});
    // At this size the time is judged and the memory just shown, the reverse of the 16 MB rows.
    table.check(named("launch to text shown: Quillmark, through Open"), largeSize,
                FormatTime(ms("app_open_64mb")), ms("app_open_64mb") / ms("bare_64mb"),
                QStringLiteral("≤ 1× bare QPlainTextEdit"), 1.0, std::nullopt);
    table.add({named("peak memory: bare QPlainTextEdit, text shown"), largeSize,
               FormatMb(kb("bare_64mb")), FormatRatio(1), QStringLiteral("—"),
               QStringLiteral("—")});
    table.add({named("peak memory: Quillmark after Open, step list complete"), largeSize,
               FormatMb(kb("app_open_64mb")), FormatRatio(kb("app_open_64mb") / kb("bare_64mb")),
               QStringLiteral("—"), QStringLiteral("—")});
}

// Searches for the first line that begins with key: for "model name : X" the part after the first
// colon is trimmed to "X". A file that cannot be opened and a key that is not found both give an
// empty string.
QString FirstMatch(const QString &path, const QString &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QString l = QString::fromUtf8(line);
        if (l.startsWith(key))
            return l.section(u':', 1).section(u'=', -1).trimmed().remove(u'"');
    }
    return {};
}

#ifdef __clang__
// Adjacent string literals are joined at compile time, so this names the compiler that built this
// program.
constexpr const char *kCompiler = "clang " __clang_version__;
#else
constexpr const char *kCompiler = "g++ " __VERSION__;
#endif

QString LoadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    // "0.52 0.58 0.59 1/467 12345" is cut to its first three fields, the averages over 1, 5 and 15
    // minutes.
    return QString::fromLatin1(file.readAll()).section(u' ', 0, 2);
}

QString Machine()
{
    const QString cpu = FirstMatch(QStringLiteral("/proc/cpuinfo"), QStringLiteral("model name"));
    // MemTotal comes back like "16314320 kB"; the part before the space is the number, and two
    // divisions by 1024 make it 15.6 GB.
    const double memKb = FirstMatch(QStringLiteral("/proc/meminfo"), QStringLiteral("MemTotal"))
                             .section(u' ', 0, 0)
                             .toDouble();
    QString os = FirstMatch(QStringLiteral("/etc/os-release"), QStringLiteral("PRETTY_NAME="));
    if (os.isEmpty())
        os = QSysInfo::prettyProductName();
    // The first three arg calls fill %1 to %3 and the last fills %4 to %9 at once, so the order of
    // its six strings is the order of the fields from the OS on.
    return QStringLiteral("| | |\n| --- | --- |\n"
                          "| CPU | %1 |\n| logical cores | %2 |\n| memory | %3 GB |\n"
                          "| OS | %4, kernel %5 |\n| Qt | %6 |\n| compiler | %7 |\n"
                          "| date | %8 |\n| load average (1, 5, 15 min) | %9 |\n")
        .arg(cpu.isEmpty() ? QSysInfo::currentCpuArchitecture() : cpu)
        .arg(QThread::idealThreadCount())
        .arg(memKb / 1024 / 1024, 0, 'f', 1)
        .arg(os, QSysInfo::kernelVersion(), QString::fromLatin1(qVersion()),
             QString::fromLatin1(kCompiler),
             QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm 'UTC'")),
             LoadAverage());
}

// Goes into the report word for word; as a raw string it keeps the backslashes of the code it
// quotes. It repeats figures that are set in code, such as the 180 to 830 characters of a long
// line. Nothing ties the two together, so a change there has to be made here by hand.
const char *const kMethod = R"md(## How it is measured

- Texts come from the seeded readme generator in `bench/readmegenerator.cpp`: a
  generated header block, then steps of all nine types with PHP and HTML bodies
  (about 40 characters a line on average), with a tail of long lines as real
  readmes have (one code line in twenty-five between 180 and 830 characters:
  the 99th percentile of line lengths is about 340 and the longest about 830,
  as in the 62 corpus readmes, 328 and 828). "1,000,000 short lines" is a
  readme of that many lines of a few characters each. Sizes are in
  characters; the files are one byte a character.
- Core: Google Benchmark, median of 3 repetitions. The floor is one pass of
  `QStringView::indexOf(u"\r\n")` over the same text, in the same run. A core
  operation is linear when its characters per second at 128 MB are at least 80%
  of those at 1 MB. At 1 MB a result string (2 MB) comes back from malloc's free
  memory and stays in the caches; from 16 MB on (32 MB and more, beyond glibc's
  largest mmap threshold) every result string is fresh memory that the kernel
  page-faults in on first touch, and the text no longer fits any cache. The
  "128 MB vs 16 MB" rows compare two sizes on the same side of both limits.
- Window: the real main window on the offscreen platform, driven through its
  buttons, keys, step list, clipboard and header dialog. Every round measures
  its floor and then the operation, so that the two alternate in the same run
  and the ratio is of medians over the same rounds (15 at 64 KB, 9 at 1 MB, 3
  at 16 MB and at 1,000,000 lines; the keystrokes, a fraction of a millisecond
  each, 15 at every size). Each round prepares the window untimed and
  times up to the end of the events the operation queues (repaint, the scroll
  range). Floors: a keystroke is set against the same keystroke at the same
  place in a bare, shown `QPlainTextEdit` of the editor's size holding the same
  text (the keystroke is undone, untimed, after each; "Backspace of a key just
  typed" types the key untimed and times the Backspace that brings the text
  back to the file's); Cancel against a
  fresh, shown, bare `QPlainTextEdit`'s `setPlainText` of the same text;
  Open (in a window that has just started) against such a `QPlainTextEdit`
  opening the same file (its bytes read and decoded, then `setPlainText`, up
  to the end of the events that queues, its paint among them); Insert + Add
  against one CR LF scan of the text. "Open until the text is shown" stops at
  the end of the editor's first paint after the click: a large file's step
  list is then made in slices of about 8 ms on the event loop, which "Open
  until the step list is complete" includes (and the freeze row watches).
  Re-Number puts in (or takes out again) a marker
  numbered 2 above the first step, itself a 1, so that every marker's number
  changes; each round checks that the lines Re-Number changed are all the
  marker lines, and the row gives their count. "A key ... refresh" types one
  key in the middle of the text and then lets the event loop run for 400 ms,
  in which the step list's refresh 300 ms after the key runs: the row is the
  longest freeze of all that, its floor the same in the bare editor. "A key
  typed as the refresh starts" is the turn of the event loop in which that
  refresh runs (what a key pressed then waits for) plus the key itself,
  against the bare editor's key typed after the same pause (one key, then
  the event loop run as long; the first key after a pause costs the bare
  editor too about three times a key typed among others). "A new longest line" adds a body
  line 100 characters longer than any in the document (Add refits the margin
  to it), then undoes the step, untimed. Targets apply at 16 MB, the
  keystrokes' at every size; the smaller sizes show how each cost grows.
- Colours: the editor control holding the text with the readme's colours
  against the same control without them, both shown at the editor's size: a
  keystroke in the middle of the text (undone, untimed), and the text put into
  a fresh control as Open puts it, up to the end of the events it queues (the
  lines in view coloured).
- The paste row puts one line of 64 KB and of 1 MB through the clipboard into
  the entry box of a window with an empty document (its margin is refitted on
  the change) and compares characters per second.
- Freeze: every operation of the table once, with a 1 ms timer running; the
  row gives the longest time the timer could not fire, up to 20 ms after the
  operation's events have run, and the operation it happened in. The row
  "with a line of 20 M characters" runs the same table on a 1 MB readme with
  one code line of 20,000,000 characters three quarters down. The rows "with a
  line of 20 M characters: …" time one operation each on that readme in one
  window, as the longest freeze up to 50 ms after its events: Open, Ctrl+End,
  Ctrl+Home, and those that bring the long line into view (Go to Line to it,
  Page Down onto it, the caret moved down onto it, a key typed with the caret
  put inside it, a click on its step in the step list), then Insert, Add,
  Cancel, Re-Number and Save with it in view.
- Start-up: whole processes, launched alternately; the time runs from the launch
  to the end of the first paint of the first window, and peak memory is the
  process's VmHWM then. The minimal program shows one empty `QWidget`; the row
  with one label shows what the font set-up that any window with text needs
  adds to it. The "(Xvfb)" rows run the same programs on an X server (Xvfb)
  when one can be started. With a document: the program opens the 16 MB file
  through its Open button, the bare program reads the same file into a
  `QPlainTextEdit` of the editor's size; the time runs from the launch to the
  end of the first paint of the text, the peak memory is taken once the step
  list is complete (the bare program: once its events have run). Over a
  session the program then types two keys in the middle (and lets the step
  list's refresh after them run), Re-Numbers, inserts and adds a step and
  saves the file; the bare program types the same keys and saves its text
  (CR LF, Windows-1252), all it can do of those. The 64 MB rows open the
  largest readme Open takes: the generated 64 MB cut at the last line end
  within the 64 MB limit on a file's size.
- The machine may be shared: the load average above says how busy it was.
)md";

// The sections of an earlier file that this report does not write (other
// benchmarks' own tables), to be kept after its own.
QString ForeignSections(const QString &path)
{
    // A report that does not exist yet gives nothing to keep. Text mode turns CR LF into line
    // feeds, so the split leaves no stray carriage returns.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    static const QStringList own = {QStringLiteral("## Machine"), QStringLiteral("## Results"),
                                    QStringLiteral("## How it is measured")};
    QString kept;
    bool keeping = false;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (const QString &line : lines) {
        // Only headings of the first two levels switch keeping on or off, so a "### " line stays
        // with the section it stands in. A title line with one # ends a section and starts none,
        // and what precedes the first heading is dropped.
        if (line.startsWith(QStringLiteral("## ")) || line.startsWith(QStringLiteral("# ")))
            keeping = line.startsWith(QStringLiteral("## ")) && !own.contains(line.trimmed());
        if (keeping)
            kept += line + u'\n';
    }
    // split gives an empty piece after the file's last line break, which adds a line break of its
    // own. Cutting back to one keeps the file from growing by an empty line with each report.
    while (kept.endsWith(QStringLiteral("\n\n")))
        kept.chop(1);
    return kept.isEmpty() ? kept : u'\n' + kept;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    auto option = [&](const char *name) {
        // A missing option and one with nothing after it both give an empty path, which the
        // readers take as no file; args.value returns an empty string when the index is past the
        // end.
        const qsizetype at = args.indexOf(QString::fromLatin1(name));
        return at < 0 ? QString() : args.value(at + 1);
    };

    Table table;
    // An empty result skips the section; otherwise its operations would come out as "not run" one
    // by one.
    if (const auto core = ReadBenchmarks(option("--core")); !core.isEmpty())
        AddCore(table, core);
    if (const auto window = ReadBenchmarks(option("--window")); !window.isEmpty())
        AddWindow(table, window);
    if (const auto onX = ReadBenchmarks(option("--window-xvfb")); !onX.isEmpty())
        AddWindowOnX(table, onX);
    AddStartup(table, option("--startup"), QString());
    AddStartup(table, option("--startup-xvfb"), QStringLiteral(" (Xvfb)"));

    const QString summary = QStringLiteral("%1 targets met, %2 missed, %3 errors")
                                .arg(table.count("pass"))
                                .arg(table.count("miss"))
                                .arg(table.count("error"));
    QTextStream(stdout) << table.text() << '\n' << summary << '\n';

    if (const QString path = option("--markdown"); !path.isEmpty()) {
        // Has to be read before the file is opened for writing, as Truncate empties it at once.
        const QString kept = ForeignSections(path);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            // This is the one failure that changes the exit code; missed targets and error rows
            // end in the return 0 below.
            return 1;
        }
        QTextStream md(&out);
        md << "# Benchmarks\n\n"
           << "Written by `bash scripts/bench.sh`, which builds the bench preset, runs every "
              "benchmark and regenerates this file. Ratios compare figures from the same run.\n\n"
           << "## Machine\n\n"
           << Machine() << "\n## Results\n\n"
           << summary << ".\n\n"
           << table.markdown() << '\n'
           << kMethod << kept;
    }
    return 0;
}
