// The language server in process: the framing, the text kept in step with
// the client's edits, the lifecycle's errors, diagnostics as the lint gives
// them, symbols, code actions, and the source check off the reading thread
// with its stale runs dropped and its requests cancellable.

#include "document/checkreadme.h"
#include "document/renumber.h"
#include "lsp/lspserver.h"
#include "lsp/lsptext.h"
#include "lsp/messagereader.h"
#include "support/lspmessages.h"
#include "support/testfiles.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cstdio>

#include <unistd.h>

using namespace quillmark;
using namespace quillmark::test::lsp;
using namespace Qt::StringLiterals;

namespace {

// The tests never create this folder: the text reaches the server in didOpen, so tests of the
// framing, lint, symbols and mends need no files. Tests that need a config, a forum or a package
// write them into a QTemporaryDir and pass that URI instead.
const QString kUri = u"file:///mods/demo/readme.txt"_s;

const QString kReadme = u"##\r\n"
                        "##        Mod title:  Demo\r\n"
                        "##      Mod version:  1.0\r\n"
                        "##   Works on FluxBB:  1.4.9\r\n"
                        "##           Author:  Ann\r\n"
                        "##\r\n"
                        "\r\n"
                        "#---------[ 1. UPLOAD ]---------------------------------------------\r\n"
                        "\r\n"
                        "files/demo.php to /\r\n"
                        "\r\n"
                        "#---------[ 2. OPEN ]-----------------------------------------------\r\n"
                        "\r\n"
                        "index.php\r\n"
                        "\r\n"
                        "#---------[ 3. FIND ]-----------------------------------------------\r\n"
                        "\r\n"
                        "echo 1;\r\n"
                        "\r\n"
                        "#---------[ 4. AFTER, ADD ]-----------------------------------------\r\n"
                        "\r\n"
                        "echo 2;\r\n"
                        "\r\n"
                        "#---------[ 5. SAVE/UPLOAD ]----------------------------------------\r\n"
                        "\r\n"
                        "#---------[ 6. OPEN ]-----------------------------------------------\r\n"
                        "\r\n"
                        "footer.php\r\n"
                        "\r\n"
                        "#---------[ 7. FIND ]-----------------------------------------------\r\n"
                        "\r\n"
                        "echo 3;\r\n"_s;

// Serves as the whole params of requests that need just a document, and as the base into which
// code action tests insert a range and a context.
QJsonObject TextDocument(const QString &uri = kUri)
{
    return {{u"textDocument"_s, QJsonObject{{u"uri"_s, uri}}}};
}

// A server with a client's side: what it sent, and ways to talk to it.
class Client
{
public:
    // A null runner stands for the ordinary one, so a test passes its own just to control how long
    // a play takes or to count plays.
    explicit Client(std::unique_ptr<SourceCheckRunner> runner = nullptr)
        : server(runner ? std::move(runner) : std::make_unique<SourceCheckRunner>())
    {
        // The connection has no context object, so the lambda runs directly inside the server's
        // emit. Whatever the server answers while handling a message is in `sent` before
        // handleMessage returns, which lets some tests look without running the event loop.
        QObject::connect(&server, &LspServer::send, [this](const QByteArray &json) {
            sent.append(QJsonDocument::fromJson(json).object());
        });
        // With no delay a source check is due as soon as the event loop runs, so tests start one
        // with processEvents() instead of sitting out a pause in typing.
        server.setSourceCheckDelay(0);
    }

    void send(const QJsonObject &message) { server.handleMessage(Message(message)); }

    // Takes id 0 for the handshake and then forgets its messages, so that a test's ids can start
    // at 1 and sent.first() is the first message after initialization.
    void initialize()
    {
        send(Request(0, u"initialize"_s));
        send(Notification(u"initialized"_s));
        sent.clear();
    }

    void open(const QString &text, const QString &uri = kUri) { send(DidOpen(uri, text)); }

    void change(const QJsonArray &changes, int version, const QString &uri = kUri)
    {
        send(DidChange(uri, version, changes));
    }

