// The language server's answer to a keystroke in a 1 MB readme: from the
// didChange to the publishDiagnostics framed for the wire, in process and
// through quillmark-cli lsp on pipes as an editor runs it, and in process
// with the readme in its mod's package (the package's findings made too),
// beside the floor (one indexOf pass over the text) measured interleaved in
// the same run.
//   quillmark-bench-lsp [--rounds N]

#include "lsp/lspserver.h"
#include "lsp/lsptext.h"
#include "lsp/messagereader.h"
#include "readmegenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>

using namespace quillmark;
using namespace quillmark::bench;

namespace {

// The elapsed time of one call in milliseconds, read in nanoseconds and divided by 1e6, so
// 2,500,000 ns comes back as 2.5. What the caller prepares outside the lambda stays out of the
// figure.
double TimeMs(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return double(clock.nsecsElapsed()) / 1e6;
}

// The list is taken by value so that sorting leaves the caller's rounds in their order. An even
// count gives the upper of the two middle values, 3 for 1, 2, 3, 4; an empty list gives 0, as when
// a failed check keeps the loop from running.
double Median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

qsizetype FloorPass(QStringView text)
{
    qsizetype breaks = 0;
    for (qsizetype pos = text.indexOf(kLineBreak); pos >= 0;
         pos = text.indexOf(kLineBreak, pos + kLineBreak.size()))
        ++breaks;
    return breaks;
}

const QString kUri = QStringLiteral("file:///bench/readme.txt");

QByteArray Body(const QJsonObject &object)
{
    QJsonObject message = object;
    message.insert(QStringLiteral("jsonrpc"), QStringLiteral("2.0"));
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}

QByteArray Initialize()
{
    return Body({{QStringLiteral("id"), 1},
                 {QStringLiteral("method"), QStringLiteral("initialize")},
                 {QStringLiteral("params"), QJsonObject()}});
}

QByteArray DidOpen(const QString &text, const QString &uri = kUri)
{
    return Body({{QStringLiteral("method"), QStringLiteral("textDocument/didOpen")},
                 {QStringLiteral("params"),
                  QJsonObject{{QStringLiteral("textDocument"),
                               QJsonObject{{QStringLiteral("uri"), uri},
                                           {QStringLiteral("languageId"), QStringLiteral("text")},
                                           {QStringLiteral("version"), 1},
                                           {QStringLiteral("text"), text}}}}}});
}

// A key typed in the middle of the text, or taken back (odd versions).
QByteArray Keystroke(int version, qint64 line, const QString &uri = kUri)
{
    // Version 2 puts an x at the start of the line and version 3 deletes that one character again,
    // so the text never drifts more than one character from the file as long as the versions are
    // sent in order, starting at 2.
    const bool type = version % 2 == 0;
    return Body(
        {{QStringLiteral("method"), QStringLiteral("textDocument/didChange")},
         {QStringLiteral("params"),
          QJsonObject{
              {QStringLiteral("textDocument"),
               QJsonObject{{QStringLiteral("uri"), uri}, {QStringLiteral("version"), version}}},
              {QStringLiteral("contentChanges"),
               QJsonArray{QJsonObject{
                   {QStringLiteral("range"), RangeJson(line, 0, line, type ? 0 : 1)},
                   {QStringLiteral("text"), type ? QStringLiteral("x") : QString()}}}}}}});
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int rounds = 21;
    const QStringList args = app.arguments();
    // With no value after the option, args.value gives an empty string, toInt gives 0 and qMax
    // turns that into one round.
    if (const qsizetype at = args.indexOf(QStringLiteral("--rounds")); at >= 0)
        rounds = qMax(1, args.value(at + 1).toInt());
    QTextStream out(stdout);

    const QString text = GenerateReadme(k1M).text;
    const qint64 middle = FloorPass(text) / 2;
    // Volatile makes the compiler carry out the stores, so the timed results count as used.
    volatile qsizetype sink = 0;

    // In process: the server's own work, and the bytes it would write.
    LspServer server;
    QByteArray written;
    // Framing happens inside the send handler, so its cost falls within the timed call. Each
    // message replaces the one before, which leaves the last one in written.
    QObject::connect(&server, &LspServer::send,
                     [&written](const QByteArray &json) { written = FrameMessage(json); });
    server.handleMessage(Initialize());
    server.handleMessage(DidOpen(text));
    server.flushDiagnostics();

    // The same readme in its mod's package: a folder holding it and a file.
    QTemporaryDir packageDir;
    const QString readmePath = packageDir.filePath(QStringLiteral("readme.txt"));
    bool ok = WriteReadmeFile(readmePath, text) &&
              QDir(packageDir.path()).mkdir(QStringLiteral("files")) &&
              WriteReadmeFile(packageDir.filePath(QStringLiteral("files/mod.php")),
                              QStringLiteral("<?php\r\n"));
    const QString packageUri = UriOfLocalPath(readmePath);
    LspServer packaged;
    QByteArray packagedWritten;
    QObject::connect(&packaged, &LspServer::send, [&packagedWritten](const QByteArray &json) {
        packagedWritten = FrameMessage(json);
    });
    packaged.handleMessage(Initialize());
    packaged.handleMessage(DidOpen(text, packageUri));
    packaged.flushDiagnostics();
    // Looks for a finding about the package in the last message sent; without it the third row
    // would time a plain text check under the wrong name.
    ok = ok && packagedWritten.contains("package-not-uploaded");

    // Through the program: the same messages on its pipes.
    QProcess program;
    program.start(QStringLiteral(QUILLMARK_CLI), {QStringLiteral("lsp")});
    program.waitForStarted();
    MessageReader reader;
    // Whole messages already buffered are taken first, because one read may carry several; others,
    // such as the answer to initialize, are skipped. The 10 s limit applies to each wait for more
    // bytes, and running into it returns false.
    const auto nextDiagnostics = [&] {
        QByteArray body;
        for (;;) {
            while (reader.next(body) == MessageReader::Status::Message) {
                if (body.contains("\"textDocument/publishDiagnostics\""))
                    return true;
            }
            if (!program.waitForReadyRead(10000))
                return false;
            reader.append(program.readAllStandardOutput());
        }
    };
    program.write(FrameMessage(Initialize()) + FrameMessage(DidOpen(text)));
    // The answer to didOpen is consumed here; left in the pipe, it would be taken for the answer
    // to the first key and the later rounds would run one message behind. The call stands before
    // the && so that it runs even when ok is already false.
    ok = nextDiagnostics() && ok;

    QList<double> floor, inProcess, throughPipes, inPackage;
    for (int r = 0; r < rounds && ok; ++r) {
        floor << TimeMs([&] { sink = sink + FloorPass(text); });
        // Built before the clock starts. didOpen sent version 1, so the first round sends 2.
        const QByteArray key = Keystroke(2 + r, middle);
        inProcess << TimeMs([&] {
            server.handleMessage(key);
            server.flushDiagnostics();
            sink = sink + written.size();
        });
        throughPipes << TimeMs([&] {
            program.write(FrameMessage(key));
            ok = nextDiagnostics() && ok;
        });
        const QByteArray packagedKey = Keystroke(2 + r, middle, packageUri);
        inPackage << TimeMs([&] {
            packaged.handleMessage(packagedKey);
            packaged.flushDiagnostics();
            sink = sink + packagedWritten.size();
        });
    }
    // Closing the program's input tells it that no more messages come; it then has 5 s to end.
    program.closeWriteChannel();
    program.waitForFinished(5000);

    // ok covers the whole run: one failed check marks all three rows as failed, whatever their
    // times.
    const auto row = [&](const QString &name, const QList<double> &measured) {
        const double ms = Median(measured);
        out << QStringLiteral("| %1 | %2 ms | %3 ms | %4× | < 50 ms | %5 |\n")
                   .arg(name)
                   .arg(Median(floor), 0, 'f', 2)
                   .arg(ms, 0, 'f', 2)
                   .arg(ms / Median(floor), 0, 'f', 1)
                   .arg(!ok       ? QStringLiteral("failed")
                        : ms < 50 ? QStringLiteral("pass")
                                  : QStringLiteral("fail"));
    };
    out << "| language server, a key in 1 MB | floor: one indexOf pass | measured | ratio | "
           "target | |\n| --- | --- | --- | --- | --- | --- |\n";
    row(QStringLiteral("didChange to publishDiagnostics, in process"), inProcess);
    row(QStringLiteral("the same through `quillmark-cli lsp` on pipes"), throughPipes);
    row(QStringLiteral("in process, the readme in its mod's package"), inPackage);
    // Only failed checks change the exit code; a row at 50 ms or more prints "fail" and still
    // exits with 0.
    return ok ? 0 : 1;
}
