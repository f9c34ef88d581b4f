/*
 * Cuts a byte stream into message bodies. append collects bytes, and next parses the headers at
 * m_start and hands out the body once it is whole. Until then m_start stays put and a later call
 * parses the same headers again. One append may bring several messages, so next is to be called
 * until it stops returning Message.
 */
#include "lsp/messagereader.h"

#include <QList>

namespace quillmark {

void MessageReader::append(QByteArrayView bytes)
{
    // Drop what was read before growing, so the buffer holds one message or so.
    if (m_start > 0 && m_start >= m_buffer.size() / 2) {
        // Waiting until half the buffer is read means no more bytes are kept than are dropped.
        m_buffer.remove(0, m_start);
        m_start = 0;
    }
    m_buffer.append(bytes);
}

MessageReader::Status MessageReader::next(QByteArray &body)
{
    // An error is final: the start of the next message can no longer be known.
    if (!m_error.isEmpty())
        return Status::Broken;
    const qsizetype headerEnd = m_buffer.indexOf("\r\n\r\n", m_start);
    if (headerEnd < 0) {
        if (m_buffer.size() - m_start > 8192) {
            m_error = QStringLiteral("a message's headers do not end within 8 KB");
            return Status::Broken;
        }
        return Status::NeedMore;
    }
    qint64 length = -1;
    const QByteArrayView headers(m_buffer.constData() + m_start, headerEnd - m_start);
    const QList<QByteArray> lines = QByteArray(headers.data(), headers.size()).split('\n');
    for (const QByteArray &line : lines) {
        // Splitting at LF leaves a CR at the end of the line; trimming removes it.
        const QByteArray header = line.trimmed();
        const qsizetype colon = header.indexOf(':');
        if (colon <= 0) {
            m_error = QStringLiteral("a header line without a colon: \"%1\"")
                          .arg(QString::fromLatin1(header.left(80)));
            return Status::Broken;
        }
        // The name matches in any case, other headers are passed over, and the last Content-Length
        // counts if there are several.
        if (header.first(colon).trimmed().toLower() == "content-length") {
            bool ok = false;
            length = header.sliced(colon + 1).trimmed().toLongLong(&ok);
            if (!ok || length < 0) {
                m_error = QStringLiteral("Content-Length is not a number");
                return Status::Broken;
            }
        }
    }
    if (length < 0) {
        m_error = QStringLiteral("a message without Content-Length");
        return Status::Broken;
    }
    // Checked before waiting for the body, so an oversized one is not gathered first.
    if (length > kMaxBodyBytes) {
        m_error = QStringLiteral("a message of %1 bytes, more than the %2 taken")
                      .arg(length)
                      .arg(kMaxBodyBytes);
        return Status::Broken;
    }
    const qsizetype bodyStart = headerEnd + 4;
    if (m_buffer.size() - bodyStart < length)
        return Status::NeedMore;
    body = m_buffer.mid(bodyStart, length);
    m_start = bodyStart + length;
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    }
    return Status::Message;
}

QByteArray FrameMessage(const QByteArray &json)
{
    // The length counts bytes, not characters: "é" in UTF-8 counts as 2.
    return "Content-Length: " + QByteArray::number(json.size()) + "\r\n\r\n" + json;
}

} // namespace quillmark
