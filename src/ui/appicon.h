#pragma once

#include <QIcon>

namespace quillmark {

// The window icon both windows carry: a readme page with a quill, in every
// size the desktop asks for (16 to 512 px), so it stays sharp when scaled.
QIcon AppIcon();

} // namespace quillmark
