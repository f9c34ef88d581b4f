#include "ui/cleanlines.h"

#include "document/lines.h"
#include "editor/editorcontrol.h"
#include "ui/steplistlines.h"

#include <QHash>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace quillmark {

namespace {

// After Open has shown the text: hashing a large text takes a while.
constexpr int kHashDelayMs = 100;
constexpr qsizetype kMostLinesCompared = 2'000;
constexpr qsizetype kLinesAtOnce = 20'000; // about a millisecond's worth

size_t LineHash(QStringView line)
{
    return qHash(line, size_t(0));
}

} // namespace

CleanLines::CleanLines(EditorControl &editor) : QObject(&editor), m_editor(editor)
{
    // A slice of lines at a time, so that the window takes input between.
    connect(&m_hashLater, &QTimer::timeout, this, [this] {
        m_hashLater.setInterval(0);
        hashLines(kLinesAtOnce);
    });
    // Undone back to where it was marked: the text is the clean one again,
    // and the changes count from there.
    connect(editor.document(), &QTextDocument::modificationChanged, this, [this](bool modified) {
        if (!modified)
            m_changed.reset();
    });
    connect(&editor, &EditorControl::linesChanged, this,
            [this](qsizetype first, qsizetype removed, qsizetype added) {
                hashLines(); // the rest of the clean text's, before anything else changes
                const LineChange change{first, removed, added};
                m_changed = m_changed ? m_changed->then(change) : change;
            });
}

void CleanLines::markClean(const QString &text)
{
    m_changed.reset();
    m_lines.clear();
    m_toHash = text.isNull() ? QString(u""_s) : text; // shared, not copied
    m_hashedTo = 0;
    m_hashLater.start(kHashDelayMs);
}

void CleanLines::hashLines(qsizetype most)
{
    if (m_toHash.isNull())
        return;
    const QStringView text = m_toHash;
    for (qsizetype n = 0; n < most; ++n) {
        const qsizetype end = text.indexOf(kLineBreak, m_hashedTo);
        if (end < 0) {
            m_lines.push_back(LineHash(text.sliced(m_hashedTo)));
            m_toHash = QString();
            m_hashLater.stop();
            return;
        }
        m_lines.push_back(LineHash(text.sliced(m_hashedTo, end - m_hashedTo)));
        m_hashedTo = end + kLineBreak.size();
    }
}

std::optional<bool> CleanLines::isClean() const
{
    if (!m_changed)
        return true;
    // The lines outside the change are those of the clean text.
    const LineChange &changed = *m_changed;
    if (changed.removed != changed.added)
        return false; // not as many line breaks
    // Changes far apart make one range of most of the text: reading its
    // lines one by one would cost more than reading the text at once.
    if (qsizetype(m_lines.size()) != m_editor.lineCount() ||
        changed.first + changed.added > qsizetype(m_lines.size()) ||
        changed.added > kMostLinesCompared)
        return std::nullopt;
    EditorLines lines(*m_editor.document());
    for (qsizetype n = changed.first; n < changed.first + changed.added; ++n) {
        if (LineHash(lines.line(n)) != m_lines[size_t(n)])
            return false;
    }
    return true;
}

} // namespace quillmark
