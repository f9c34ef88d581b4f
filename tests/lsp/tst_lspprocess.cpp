// quillmark-cli lsp as a process, on pipes as an editor starts it: a clean
// shutdown, a client that goes away (its input closed, or its output), a
// broken stream, and a readme of a megabyte typed into.

#include "document/checkreadme.h"
#include "lsp/lsptext.h"
#include "lsp/messagereader.h"
#include "support/clirun.h"
#include "support/lspmessages.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

using namespace quillmark;
using namespace quillmark::test::lsp;
using namespace Qt::StringLiterals;

namespace {

QByteArray Framed(const QJsonObject &object)
{
    return FrameMessage(Message(object));
}

QByteArray Initialize()
{
    return Framed(Request(1, u"initialize"_s)) + Framed(Notification(u"initialized"_s));
}

const QString kUri = u"file:///nowhere/readme.txt"_s;

// The server's messages on its output, as they come.
class Server
{
public:
    Server()
    {
        m_process.start(quillmark::test::CliProgram(), {u"lsp"_s});
        m_process.waitForStarted();
    }
    ~Server()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    void write(const QByteArray &bytes) { m_process.write(bytes); }
    void closeInput() { m_process.closeWriteChannel(); }

    // The next message that satisfies the test, within the time.
    QJsonObject waitFor(const std::function<bool(const QJsonObject &)> &wanted, int timeout = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeout) {
            QByteArray body;
            while (m_reader.next(body) == MessageReader::Status::Message) {
                const QJsonObject message = QJsonDocument::fromJson(body).object();
                if (wanted(message))
                    return message;
            }
            if (!m_process.waitForReadyRead(100) && m_process.state() == QProcess::NotRunning)
                return {};
            m_reader.append(m_process.readAllStandardOutput());
        }
        return {};
    }

    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    MessageReader m_reader;
};

bool IsDiagnostics(const QJsonObject &message)
{
    return message.value(u"method").toString() == u"textDocument/publishDiagnostics";
}

} // namespace

class TestLspProcess : public QObject
{
    Q_OBJECT

private slots:
    void shutdownThenExit();
    void clientClosesItsOutput();
    void clientClosesItsInput();
    void brokenStream();
    void megabyteReadmeTypedInto();
};

void TestLspProcess::shutdownThenExit()
{
    Server server;
    server.write(Initialize());
    QVERIFY(server.waitFor([](const QJsonObject &m) { return m.contains(u"result"); })
                .value(u"result")[u"capabilities"][u"documentSymbolProvider"]
                .toBool());
    server.write(Framed({{u"id"_s, 2}, {u"method"_s, u"shutdown"_s}}));
    server.write(Framed({{u"method"_s, u"exit"_s}}));
    QVERIFY(server.process().waitForFinished(5000));
    QCOMPARE(server.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(server.process().exitCode(), 0);
}

// The editor quit without a word: the server ends, with status 1.
void TestLspProcess::clientClosesItsInput()
{
    Server server;
    server.write(Initialize() + Framed(DidOpen(kUri, u"#---------[ 2. OPEN ]---\r\n"_s)));
    QVERIFY(!server.waitFor(IsDiagnostics).isEmpty());
    server.closeInput();
    QVERIFY(server.process().waitForFinished(5000));
    QCOMPARE(server.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(server.process().exitCode(), 1);
}

// Nobody reads the answers any more: the write fails, and the server ends
// with status 1 instead of being killed by SIGPIPE.
void TestLspProcess::clientClosesItsOutput()
{
    QProcess shell;
    const QString script = uR"(
        { printf '%s' "$1"; sleep 1; printf '%s' "$2"; sleep 2; } | "$0" lsp | head -c 20 >/dev/null
        echo "${PIPESTATUS[1]}")"_s;
    shell.start(u"bash"_s,
                {u"-c"_s, script, quillmark::test::CliProgram(), QString::fromUtf8(Initialize()),
                 QString::fromUtf8(Framed(DidOpen(kUri, u"#---------[ 2. OPEN ]---\r\n"_s)))});
    QVERIFY(shell.waitForFinished(20000));
    QCOMPARE(shell.readAllStandardOutput().trimmed(), "1"_ba);
}

void TestLspProcess::brokenStream()
{
    Server server;
    server.write(Initialize() + "Content-Length: lots\r\n\r\n{}");
    QVERIFY(server.process().waitForFinished(5000));
    QCOMPARE(server.process().exitCode(), 1);
    QVERIFY(server.process().readAllStandardError().contains("Content-Length"));
}

// A readme of a megabyte, opened and typed into: the diagnostics come for
// the typed text, as the lint gives them.
void TestLspProcess::megabyteReadmeTypedInto()
{
    QString text;
    for (int step = 1; text.size() < 1'000'000; ++step) {
        text += u"#---------[ %1. FIND ]---------------------------------------------------\r\n"
                u"\r\n"
                u"echo %1; // a line of code that the step looks for in the file\r\n"
                u"\r\n"_s.arg(step);
    }
    Server server;
    server.write(Initialize() + Framed(DidOpen(kUri, text)));
    const QJsonObject opened = server.waitFor(IsDiagnostics);
    QCOMPARE(opened[u"params"][u"diagnostics"].toArray().size(), CheckReadme(text).size());

    // A key in the middle: step 5000 becomes step 50000.
    const qint64 line = 4999 * 4;
    server.write(
        Framed(DidChange(kUri, 2,
                         QJsonArray{QJsonObject{{u"range"_s, RangeJson(line, 15, line, 15)},
                                                {u"text"_s, u"0"_s}}})));
    const QJsonObject typed = server.waitFor(IsDiagnostics);
    QCOMPARE(typed[u"params"][u"version"].toInt(), 2);
    DocumentText after = text;
    ApplyContentChange(
        after, QJsonObject{{u"range"_s, RangeJson(line, 15, line, 15)}, {u"text"_s, u"0"_s}});
    QVERIFY(after.contains(u"[ 50000. FIND ]"));
    const Findings findings = CheckReadme(after);
    const QJsonArray diagnostics = typed[u"params"][u"diagnostics"].toArray();
    QCOMPARE(diagnostics.size(), findings.size());
    QCOMPARE(diagnostics[0][u"range"][u"start"][u"line"].toInt(), findings[0].line);
    QCOMPARE(diagnostics[0][u"message"].toString(), findings[0].message);
}

QTEST_GUILESS_MAIN(TestLspProcess)
#include "tst_lspprocess.moc"