    // The reply to the request with the id, once it came.
    QJsonObject reply(int id, int timeout = 5000)
    {
        QElapsedTimer clock;
        clock.start();
        // The list is searched before events are processed, so a timeout of 0 still gets one look.
        // A reply that arrives during that one round of events is not seen, which makes reply(id,
        // 0) a check that the answer was already there.
        do {
            for (const QJsonObject &message : std::as_const(sent)) {
                // A message with a method is a request or notification from the server, and such a
                // request may carry the same id as one of the client's. The first match is
                // returned, so a test must not reuse an id.
                if (message.value(u"id") == QJsonValue(id) && !message.contains(u"method"))
                    return message;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        } while (clock.elapsed() < timeout);
        // An empty object means the time ran out; reading a field from it gives an undefined
        // value, so the caller's comparison fails rather than crashes.
        return {};
    }

    // Every publication of diagnostics so far, once the pending ones are out.
    QList<QJsonObject> publications()
    {
        // Publications are put off to the event loop, so one turn of it is needed here. Each call
        // returns the whole list since `sent` was last cleared, in order of arrival; last() is
        // therefore the newest state.
        QCoreApplication::processEvents();
        QList<QJsonObject> out;
        for (const QJsonObject &message : std::as_const(sent)) {
            if (message.value(u"method").toString() == u"textDocument/publishDiagnostics")
                out.append(message.value(u"params").toObject());
        }
        return out;
    }

    LspServer server;
    // Replies and notifications together, in the order sent. Tests clear it before a step whose
    // publications they want to count from zero.
    QList<QJsonObject> sent;
};

// Keeps the order and the duplicates: two findings of one rule give its code twice, which the
// renumbering case in diagnosticsFollowTheText counts on.
QStringList Codes(const QJsonObject &publication)
{
    QStringList codes;
    for (const QJsonValue &d : publication.value(u"diagnostics").toArray())
        codes << d[u"code"].toString();
    return codes;
}

// Applies a WorkspaceEdit's edits of the document (line-content edits, last first).
QString Applied(QString text, const QJsonArray &edits)
{
    QList<QJsonObject> sorted;
    for (const QJsonValue &e : edits)
        sorted.append(e.toObject());
    // Working from the bottom up keeps the line numbers of the edits still to come valid, even if
    // an edit adds or removes lines. The order compares start lines alone, so two edits on one
    // line would be applied in no particular order.
    std::sort(sorted.begin(), sorted.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a[u"range"][u"start"][u"line"].toInt() > b[u"range"][u"start"][u"line"].toInt();
    });
    for (const QJsonObject &edit : sorted) {
        // A TextEdit calls its replacement newText and a content change calls it text. Renaming
        // the field lets ApplyContentChange do the work, the function that editsKeepTheText tests
        // by itself.
        QJsonObject change{{u"range"_s, edit[u"range"]}, {u"text"_s, edit[u"newText"]}};
        DocumentText t = text;
        ApplyContentChange(t, change);
        text = t;
    }
    return text;
}

// A play that takes its time and counts the plays it finished.
std::unique_ptr<SourceCheckRunner> SlowRunner(std::atomic<int> &plays, int milliseconds)
{
    return std::make_unique<SourceCheckRunner>(
        [&plays, milliseconds](QStringView readme, const SourceTree &tree, const ModPackage &) {
            // The sleep comes before the count, so a count of 0 shows that no play had got past
            // its wait. The package argument is ignored: a test about uploaded files needs the
            // ordinary runner.
            QThread::msleep(milliseconds);
            ++plays;
            return PlayReadme(readme, tree);
        });
}

} // namespace

class TestLspServer : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests in the order declared, and takes a slot ending in
    // _data as the table of rows for the test of the same name.
    void framing_data();
    void framing();
    void brokenFraming_data();
    void brokenFraming();
    void editsKeepTheText_data();
    void editsKeepTheText();
    void lifecycleErrors();
    void diagnosticsFollowTheText();
    void symbolsNestUnderTheirFile();
    void markerMends_data();
    void markerMends();
    void renumberAndFormatting();
    void sourceCheckOffTheReadingThread();
    void staleRunsAreDropped();
    void hoverWaitsAndCanBeCancelled();
    void badConfigIsShown();
    void fillLineNumbers();
    void packageOnTheUploadLines();
    void unreadablePackageIsSaidOnce();
    void sourceCheckUploadsThePackage();

private:
    // Declared outside the slots section, so Qt Test does not run it as a test.
    QString forumWithConfig(QTemporaryDir &dir, const QString &readme);
};

void TestLspServer::framing_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QList<QByteArray>>("bodies");
    QTest::addColumn<int>("chunk"); // bytes handed over at a time

    // The second body holds an é, two bytes in UTF-8, so it is 10 bytes long but 9 characters. A
    // reader that counted characters would cut it one byte short.
    const QByteArray two = FrameMessage("{\"a\":1}") + FrameMessage("{\"b\":\"\xC3\xA9\"}");
    const QList<QByteArray> bodies{"{\"a\":1}", "{\"b\":\"\xC3\xA9\"}"};
    QTest::newRow("two at once") << two << bodies << int(two.size());
    QTest::newRow("a byte at a time") << two << bodies << 1;
    QTest::newRow("seven at a time") << two << bodies << 7;
    QTest::newRow("other headers, any case")
        << QByteArray("content-length: 2\r\nContent-Type: application/vscode-jsonrpc; "
                      "charset=utf-8\r\n\r\n{}")
        << QList<QByteArray>{"{}"} << 5;
    // A length of 0 is a whole message with an empty body, not a sign to wait for more. The chunk
    // of 100 is longer than the stream, which the loop in framing() has to clamp.
    QTest::newRow("empty body") << QByteArray("Content-Length: 0\r\n\r\n") << QList<QByteArray>{""}
                                << 100;
}

// Bodies are cut by their length in bytes, whatever the pipe's chunks.
void TestLspServer::framing()
{
    QFETCH(QByteArray, stream);
    QFETCH(QList<QByteArray>, bodies);
    QFETCH(int, chunk);
    MessageReader reader;
    QList<QByteArray> got;
    for (qsizetype at = 0; at < stream.size(); at += chunk) {
        // The last chunk is cut to what is left, since sliced() must not reach past the end: a
        // stream of 20 bytes in sevens is handed over as 7, 7 and 6.
        reader.append(
            QByteArrayView(stream).sliced(at, qMin<qsizetype>(chunk, stream.size() - at)));
        QByteArray body;
        // One chunk may complete several messages, as in the row "two at once", so the reader is
        // drained before more is appended. It stops at the first status that is not Message,
        // normally because the next body is still incomplete.
        while (reader.next(body) == MessageReader::Status::Message)
            got.append(body);
    }
    QCOMPARE(got, bodies);
}

