// Runs the start-up and memory programs as whole processes, several times and
// interleaved, and writes what they reported to a JSON file for the report.
// Usage: startuprunner --app P --minimal P --bare P --out FILE [--runs N]
//        [--memory-runs N] [--large-runs N] [--platform NAME]
// Memory runs open the 16 MB readme, and go through a session with it; large
// runs open the largest readme Open takes (64 MB).
// The platform (offscreen unless given, "xcb" for an X server such as Xvfb
// named by DISPLAY) is the one the programs run on.

#include "files/readmefile.h"
#include "readmegenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

using namespace quillmark::bench;

namespace {

struct Report
{
    double shownMs = -1;
    qint64 peakKb = -1;
};

qint64 MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

QString g_platform = QStringLiteral("offscreen");

Report Launch(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), g_platform);
    environment.insert(QStringLiteral("QUILLMARK_BENCH_LAUNCH_NS"), QString::number(MonotonicNs()));
    process.setProcessEnvironment(environment);
    process.start();
    if (!process.waitForFinished(300'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        qFatal("%s did not end cleanly: %s", qPrintable(program),
               process.readAllStandardError().constData());

    const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
    static const QRegularExpression line(QStringLiteral("shown_ms=([0-9.]+) peak_rss_kb=([0-9]+)"));
    const QRegularExpressionMatch match = line.match(output);
    if (!match.hasMatch())
        qFatal("%s reported nothing: %s", qPrintable(program), qPrintable(output));
    if (output.contains(QStringLiteral("messages=")) &&
        !output.contains(QStringLiteral("messages=0")))
        qFatal("%s showed a message box: %s", qPrintable(program), qPrintable(output));
    return {match.captured(1).toDouble(), match.captured(2).toLongLong()};
}

struct Series
{
    QJsonArray ms;
    QJsonArray kb;
    void add(const Report &r)
    {
        ms.append(r.shownMs);
        kb.append(r.peakKb);
    }
    QJsonObject json() const
    {
        return {{QStringLiteral("ms"), ms}, {QStringLiteral("peak_kb"), kb}};
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    auto option = [&](const char *name, const QString &fallback = QString()) {
        const qsizetype at = args.indexOf(QString::fromLatin1(name));
        return at < 0 ? fallback : args.value(at + 1);
    };
    const QString appPath = option("--app");
    const QString minimalPath = option("--minimal");
    const QString barePath = option("--bare");
    const QString outPath = option("--out");
    const int runs = option("--runs", QStringLiteral("11")).toInt();
    const int memoryRuns = option("--memory-runs", QStringLiteral("3")).toInt();
    const int largeRuns = option("--large-runs", QStringLiteral("2")).toInt();
    g_platform = option("--platform", g_platform);
    if (appPath.isEmpty() || minimalPath.isEmpty() || barePath.isEmpty() || outPath.isEmpty()) {
        std::fprintf(stderr,
                     "usage: %s --app P --minimal P --bare P --out FILE [--runs N] "
                     "[--memory-runs N] [--large-runs N]\n",
                     argv[0]);
        return 2;
    }

    // One unrecorded run each first, so that every recorded run finds the
    // libraries and fonts in the page cache.
    const QStringList withLabel{QStringLiteral("--label")};
    Launch(appPath, {});
    Launch(minimalPath, {});
    Launch(minimalPath, withLabel);
    Series appStart;
    Series minimalStart;
    Series labelStart;
    for (int i = 0; i < runs; ++i) {
        appStart.add(Launch(appPath, {}));
        minimalStart.add(Launch(minimalPath, {}));
        labelStart.add(Launch(minimalPath, withLabel));
    }

    QTemporaryDir dir;
    const QString document = dir.filePath(QStringLiteral("readme-16mb.txt"));
    const GeneratedReadme readme = GenerateReadme(k16M);
    if (!dir.isValid() || !WriteReadmeFile(document, readme.text))
        qFatal("cannot write %s", qPrintable(document));
    Series appOpen;
    Series bare;
    Series appSession;
    Series bareSession;
    for (int i = 0; i < memoryRuns; ++i) {
        appOpen.add(Launch(appPath, {QStringLiteral("--open"), document}));
        bare.add(Launch(barePath, {document}));
        appSession.add(Launch(appPath, {QStringLiteral("--work"), document}));
        bareSession.add(Launch(barePath, {QStringLiteral("--work"), document}));
    }

    // The largest readme Open takes: the generated 64 MB cut at the last
    // line end within the limit on a file's size.
    const QString large = dir.filePath(QStringLiteral("readme-64mb.txt"));
    double largeChars = 0;
    double largeLines = 0;
    Series appLarge;
    Series bareLarge;
    if (largeRuns > 0) {
        GeneratedReadme big = GenerateReadme(64 * 1024 * 1024);
        const qsizetype cut = big.text.lastIndexOf(u"\r\n", quillmark::kMaxOpenBytes - 2);
        big.text.truncate(cut + 2);
        largeChars = double(big.text.size());
        largeLines = double(big.text.count(u"\r\n"));
        if (!WriteReadmeFile(large, big.text))
            qFatal("cannot write %s", qPrintable(large));
    }
    for (int i = 0; i < largeRuns; ++i) {
        appLarge.add(Launch(appPath, {QStringLiteral("--open"), large}));
        bareLarge.add(Launch(barePath, {large}));
    }

    const QJsonObject result{
        {QStringLiteral("document_chars"), double(readme.text.size())},
        {QStringLiteral("app_start"), appStart.json()},
        {QStringLiteral("minimal_start"), minimalStart.json()},
        {QStringLiteral("label_start"), labelStart.json()},
        {QStringLiteral("platform"), g_platform},
        {QStringLiteral("app_open_16mb"), appOpen.json()},
        {QStringLiteral("bare_16mb"), bare.json()},
        {QStringLiteral("app_session_16mb"), appSession.json()},
        {QStringLiteral("bare_session_16mb"), bareSession.json()},
        {QStringLiteral("large_chars"), largeChars},
        {QStringLiteral("large_lines"), largeLines},
        {QStringLiteral("app_open_64mb"), appLarge.json()},
        {QStringLiteral("bare_64mb"), bareLarge.json()},
    };
    QFile out(outPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(QJsonDocument(result).toJson()) < 0)
        qFatal("cannot write %s", qPrintable(outPath));
    return 0;
}
