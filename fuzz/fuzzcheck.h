/*
 * Turns a broken expectation in a fuzz run into a readable report on stderr followed by an abort.
 * Check hands a false condition to Fail, while CheckEqual writes its own longer report and aborts
 * itself. Both return silently when the expectation holds. Text goes through Escaped before
 * printing, so control characters in fuzzed input cannot garble the report.
 */
#pragma once

// Checks for the fuzz targets: a failed check prints what failed, with the
// texts involved, and aborts, so that libFuzzer stores the input as a crash.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace quillmark::fuzz {

// Shows a piece of text with everything outside printable ASCII escaped.
inline QByteArray Escaped(QStringView text, qsizetype from = 0, qsizetype maxUnits = 200)
{
    QByteArray out;
    const qsizetype end = std::min(text.size(), from + maxUnits);
    if (from > 0)
        out += "...";
    for (qsizetype i = from; i < end; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x20 && c < 0x7f && c != u'\\')
            out += char(c);
        else
            out += "\\u" + QByteArray::number(uint(c), 16).rightJustified(4, '0');
    }
    if (end < text.size())
        out += "...";
    return out;
}

inline QByteArray Escaped(const QByteArray &bytes, qsizetype from = 0, qsizetype maxBytes = 200)
{
    QByteArray out;
    const qsizetype end = std::min(bytes.size(), from + maxBytes);
    if (from > 0)
        out += "...";
    for (qsizetype i = from; i < end; ++i) {
        // Without the unsigned cast, a byte such as 0xe9 could turn negative where char is signed
        // and print as ffffffe9.
        const auto c = uchar(bytes[i]);
        if (c >= 0x20 && c < 0x7f && c != '\\')
            out += char(c);
        else
            out += "\\x" + QByteArray::number(uint(c), 16).rightJustified(2, '0');
    }
    if (end < bytes.size())
        out += "...";
    return out;
}

[[noreturn]] inline void Fail(const char *what)
{
    std::fprintf(stderr, "INVARIANT FAILED: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

inline void Check(bool ok, const char *what)
{
    if (!ok)
        Fail(what);
}

template <typename Text> qsizetype FirstDifference(const Text &a, const Text &b)
{
    const qsizetype common = std::min(a.size(), b.size());
    qsizetype i = 0;
    // If one text is a prefix of the other, this stops at the shorter length.
    while (i < common && a[i] == b[i])
        ++i;
    return i;
}

// Fails, showing both texts from a little before their first difference.
template <typename Text> void CheckEqual(const Text &actual, const Text &expected, const char *what)
{
    if (actual == expected)
        return;
    const qsizetype at = FirstDifference(actual, expected);
    // A difference at 100 shows units 60 to 259; one at 10 starts from 0.
    const qsizetype from = std::max<qsizetype>(0, at - 40);
    std::fprintf(stderr, "INVARIANT FAILED: %s\n  first difference at %lld\n", what,
                 static_cast<long long>(at));
    std::fprintf(stderr, "  actual   (%lld): \"%s\"\n", static_cast<long long>(actual.size()),
                 Escaped(actual, from).constData());
    std::fprintf(stderr, "  expected (%lld): \"%s\"\n", static_cast<long long>(expected.size()),
                 Escaped(expected, from).constData());
    std::fflush(stderr);
    std::abort();
}

inline void CheckEqual(const QString &actual, const QString &expected, const char *what)
{
    // The explicit template argument selects the template; a plain call would pick this overload
    // again and recurse without end.
    CheckEqual<QStringView>(actual, expected, what);
}

} // namespace quillmark::fuzz
