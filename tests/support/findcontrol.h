#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

namespace quillmark::test {

// The control named `name` below `parent` (its designer objectName); a test
// that names a control the window lacks stops at once, saying which.
template <typename T = QObject> T *FindControl(const QObject *parent, const char *name)
{
    T *control = parent->findChild<T *>(QString::fromLatin1(name));
    if (!control)
        qFatal("no control %s", name);
    return control;
}

} // namespace quillmark::test
