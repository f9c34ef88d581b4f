/*
 * Runs the language server over two descriptors until the client exits or the connection fails.
 * Input is read when the notifier fires, cut into messages by the MessageReader and passed to the
 * LspServer, whose replies come back through its send signal and are written out framed. All ways
 * out go through finish, which sets the status and ends the event loop.
 */
#include "lsp/lspconnection.h"

#include "lsp/lspserver.h"
#include "lsp/messagereader.h"

#include <QEventLoop>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace quillmark {

namespace {

// write may take only part of the bytes, so the loop goes on from where it stopped. A result of 0
// counts as failure, as trying again could go on forever.
bool WriteAll(int fd, const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

} // namespace

int RunLanguageServer(int input, int output)
{
    // A client that closes its end must end the server, not kill it mid-write.
    std::signal(SIGPIPE, SIG_IGN);

    LspServer server;
    QEventLoop loop;
    MessageReader reader;
    int status = 1;
    bool done = false;
    // Only the first call counts, so a write failing after an exit request cannot change the
    // status.
    const auto finish = [&](int code) {
        if (done)
            return;
        done = true;
        status = code;
        loop.exit(code);
    };
    QObject::connect(&server, &LspServer::send, &loop, [&](const QByteArray &json) {
        if (!done && !WriteAll(output, FrameMessage(json)))
            finish(1); // the client went away
    });
    QObject::connect(&server, &LspServer::exitRequested, &loop, finish);

    QSocketNotifier notifier(input, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
        char buffer[65536];
        // One read for each activation: a second could block when no more input is waiting.
        ssize_t n = ::read(input, buffer, sizeof buffer);
        while (n < 0 && errno == EINTR)
            n = ::read(input, buffer, sizeof buffer);
        if (n <= 0) {
            // At the end of input the descriptor stays readable, so the notifier would keep
            // firing.
            notifier.setEnabled(false);
            finish(1); // end of input without "exit"
            return;
        }
        reader.append(QByteArrayView(buffer, n));
        QByteArray body;
        for (;;) {
            const MessageReader::Status got = reader.next(body);
            // The unfinished rest stays in the reader until the next activation adds to it.
            if (got == MessageReader::Status::NeedMore)
                break;
            if (got == MessageReader::Status::Broken) {
                std::fprintf(stderr, "quillmark-cli lsp: %s\n", qPrintable(reader.error()));
                notifier.setEnabled(false);
                finish(1);
                return;
            }
            server.handleMessage(body);
            // Handling a message may have ended the session; messages still queued behind it are
            // dropped.
            if (done)
                return;
        }
        // Every message at hand is in: one publication for all of them.
        server.flushDiagnostics();
    });
    // Leaving a loop that is not yet running has no effect, so after an early finish exec would
    // not return.
    if (!done)
        loop.exec();
    server.stop();
    return status;
}

} // namespace quillmark