void TestLspServer::brokenFraming_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::newRow("no length") << QByteArray("Content-Type: x\r\n\r\n{}");
    QTest::newRow("not a number") << QByteArray("Content-Length: 1x\r\n\r\n{}");
    QTest::newRow("no colon") << QByteArray("Content-Length 2\r\n\r\n{}");
    // The length does not fit in 32 bits. It must be refused from the header alone: no body
    // follows, and a reader that waited for one would never report Broken.
    QTest::newRow("too large") << QByteArray("Content-Length: 99999999999\r\n\r\n");
    // There is no line end anywhere in these 9000 bytes, so the reader has to give up on the
    // headers by their size instead of buffering without limit.
    QTest::newRow("headers without end") << QByteArray(9000, 'x');
}

void TestLspServer::brokenFraming()
{
    QFETCH(QByteArray, stream);
    MessageReader reader;
    reader.append(stream);
    QByteArray body;
    QCOMPARE(reader.next(body), MessageReader::Status::Broken);
    QVERIFY(!reader.error().isEmpty());
}

void TestLspServer::editsKeepTheText_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QJsonObject>("change");
    QTest::addColumn<QString>("after");

    const auto range = [](int l, int c, int el, int ec, const QString &text) {
        return QJsonObject{{u"range"_s, RangeJson(l, c, el, ec)}, {u"text"_s, text}};
    };
    QTest::newRow("type a character")
        << u"ab\r\ncd"_s << range(1, 1, 1, 1, u"x"_s) << u"ab\r\ncxd"_s;
    QTest::newRow("join two lines")
        << u"ab\r\ncd\r\nef"_s << range(0, 2, 1, 0, u""_s) << u"abcd\r\nef"_s;
    // The client's line ends, whatever they are, become CR LF.
    QTest::newRow("paste LF lines")
        << u"ab"_s << range(0, 1, 0, 1, u"1\n2\r3\r\n"_s) << u"a1\r\n2\r\n3\r\nb"_s;
    // Column 9 of a two-character line is taken as the line's end, as the protocol asks, so the
    // text goes in before the line break and not into the next line.
    QTest::newRow("past the line's end")
        << u"ab\r\ncd"_s << range(0, 9, 0, 9, u"!"_s) << u"ab!\r\ncd"_s;
    QTest::newRow("past the last line") << u"ab"_s << range(5, 0, 5, 0, u"!"_s) << u"ab!"_s;
    // A change without a range replaces the whole document, and its line ends are converted like
    // those of a paste.
    QTest::newRow("whole text") << u"ab"_s << QJsonObject{{u"text"_s, u"x\ny"_s}} << u"x\r\ny"_s;
    // Columns count UTF-16 units. The emoji takes two, at columns 1 and 2, so column 3 lies
    // between it and the b; counting code points would put the c after the b.
    QTest::newRow("surrogate pair")
        << u"a\U0001F600b"_s << range(0, 3, 0, 3, u"c"_s) << u"a\U0001F600cb"_s;
}

void TestLspServer::editsKeepTheText()
{
    QFETCH(QString, before);
    QFETCH(QJsonObject, change);
    QFETCH(QString, after);
    DocumentText text = before;
    ApplyContentChange(text, change);
    QCOMPARE(text, after);
}

void TestLspServer::lifecycleErrors()
{
    Client client;
    client.send(Request(1, u"textDocument/documentSymbol"_s, TextDocument()));
    // The error codes here are those of JSON-RPC and the protocol: -32002 for a request before
    // initialize, -32601 for an unknown method, -32700 for text that does not parse, -32600 for a
    // request after shutdown.
    QCOMPARE(client.reply(1)[u"error"][u"code"].toInt(), -32002);
    client.initialize();
    client.send(Request(2, u"textDocument/rename"_s, TextDocument()));
    QCOMPARE(client.reply(2)[u"error"][u"code"].toInt(), -32601);
    client.server.handleMessage(QByteArray("{not json"));
    // A message that does not parse has no id to look a reply up by, so the error is taken as the
    // last message sent.
    QCOMPARE(client.sent.last().value(u"error")[u"code"].toInt(), -32700);

    QSignalSpy exits(&client.server, &LspServer::exitRequested);
    client.send(Request(3, u"shutdown"_s));
    QVERIFY(client.reply(3).contains(u"result"));
    client.send(Request(4, u"textDocument/documentSymbol"_s, TextDocument()));
    QCOMPARE(client.reply(4)[u"error"][u"code"].toInt(), -32600);
    client.send(Notification(u"exit"_s));
    QCOMPARE(exits.size(), 1);
    // The signal's argument is the exit code: 0 when shutdown came before exit, 1 when it did not,
    // which the second client below shows.
    QCOMPARE(exits.first().first().toInt(), 0);

    Client leaving;
    QSignalSpy early(&leaving.server, &LspServer::exitRequested);
    leaving.initialize();
    leaving.send(Notification(u"exit"_s));
    QCOMPARE(early.first().first().toInt(), 1);
}

