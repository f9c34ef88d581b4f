#pragma once

#include <QFont>

namespace quillmark {

// The font of the windows' buttons, labels and boxes: the system's font at
// 8 points, the size the fixed control geometry is laid out for.
QFont DialogFont();

} // namespace quillmark
