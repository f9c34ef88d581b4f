#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace quillmark {

// File names on this system are bytes, usually but not always UTF-8: old zip
// tools leave names in Latin-1. QString cannot hold such bytes, so a byte that
// is not part of valid UTF-8 is carried as the lone surrogate U+DC80 + byte
// (the escape Python calls "surrogateescape"). Every name then survives
// bytes -> QString -> bytes unchanged. Valid UTF-8 decodes as usual.
QString PathFromNative(QByteArrayView native);

// The bytes of a path for the system's file calls: UTF-8, with every escaped
// byte (U+DC80 ... U+DCFF) written back as itself. Any other lone surrogate,
// which no file name can hold, is written as U+FFFD.
QByteArray NativePath(const QString &path);

} // namespace quillmark
