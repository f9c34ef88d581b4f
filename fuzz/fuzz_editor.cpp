// Feeds arbitrary text through the editor control: whatever two texts are
// assigned one after the other (the bytes read as UTF-16 code units, so that
// every character, line separators, lone surrogates and the characters the
// document would take for block breaks included), text() gives each back with
// only its line ends made CR LF, undo and redo step between them, and a fresh
// load gives the same. A second text that begins with the first, or that the
// first begins with, goes the way of Insert, Add and Cancel.

#include "editor/editorcontrol.h"
#include "fuzzcheck.h"

#include <QApplication>

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace quillmark;
using namespace quillmark::fuzz;

namespace {

QString WithCrLf(QStringView text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8 + 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            out += u"\r\n";
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The longest piece of a line between CR LF breaks and line separators.
qsizetype LongestPiece(QStringView crLfText)
{
    qsizetype longest = 0;
    for (const QStringView line : crLfText.tokenize(u"\r\n"))
        for (const QStringView piece : line.tokenize(QChar(QChar::LineSeparator)))
            longest = std::max(longest, piece.size());
    return longest;
}

// A few token bytes stand for the characters that matter most, so that the
// fuzzer finds them without guessing two bytes at once.
QChar UnitOf(const uint8_t *data, size_t i)
{
    const char16_t unit = char16_t(data[i] | (data[i + 1] << 8));
    switch (unit) {
    case 0x00f0:
        return QChar(u'\r');
    case 0x00f1:
        return QChar(u'\n');
    case 0x00f2:
        return QChar::ParagraphSeparator;
    case 0x00f3:
        return QChar::LineSeparator;
    case 0x00f4:
        return QChar(0xFDD0);
    case 0x00f5:
        return QChar(0xFDD1);
    case 0x00f6:
        return QChar(0xFFFD);
    default:
        return QChar(unit);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: the widgets' teardown at exit is not what is tested.
    static QApplication *app = new QApplication(*argc, *argv);
    Q_UNUSED(app);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 8192)
        return 0;
    // The first byte says where the first text ends.
    const size_t units = size > 0 ? (size - 1) / 2 : 0;
    const size_t split = size > 0 ? std::min<size_t>(data[0], units) : 0;
    QString first;
    QString second;
    for (size_t u = 0; u < units; ++u)
        (u < split ? first : second) += UnitOf(data + 1, 2 * u);

    EditorControl editor;
    editor.setText(first);
    const QString firstBack = WithCrLf(first);
    CheckEqual(editor.text(), firstBack, "text() after setText of the first text");
    CheckEqual(editor.documentText(), firstBack, "the document after setText of the first text");
    editor.setText(second);
    const QString secondBack = WithCrLf(second);
    CheckEqual(editor.text(), secondBack, "text() after setText of the second text");
    CheckEqual(editor.documentText(), secondBack, "the document after setText of the second text");
    Check(editor.lineCount() == secondBack.count(u"\r\n") + 1, "one line per line break");
    if (secondBack != firstBack) { // an assignment that changes nothing is no step
        editor.undo();
        CheckEqual(editor.text(), firstBack, "text() after undo");
        editor.redo();
        CheckEqual(editor.text(), secondBack, "text() after redo");
    }

    EditorControl loaded;
    loaded.loadText(second);
    CheckEqual(loaded.text(), secondBack, "text() after loadText");
    Check(loaded.longestDisplayLineLength() == LongestPiece(secondBack),
          "the longest line after loadText");
    Check(editor.longestDisplayLineLength() == LongestPiece(secondBack),
          "the longest line after the assignments, undo and redo");
    return 0;
}
