#pragma once

#include "document/headerfields.h"

#include <QString>
#include <QtGlobal>

namespace quillmark::bench {

// The sizes the benchmarks run at, in characters (the files are one byte a
// character, so these are also their sizes on disk).
inline constexpr qsizetype k64K = 64 * 1024;
inline constexpr qsizetype k1M = 1024 * 1024;
inline constexpr qsizetype k16M = 16 * 1024 * 1024;
inline constexpr qsizetype k128M = 128 * 1024 * 1024;

QString SizeLabel(qsizetype chars);

struct GeneratedReadme
{
    QString text;
    qsizetype lineCount = 0;
    qsizetype stepCount = 0;
    qsizetype longestLine = 0; // in characters, without the line break
};

// A readme as an author writes one: a generated header block, then steps of
// all nine types whose bodies are PHP and HTML lines of varied length, up to
// at least targetChars characters. The same seed gives the same text.
GeneratedReadme GenerateReadme(qsizetype targetChars, quint64 seed = 1);

// A readme of the given size with one code line of 20 M characters three
// quarters down (the longest line it otherwise has stays its longest line
// for the rounds, which add lines no longer than it); longLineNumber is that
// line's number, from 0.
struct ReadmeWithLongLine : GeneratedReadme
{
    qsizetype longLineNumber = 0;
};
ReadmeWithLongLine GenerateReadmeWithLongLine(qsizetype textSize);
inline constexpr qsizetype kLongLineLength = 20 * 1000 * 1000;

// A readme of about lineCount lines, nearly all of them a few characters
// long ("{", "}", "?>" and the like), for costs that grow with the lines.
GeneratedReadme GenerateShortLineReadme(qsizetype lineCount, quint64 seed = 1);

// The header values the generated readmes carry.
HeaderFields SampleHeaderFields();

// A step body of a few code lines, none longer than maxLineLength, ending
// with CR LF, as typed into the entry box.
QString SampleStepBody(qsizetype maxLineLength, quint64 seed);

// Writes the text as a readme file: one byte a character (the generated
// texts hold only characters that Windows-1252 and Latin-1 share).
bool WriteReadmeFile(const QString &path, const QString &text);

} // namespace quillmark::bench
