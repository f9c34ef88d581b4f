#pragma once

#include <QString>

namespace quillmark {

// What a failed file call's errno means, in plain words for the user and in
// lower case, to follow "Cannot save X: ". Unusual errors keep the system's
// own text.
QString SystemReason(int error);

// "the disk is full" -> "The disk is full."
QString AsSentence(const QString &why);

} // namespace quillmark
