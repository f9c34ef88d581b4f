#pragma once

#include "document/checkreadme.h"

namespace quillmark {

// What the lint's header rules find, and what the rules that compare the
// header's file list with the steps need of it.
struct HeaderLint
{
    Findings findings;
    // The "Affected files" line the read-back takes the list from; -1 when
    // the header has none or it lists nothing.
    qint32 filesLine = -1;
    QString files; // as the read-back gives them: names separated by spaces
};

// The header rules (header-missing, header-field-empty, header-line-long,
// header-tab), read through the header reader, so that the lint sees the
// header's lines and fields as Create Headers and Generate do. The
// findings' severities are left to the caller.
HeaderLint CheckHeader(QStringView text);

} // namespace quillmark