// What the lint finds, where it finds it, published once per batch of
// changes, and again as the author types.
void TestLspServer::diagnosticsFollowTheText()
{
    Client client;
    client.initialize();
    const QString text = QString(kReadme).replace(u"[ 3. FIND ]"_s, u"[ 3 FIND ]"_s);
    client.open(text);
    QList<QJsonObject> published = client.publications();
    QCOMPARE(published.size(), 1);
    const QJsonArray diagnostics = published[0][u"diagnostics"].toArray();
    // The expected values come from running the lint on the same text, so the loop checks how
    // findings are turned into diagnostics, not the lint's rules. Zero-based lines and columns
    // pass through unchanged.
    const Findings findings = CheckReadme(text);
    QCOMPARE(diagnostics.size(), findings.size());
    for (qsizetype i = 0; i < findings.size(); ++i) {
        const QJsonObject d = diagnostics[i].toObject();
        QCOMPARE(d[u"code"].toString(), findings[i].rule);
        QCOMPARE(d[u"message"].toString(), findings[i].message);
        QCOMPARE(d[u"range"][u"start"][u"line"].toInt(), findings[i].line);
        QCOMPARE(d[u"range"][u"start"][u"character"].toInt(), findings[i].column);
        // The protocol numbers an error 1 and a warning 2; a finding that is not a warning is
        // expected as an error.
        QCOMPARE(d[u"severity"].toInt(), findings[i].severity == Severity::Warning ? 2 : 1);
        QVERIFY(d[u"codeDescription"][u"href"].toString().endsWith(u'#' + findings[i].rule));
    }
    // Names the rule outright, so the comparison above cannot pass with two empty lists.
    QCOMPARE(Codes(published[0]), QStringList{u"marker-number-separator"_s});

    // Typing the missing full stop, a key at a time, then misnumbering a step.
    client.sent.clear();
    // In "#---------[ 3 FIND ]" the 3 is at column 12 and the space at column 13, so inserting
    // there gives "3. FIND". The next change replaces the 4 of "4. AFTER, ADD", columns 12 to 13,
    // with a 9.
    client.change({QJsonObject{{u"range"_s, RangeJson(15, 13, 15, 13)}, {u"text"_s, u"."_s}}}, 2);
    client.change({QJsonObject{{u"range"_s, RangeJson(19, 12, 19, 13)}, {u"text"_s, u"9"_s}}}, 3);
    published = client.publications();
    QCOMPARE(published.size(), 1); // both changes, one publication
    QCOMPARE(published[0][u"version"].toInt(), 3);
    // One wrong number breaks the sequence twice: 9 does not follow 3, and the 5 after it does not
    // follow 9.
    QCOMPARE(Codes(published[0]),
             (QStringList{u"step-number-sequence"_s, u"step-number-sequence"_s}));
    QCOMPARE(published[0][u"diagnostics"][0][u"range"][u"start"][u"line"].toInt(), 19);
    QCOMPARE(published[0][u"diagnostics"][0][u"message"].toString(),
             u"step 9 follows step 3; 4 was expected"_s);

    client.sent.clear();
    // Closing publishes an empty list, without which the client would go on showing the findings
    // of a document that is no longer open.
    client.send(Notification(u"textDocument/didClose"_s, TextDocument()));
    published = client.publications();
    QCOMPARE(published.size(), 1);
    QVERIFY(published[0][u"diagnostics"].toArray().isEmpty());
}

void TestLspServer::symbolsNestUnderTheirFile()
{
    Client client;
    client.initialize();
    client.open(kReadme);
    client.send(Request(1, u"textDocument/documentSymbol"_s, TextDocument()));
    const QJsonArray symbols = client.reply(1)[u"result"].toArray();
    QStringList outline;
    for (const QJsonValue &symbol : symbols) {
        outline << symbol[u"name"].toString();
        for (const QJsonValue &child : symbol[u"children"].toArray()) {
            outline << u"  "_s + child[u"name"].toString();
            // A child lies inside its file.
            QVERIFY(child[u"range"][u"end"][u"line"].toInt() <=
                    symbol[u"range"][u"end"][u"line"].toInt());
        }
    }
    // An OPEN becomes a symbol named after its file, with the marker moved to the detail, and
    // takes the steps up to the next OPEN as children. The UPLOAD belongs to no opened file and so
    // stands at the top level.
    QCOMPARE(outline,
             (QStringList{u"1. UPLOAD"_s, u"index.php"_s, u"  3. FIND"_s, u"  4. AFTER, ADD"_s,
                          u"  5. SAVE/UPLOAD"_s, u"footer.php"_s, u"  7. FIND"_s}));
    QCOMPARE(symbols[1][u"detail"].toString(), u"2. OPEN"_s);
    QCOMPARE(symbols[1][u"kind"].toInt(), 1); // File
    QCOMPARE(symbols[1][u"selectionRange"][u"start"][u"line"].toInt(), 11);
    QCOMPARE(symbols[1][u"range"][u"end"][u"line"].toInt(), 24);
}

void TestLspServer::markerMends_data()
{
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QString>("mended");
    // The rule the lint must report before the mend. A marker with several faults, as in "all
    // three", names just one of them here.
    QTest::addColumn<QString>("rule");

    QTest::newRow("no full stop") << u"#---------[ 3 FIND ]---"_s << u"#---------[ 3. FIND ]---"_s
                                  << u"marker-number-separator"_s;
    QTest::newRow("no space") << u"#---------[ 3.FIND ]---"_s << u"#---------[ 3. FIND ]---"_s
                              << u"marker-number-separator"_s;
    // Two things are put right at once: the space after the colon goes and the parenthesis is
    // closed, while the number 1044 is kept.
    QTest::newRow("reference unclosed")
        << u"#---------[ 3. FIND (line: 1044 ]---"_s << u"#---------[ 3. FIND (line:1044) ]---"_s
        << u"line-reference-form"_s;
    QTest::newRow("bare reference")
        << u"#---------[ 3. FIND line 17 ]---"_s << u"#---------[ 3. FIND (line:17) ]---"_s
        << u"line-reference-form"_s;
    QTest::newRow("miscased type")
        << u"#---------[ 3. Find ]---"_s << u"#---------[ 3. FIND ]---"_s << u"step-type-unknown"_s;
    QTest::newRow("all three") << u"#---------[ 3 After, Add (line 9 ]---"_s
                               << u"#---------[ 3. AFTER, ADD (line:9) ]---"_s
                               << u"marker-number-separator"_s;
}

