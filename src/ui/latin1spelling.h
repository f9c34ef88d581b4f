#pragma once

#include <QString>

namespace quillmark {

// Qt does not list a file whose name is not valid UTF-8 (old zip tools leave
// names in Latin-1), so in a file dialog such a name can only be typed, and
// typed "café.txt" is the UTF-8 bytes of é, not the one byte 0xE9 on disk.
// When the path does not exist as typed, and its file name written in
// Latin-1 names an existing file, this is that file's path (its bytes carried
// as PathFromNative carries them); otherwise empty.
QString ExistingLatin1Spelling(const QString &path);

} // namespace quillmark
