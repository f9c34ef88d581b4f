#pragma once

#include <QIcon>

namespace quillmark {

// The 16 x 16 window icon both windows carry: a page with a quill stroke.
QIcon appIcon();

} // namespace quillmark
