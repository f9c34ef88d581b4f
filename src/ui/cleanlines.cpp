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

size_t LineHash(QStringView line)
{
    return qHash(line, size_t(0));
}

} // namespace

CleanLines::CleanLines(EditorControl &editor) : QObject(&editor), m_editor(editor)
{
    m_hashLater.setSingleShot(true);
    m_hashLater.setInterval(kHashDelayMs);
    connect(&m_hashLater, &QTimer::timeout, this, &CleanLines::hashLines);
    // Undone back to where it was marked: the text is the clean one again,
    // and the changes count from there.
    connect(editor.document(), &QTextDocument::modificationChanged, this, [this](bool modified) {
        if (!modified)
            m_changed.reset();
    });
    connect(&editor, &EditorControl::linesChanged, this,
            [this](qsizetype first, qsizetype removed, qsizetype added) {
                hashLines(); // the clean text's, before anything else changes
                const LineChange change{first, removed, added};
                m_changed = m_changed ? m_changed->then(change) : change;
            });
}

void CleanLines::markClean(const QString &text)
{
    m_changed.reset();
    m_lines.clear();
    m_toHash = text.isNull() ? QString(u""_s) : text; // shared, not copied
    m_hashLater.start();
}

void CleanLines::hashLines()
{
    if (m_toHash.isNull())
        return;
    m_hashLater.stop();
    const QStringView text = m_toHash;
    m_lines.clear();
    qsizetype start = 0;
    for (qsizetype end = text.indexOf(kLineBreak); end >= 0;
         end = text.indexOf(kLineBreak, start)) {
        m_lines.push_back(LineHash(text.sliced(start, end - start)));
        start = end + kLineBreak.size();
    }
    m_lines.push_back(LineHash(text.sliced(start)));
    m_toHash = QString();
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