// Each mend offered puts the marker right: the lint no longer finds the fault.
void TestLspServer::markerMends()
{
    QFETCH(QString, marker);
    QFETCH(QString, mended);
    QFETCH(QString, rule);
    const QString text = QString(kReadme).replace(
        u"#---------[ 3. FIND ]-----------------------------------------------"_s, marker);
    Client client;
    client.initialize();
    client.open(text);
    const QJsonArray diagnostics = client.publications().first()[u"diagnostics"].toArray();
    QVERIFY(Codes(client.publications().first()).contains(rule));
    QJsonObject params = TextDocument();
    params.insert(u"range"_s, RangeJson(15, 0, 15, 0));
    params.insert(u"context"_s, QJsonObject{{u"diagnostics"_s, diagnostics},
                                            {u"only"_s, QJsonArray{u"quickfix"_s}}});
    client.send(Request(1, u"textDocument/codeAction"_s, params));
    const QJsonArray actions = client.reply(1)[u"result"].toArray();
    // One action mends the whole marker, even where several rules complain about it, so the author
    // need not apply three fixes whose ranges overlap.
    QCOMPARE(actions.size(), 1);
    const QJsonObject action = actions[0].toObject();
    QCOMPARE(action[u"kind"].toString(), u"quickfix"_s);
    QVERIFY(!action[u"diagnostics"].toArray().isEmpty());
    const QString after = Applied(text, action[u"edit"][u"changes"][kUri].toArray());
    QCOMPARE(SplitLines(after)[15], mended);
    const QStringList mendable{u"marker-number-separator"_s, u"line-reference-form"_s,
                               u"step-type-unknown"_s};
    // Checked with the lint and not just by the expected text. Findings on other lines, or of
    // rules that have no mend, do not count against the action.
    for (const Finding &finding : CheckReadme(after))
        QVERIFY2(finding.line != 15 || !mendable.contains(finding.rule), qPrintable(finding.rule));
}

void TestLspServer::renumberAndFormatting()
{
    // The steps now read 1, 2, 3, 5, 5, 2, 7. Counting through them turns the second 5 position's
    // predecessor into 4 and the 2 into 6, and leaves the other five markers as they were.
    const QString text = QString(kReadme)
                             .replace(u"[ 4. AFTER"_s, u"[ 5. AFTER"_s)
                             .replace(u"[ 6. OPEN"_s, u"[ 2. OPEN"_s);
    Client client;
    client.initialize();
    client.open(text);
    QJsonObject params = TextDocument();
    // The range is at the top of the file, away from the misnumbered markers, and no diagnostics
    // are passed: Re-Number is offered for the document as a whole.
    params.insert(u"range"_s, RangeJson(0, 0, 0, 0));
    params.insert(u"context"_s, QJsonObject{{u"diagnostics"_s, QJsonArray()}});
    client.send(Request(1, u"textDocument/codeAction"_s, params));
    const QJsonArray actions = client.reply(1)[u"result"].toArray();
    QCOMPARE(actions.size(), 1);
    QCOMPARE(actions[0][u"title"].toString(), u"Re-Number"_s);
    const QJsonArray edits = actions[0][u"edit"][u"changes"][kUri].toArray();
    QCOMPARE(edits.size(), 2); // the two markers Re-Number changes, and no other line
    QCOMPARE(Applied(text, edits), RenumberSteps(text));

    client.send(Request(2, u"textDocument/formatting"_s, TextDocument()));
    QCOMPARE(client.reply(2)[u"result"].toArray(), edits);
    // Opening the same URI again replaces the server's text. This one is numbered in order, so
    // formatting has no edits to return.
    client.open(kReadme);
    client.send(Request(3, u"textDocument/formatting"_s, TextDocument()));
    QVERIFY(client.reply(3)[u"result"].toArray().isEmpty());
}

// A forum folder named by a .quillmark.toml above the readme's folder (which
// holds nothing else, so is no package); the readme's URI.
QString TestLspServer::forumWithConfig(QTemporaryDir &dir, const QString &readme)
{
    using quillmark::test::WriteFileBytes;
    WriteFileBytes(dir.filePath(u"forum/index.php"_s), "<?php\n\necho 1;\n");
    WriteFileBytes(dir.filePath(u"forum/footer.php"_s), "<?php\necho 4;\n");
    // The relative source is resolved to the forum folder beside the config, though the readme
    // lies one level further down, in mod.
    WriteFileBytes(dir.filePath(u".quillmark.toml"_s), "source = \"forum\"\n");
    WriteFileBytes(dir.filePath(u"mod/readme.txt"_s), readme.toUtf8());
    return UriOfLocalPath(dir.filePath(u"mod/readme.txt"_s));
}

