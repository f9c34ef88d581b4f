/*
 * Gives the system's general font, set to 8 points whatever its own size.
 */
#include "ui/dialogfont.h"

#include <QFontDatabase>

namespace quillmark {

QFont DialogFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(8);
    return font;
}

} // namespace quillmark
