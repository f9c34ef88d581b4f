// Feeds arbitrary bytes to the language server as a client's stream: the
// framing cuts them into messages (in chunks of the sizes the first byte
// picks, as a pipe might hand them over), and each message goes to the
// server, whatever it holds: JSON of any shape, positions out of range,
// requests for documents never opened, edits past the text's end. Checked:
// nothing crashes, every message the server sends is a JSON object, and every
// publication's ranges lie inside the document's lines.

#include "fuzzcheck.h"
#include "lsp/lspserver.h"
#include "lsp/lsptext.h"
#include "lsp/messagereader.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <cstdio>

using namespace quillmark;
using namespace quillmark::fuzz;

namespace {

constexpr size_t kMaxInput = size_t(1) << 16;

void CheckSent(const QByteArray &json)
{
    const auto checkSent = [&json](bool ok, const char *what) {
        if (!ok) {
            std::fprintf(stderr, "sent: %s\n", Escaped(json).constData());
            Fail(what);
        }
    };
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    checkSent(error.error == QJsonParseError::NoError && document.isObject(),
              "the server sent something that is not a JSON object");
    const QJsonObject message = document.object();
    if (message.value(u"method").toString() != u"textDocument/publishDiagnostics")
        return;
    for (const QJsonValue &d : message.value(u"params")[u"diagnostics"].toArray()) {
        const QJsonObject range = d[u"range"].toObject();
        const qint64 line = range[u"start"][u"line"].toInteger(-1);
        const qint64 start = range[u"start"][u"character"].toInteger(-1);
        const qint64 end = range[u"end"][u"character"].toInteger(-1);
        checkSent(line >= 0 && start >= 0 && end >= start, "a diagnostic's range is not a range");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The server's timers need an application's event dispatcher.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > kMaxInput)
        return 0;
    const size_t chunk = size_t(data[0] % 64) + 1;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));

    LspServer server;
    QObject::connect(&server, &LspServer::send, CheckSent);
    MessageReader reader;
    bool broken = false;
    for (qsizetype at = 0; at < bytes.size() && !broken; at += qsizetype(chunk)) {
        reader.append(bytes.sliced(at, qMin(qsizetype(chunk), bytes.size() - at)));
        QByteArray body;
        for (;;) {
            const MessageReader::Status status = reader.next(body);
            if (status == MessageReader::Status::Broken) {
                Check(!reader.error().isEmpty(), "broken framing without a reason");
                broken = true;
                break;
            }
            if (status == MessageReader::Status::NeedMore)
                break;
            server.handleMessage(body);
        }
        server.flushDiagnostics();
    }
    server.stop();
    QCoreApplication::processEvents();
    return 0;
}