// A slow play never holds up the next request, and its findings join the
// lint's when it is done.
void TestLspServer::sourceCheckOffTheReadingThread()
{
    QTemporaryDir dir;
    const QString uri = forumWithConfig(dir, kReadme);
    std::atomic<int> plays = 0;
    Client client(SlowRunner(plays, 400));
    client.initialize();
    client.open(kReadme, uri);
    QElapsedTimer clock;
    clock.start();
    client.send(Request(1, u"textDocument/documentSymbol"_s, TextDocument(uri)));
    QVERIFY(!client.reply(1).isEmpty());
    // The bound is half the play's 400 ms: a server that ran the play before answering could not
    // meet it. The count of 0 below confirms that no play had finished by then.
    QVERIFY2(clock.elapsed() < 200, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(plays.load(), 0);
    QCOMPARE(Codes(client.publications().first()), QStringList());

    // The first publication holds the lint's findings alone, here none; the second joins the
    // play's to them.
    QTRY_COMPARE_WITH_TIMEOUT(client.publications().size(), 2, 5000);
    const QJsonObject played = client.publications().last();
    QCOMPARE(Codes(played), QStringList{u"source-not-found"_s}); // "echo 3;" is not in footer.php
    // A finding of the play names the forum it was played against as its source, unlike the lint's
    // and the package's, whose source is "quillmark".
    QVERIFY(played[u"diagnostics"][0][u"source"].toString().endsWith(u"/forum"));
    QCOMPARE(played[u"diagnostics"][0][u"range"][u"start"][u"line"].toInt(), 29);
}

// Typing while the forum is played: the runs for older texts never report,
// and what is reported is the play of the text as it now is.
void TestLspServer::staleRunsAreDropped()
{
    QTemporaryDir dir;
    // Every text but the last opens a file the forum lacks.
    const QString first = QString(kReadme).replace(u"footer.php"_s, u"nofile0.php"_s);
    const QString uri = forumWithConfig(dir, first);
    std::atomic<int> plays = 0;
    Client client(SlowRunner(plays, 300));
    client.initialize();
    client.open(first, uri);
    QCoreApplication::processEvents(); // the first run starts
    int version = 1;
    for (const QString &file : {u"nofile1.php"_s, u"nofile2.php"_s, u"footer.php"_s}) {
        client.send(Notification(
            u"textDocument/didChange"_s,
            {{u"textDocument"_s, QJsonObject{{u"uri"_s, uri}, {u"version"_s, ++version}}},
             {u"contentChanges"_s, QJsonArray{QJsonObject{{u"range"_s, RangeJson(27, 0, 27, 99)},
                                                          {u"text"_s, file}}}}}));
        // Lets the server act on each text before the next arrives; otherwise the changes would be
        // handled as one batch and no run would go stale.
        QCoreApplication::processEvents();
    }
    QTRY_VERIFY_WITH_TIMEOUT(Codes(client.publications().last()).contains(u"source-not-found"_s),
                             5000);
    // Three changes numbered from 2 make the last one version 4, the text that opens footer.php
    // again.
    QCOMPARE(client.publications().last()[u"version"].toInt(), 4);
    // Longer than two plays of 300 ms, so a run started for an older text has time to finish and,
    // if it were not dropped, to publish source-missing-file.
    QTest::qWait(700); // a stale run would have reported by now
    for (const QJsonObject &published : client.publications())
        QVERIFY(!Codes(published).contains(u"source-missing-file"_s));
    // Four texts were seen but fewer than four plays finished: a text replaced before its turn is
    // never played.
    QVERIFY2(plays.load() < 4, qPrintable(QString::number(plays.load())));
}

// Once the forum's play of the text is in, Fill line numbers writes where
// each FIND's code was found into its marker, and nothing else.
void TestLspServer::fillLineNumbers()
{
    QTemporaryDir dir;
    const QString uri = forumWithConfig(dir, kReadme);
    Client client;
    client.initialize();
    client.open(kReadme, uri);
    QJsonObject params{{u"textDocument"_s, QJsonObject{{u"uri"_s, uri}}},
                       {u"range"_s, RangeJson(0, 0, 0, 0)},
                       {u"context"_s, QJsonObject{{u"only"_s, QJsonArray{u"source"_s}}}}};
    // The action is built from the play's results, so it has to wait for the second publication;
    // after the first there is just the lint.
    QTRY_VERIFY_WITH_TIMEOUT(client.publications().size() >= 2, 5000); // the play is in
    client.send(Request(1, u"textDocument/codeAction"_s, params));
    const QJsonArray actions = client.reply(1)[u"result"].toArray();
    QCOMPARE(actions.size(), 1);
    QCOMPARE(actions[0][u"title"].toString(), u"Fill line numbers"_s);
    const QJsonArray edits = actions[0][u"edit"][u"changes"][uri].toArray();
    QCOMPARE(edits.size(), 1); // the second FIND was not found: its marker stays
    // "echo 1;" was found on the forum file's third line. The reference goes in before the bracket
    // and the row of dashes behind it keeps its length.
    QCOMPARE(SplitLines(Applied(kReadme, edits))[15],
             u"#---------[ 3. FIND (line:3) ]-----------------------------------------------"_s);

    // The forum's file changes and the readme is saved: the forum is read again.
    quillmark::test::WriteFileBytes(dir.filePath(u"forum/index.php"_s), "<?php\necho 1;\n");
    const qsizetype before = client.publications().size();
    client.send(Notification(u"textDocument/didSave"_s,
                             {{u"textDocument"_s, QJsonObject{{u"uri"_s, uri}}}}));
    // A save leads to two more publications, the lint's and then the play's. Waiting for just one
    // could ask for the action before the new play is in.
    QTRY_VERIFY_WITH_TIMEOUT(client.publications().size() >= before + 2, 5000);
    client.send(Request(2, u"textDocument/codeAction"_s, params));
    const QJsonArray again = client.reply(2)[u"result"][0][u"edit"][u"changes"][uri].toArray();
    // The first action's edits were never sent to the server, so its text is still kReadme and the
    // new edits are applied to that.
    QCOMPARE(SplitLines(Applied(kReadme, again))[15],
             u"#---------[ 3. FIND (line:2) ]-----------------------------------------------"_s);
}

// A config file that cannot be read is said, and the lint goes on with the defaults.
void TestLspServer::badConfigIsShown()
{
    QTemporaryDir dir;
    quillmark::test::WriteFileBytes(dir.filePath(u".quillmark.toml"_s), "fail_on = 1\n");
    const QString uri = UriOfLocalPath(dir.filePath(u"readme.txt"_s));
    Client client;
    client.initialize();
    client.open(QString(kReadme).replace(u"[ 3. FIND ]"_s, u"[ 3 FIND ]"_s), uri);
    // No events are processed between opening and this line, so the message is sent while didOpen
    // is handled, ahead of any diagnostics.
    QCOMPARE(client.sent.first()[u"method"].toString(), u"window/showMessage"_s);
    const QString message = client.sent.first()[u"params"][u"message"].toString();
    QVERIFY2(message.contains(u".quillmark.toml:1: \"fail_on\" is no setting"),
             qPrintable(message));
    QCOMPARE(Codes(client.publications().first()), QStringList{u"marker-number-separator"_s});
}

void TestLspServer::hoverWaitsAndCanBeCancelled()
{
    QTemporaryDir dir;
    const QString uri = forumWithConfig(dir, kReadme);
    std::atomic<int> plays = 0;
    Client client(SlowRunner(plays, 300));
    client.initialize();
    client.open(kReadme, uri);
    QJsonObject params{{u"textDocument"_s, QJsonObject{{u"uri"_s, uri}}},
                       {u"position"_s, PositionJson(17, 2)}};
    client.send(Request(1, u"textDocument/hover"_s, params));
    client.send(Request(2, u"textDocument/definition"_s, params));
    client.send(Notification(u"$/cancelRequest"_s, {{u"id"_s, 1}}));
    // The timeout of 0 shows that the cancelled hover is answered at once, with the protocol's
    // code for a cancelled request, and not when the 300 ms play ends.
    QCOMPARE(client.reply(1, 0)[u"error"][u"code"].toInt(), -32800);

    // The definition waited for the play: the forum's file at the found line.
    const QJsonArray locations = client.reply(2)[u"result"].toArray();
    QCOMPARE(locations.size(), 1);
    QCOMPARE(locations[0][u"uri"].toString(), UriOfLocalPath(dir.filePath(u"forum/index.php"_s)));
    QCOMPARE(locations[0][u"range"][u"start"][u"line"].toInt(), 2);

    client.send(Request(3, u"textDocument/hover"_s, params));
    // The play's result for this text is kept, so a later hover is answered without waiting for
    // another play.
    const QString hover = client.reply(3, 0)[u"result"][u"contents"][u"value"].toString();
    QVERIFY2(hover.contains(u"`index.php`, line 3, found exactly"), qPrintable(hover));
    // Not a FIND: nothing to say.
    params.insert(u"position"_s, PositionJson(13, 0));
    client.send(Request(4, u"textDocument/hover"_s, params));
    // isNull() is false for an undefined value, so this also fails if no reply came: the server
    // must answer with an explicit null.
    QVERIFY(client.reply(4, 0)[u"result"].isNull());
}

// The diagnostics' rule, line and severity, in their order.
QStringList Placed(const QJsonObject &publication)
{
    QStringList placed;
    for (const QJsonValue &d : publication.value(u"diagnostics").toArray())
        placed << u"%1 %2 %3"_s.arg(d[u"code"].toString())
                      .arg(d[u"range"][u"start"][u"line"].toInt())
                      .arg(d[u"severity"].toInt());
    return placed;
}

// The readme's folder holds its mod's files: as `check` does without
// --package, the package's findings are published on the UPLOAD's lines,
// and follow the text as the author types.
void TestLspServer::packageOnTheUploadLines()
{
    using quillmark::test::WriteFileBytes;
    QTemporaryDir dir;
    QVERIFY(WriteFileBytes(dir.filePath(u"files/demo.php"_s), "<?php\n"));
    QVERIFY(WriteFileBytes(dir.filePath(u"files/helper.php"_s), "<?php\n"));
    QVERIFY(WriteFileBytes(dir.filePath(u"licence.txt"_s), "GPL\n")); // a document: no finding
    const QString uri = UriOfLocalPath(dir.filePath(u"readme.txt"_s));
    const QString text = QString(kReadme).replace(
        u"files/demo.php to /\r\n"_s, u"files/demo.php to /\r\nfiles/helpr.php to /include/\r\n"_s);
    Client client;
    client.initialize();
    client.open(text, uri);
    const QJsonObject published = client.publications().last();
    // helper.php is the name the error suggests, so it is not also "not uploaded".
    QCOMPARE(Placed(published), QStringList{u"package-missing-file 10 1"_s});
    QCOMPARE(published[u"diagnostics"][0][u"message"].toString(),
             u"\"files/helpr.php\" is not in the package; did you mean \"files/helper.php\"?"_s);
    QCOMPARE(published[u"diagnostics"][0][u"source"].toString(), u"quillmark"_s);

    // The name put right, then its line removed: helper.php is not uploaded.
    const auto edit = [&](const QJsonObject &range, const QString &typed, int version) {
        client.change({QJsonObject{{u"range"_s, range}, {u"text"_s, typed}}}, version, uri);
        return Placed(client.publications().last());
    };
    // In "files/helpr.php" the r is at column 10, so typing an e there gives "files/helper.php",
    // which the package has.
    QCOMPARE(edit(RangeJson(10, 10, 10, 10), u"e"_s, 2), QStringList());
    QCOMPARE(edit(RangeJson(10, 0, 11, 0), u""_s, 3), QStringList{u"package-not-uploaded 7 2"_s});

    // A readme that uploads nothing does not own the files around it.
    client.open(QString(kReadme).replace(u"[ 1. UPLOAD ]"_s, u"[ 1. OPEN ]"_s), uri);
    QVERIFY(!Codes(client.publications().last()).join(u' ').contains(u"package-"));

    // The config's ignore applies to them as to the lint's.
    QVERIFY(WriteFileBytes(dir.filePath(u".quillmark.toml"_s),
                           "ignore = [\"package-missing-file\"]\n"));
    // A new client opens the readme after the config is written, so the settings are in place from
    // the first lint. Ignoring the misspelt name does not bring helper.php up as not uploaded
    // instead.
    Client configured;
    configured.initialize();
    configured.open(text, uri);
    QCOMPARE(Placed(configured.publications().last()), QStringList());
}

// A package folder that cannot be read (a name not UTF-8) is said once, in
// the words `check` prints, and the lint goes on; a save lists it again.
void TestLspServer::unreadablePackageIsSaidOnce()
{
    using quillmark::test::WriteFileBytes;
    QTemporaryDir dir;
    QVERIFY(WriteFileBytes(dir.filePath(u"files/demo.php"_s), "<?php\n"));
    // The byte E9 followed by a full stop is not valid UTF-8. The path is built as bytes and
    // opened with fopen because a QString could not carry this name through unchanged.
    const QByteArray latin1 = QFile::encodeName(dir.filePath(u"files"_s)) + "/caf\xe9.png";
    std::FILE *file = std::fopen(latin1.constData(), "wb");
    QVERIFY(file);
    std::fclose(file);
    const QString uri = UriOfLocalPath(dir.filePath(u"readme.txt"_s));
    Client client;
    // Counts the messages shown since initialize(), so the size stays at 1 while nothing new is
    // said and becomes 2 after the save.
    const auto said = [&] {
        QCoreApplication::processEvents(); // the publication, and what it had to say
        QStringList messages;
        for (const QJsonObject &message : std::as_const(client.sent))
            if (message[u"method"].toString() == u"window/showMessage")
                messages << message[u"params"][u"message"].toString();
        return messages;
    };
    client.initialize();
    client.open(QString(kReadme).replace(u"[ 3. FIND ]"_s, u"[ 3 FIND ]"_s), uri);
    QCOMPARE(said().size(), 1);
    QVERIFY2(said().first().contains(u", whose name is not UTF-8"), qPrintable(said().first()));
    QCOMPARE(Codes(client.publications().last()), QStringList{u"marker-number-separator"_s});
    // Corrects the marker as in diagnosticsFollowTheText. The lint follows the edit, but the
    // package's error is not repeated for each change.
    client.change({QJsonObject{{u"range"_s, RangeJson(15, 13, 15, 13)}, {u"text"_s, u"."_s}}}, 2,
                  uri);
    QCOMPARE(Codes(client.publications().last()), QStringList());
    QCOMPARE(said().size(), 1);
    client.send(Notification(u"textDocument/didSave"_s, TextDocument(uri)));
    QCOMPARE(Codes(client.publications().last()), QStringList());
    QCOMPARE(said().size(), 2);
    QCOMPARE(::unlink(latin1.constData()), 0); // which QTemporaryDir could not reach
}

// With a forum configured, the play uploads the package's files: the OPEN
// of an uploaded file edits it, as `check` plays it.
void TestLspServer::sourceCheckUploadsThePackage()
{
    using quillmark::test::WriteFileBytes;
    QTemporaryDir dir;
    // The first OPEN now names demo.php and its FIND "echo 5;", neither of which is in the forum
    // folder; both come from the file that step 1 uploads to the root.
    const QString readme =
        QString(kReadme).replace(u"index.php"_s, u"demo.php"_s).replace(u"echo 1;"_s, u"echo 5;"_s);
    const QString uri = forumWithConfig(dir, readme);
    // This file turns the mod folder, so far holding just the readme, into a package.
    QVERIFY(WriteFileBytes(dir.filePath(u"mod/files/demo.php"_s), "<?php\necho 5;\n"));
    // Uses the ordinary runner, since SlowRunner plays without the package.
    Client client;
    client.initialize();
    client.open(readme, uri);
    QTRY_COMPARE_WITH_TIMEOUT(client.publications().size(), 2, 5000);
    // Without the package, demo.php would be missing from the forum.
    QCOMPARE(Codes(client.publications().last()), QStringList{u"source-not-found"_s});
    QCOMPARE(client.publications().last()[u"diagnostics"][0][u"range"][u"start"][u"line"].toInt(),
             29);
}

// Sets up a QCoreApplication without a GUI, which supplies the event loop that the publications,
// the delayed checks and the waiting macros depend on.
QTEST_GUILESS_MAIN(TestLspServer)
#include "tst_lspserver.moc"
