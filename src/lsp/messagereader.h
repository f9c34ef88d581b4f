#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace quillmark {

// The language server protocol's framing: headers ("Content-Length: N",
// optionally "Content-Type: ..."), each ended by CR LF, an empty line, then N
// bytes of JSON. Bytes come in as the pipe gives them; whole messages go out.
class MessageReader
{
public:
    // The largest body taken: a readme is at most a few megabytes.
    static constexpr qint64 kMaxBodyBytes = qint64(64) * 1024 * 1024;

    enum class Status {
        Message,  // a whole body was taken
        NeedMore, // the next message is not all here yet
        Broken,   // the framing is wrong: the stream cannot be read on (error() says why)
    };

    void append(QByteArrayView bytes);

    // The next whole message's body, when there is one.
    Status next(QByteArray &body);

    QString error() const { return m_error; }

private:
    QByteArray m_buffer;
    qsizetype m_start = 0; // where the unread bytes begin
    QString m_error;
};

// A message framed for the wire.
QByteArray FrameMessage(const QByteArray &json);

} // namespace quillmark
