#include "sourcecheck/sourcetree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

namespace quillmark {

namespace {

constexpr qint64 kMaxSourceFileBytes = 8ll * 1024 * 1024;
constexpr char kBom[] = "\xEF\xBB\xBF";

bool LooksBinary(const QByteArray &bytes)
{
    return bytes.contains('\0');
}

QString DecodeWindows1252(const QByteArray &bytes)
{
    QStringDecoder decoder("windows-1252");
    return decoder.decode(bytes);
}

// Windows-1252 from the character back to its byte: every byte decodes to
// one character of its own, so the table is the decoder's, inverted.
const QHash<char16_t, char> &Windows1252Bytes()
{
    static const QHash<char16_t, char> table = [] {
        QByteArray all(256, '\0');
        for (int b = 0; b < 256; ++b)
            all[b] = char(b);
        const QString decoded = DecodeWindows1252(all);
        QHash<char16_t, char> bytes;
        for (int b = 0; b < 256 && b < decoded.size(); ++b)
            bytes.insert(decoded.at(b).unicode(), char(b));
        return bytes;
    }();
    return table;
}

QByteArray EncodeWindows1252(QStringView text, bool *lossy)
{
    const QHash<char16_t, char> &table = Windows1252Bytes();
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const auto it = table.constFind(c);
        if (it != table.constEnd()) {
            out += *it;
            continue;
        }
        out += '?';
        if (lossy)
            *lossy = true;
        // A pair of surrogates is one character: one "?".
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text.at(i + 1).unicode()))
            ++i;
    }
    return out;
}

} // namespace

DecodedSourceFile DecodeSourceFileBytes(const QByteArray &bytes)
{
    DecodedSourceFile file;
    // The mark is taken off here, once; the decoder keeps everything else.
    const bool bom = bytes.startsWith(kBom);
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                    QStringConverter::Flag::ConvertInitialBom);
    file.text = utf8.decode(bom ? bytes.sliced(3) : bytes);
    if (!utf8.hasError()) {
        file.encoding = bom ? SourceEncoding::Utf8WithBom : SourceEncoding::Utf8;
        return file;
    }
    file.text = DecodeWindows1252(bytes);
    file.encoding = SourceEncoding::Windows1252;
    return file;
}

QString DecodeSourceFile(const QByteArray &bytes)
{
    return DecodeSourceFileBytes(bytes).text;
}

QByteArray EncodeSourceFile(QStringView text, SourceEncoding encoding, bool *lossy)
{
    switch (encoding) {
    case SourceEncoding::Utf8:
        return text.toUtf8();
    case SourceEncoding::Utf8WithBom:
        return kBom + text.toUtf8();
    case SourceEncoding::Windows1252:
        break;
    }
    return EncodeWindows1252(text, lossy);
}

SourceTreeReadResult ReadSourceTree(const QString &folder)
{
    SourceTreeReadResult result;
    // Relative to an absolute root, so that a folder given relative to the
    // working directory still gives paths relative to the tree.
    const QDir root(QFileInfo(folder).absoluteFilePath());
    if (folder.isEmpty() || !root.exists()) {
        result.error = QStringLiteral("The folder \"%1\" does not exist.").arg(folder);
        return result;
    }
    QDirIterator it(root.path(), QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.size() > kMaxSourceFileBytes || !file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        if (LooksBinary(bytes))
            continue;
        const QString relative = root.relativeFilePath(path);
        DecodedSourceFile decoded = DecodeSourceFileBytes(bytes);
        result.tree.insert(relative, std::move(decoded.text));
        if (decoded.encoding != SourceEncoding::Utf8)
            result.encodings.insert(relative, decoded.encoding);
    }
    result.ok = true;
    return result;
}

} // namespace quillmark
