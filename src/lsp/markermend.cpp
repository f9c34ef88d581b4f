/*
 * Repairs the form of a step marker line. MendedMarker splits the line into parts, collects a
 * replacement for each fault as offsets into the original line, and applies them from right to
 * left if none overlap.
 */
#include "lsp/markermend.h"

#include "document/lintmarker.h"
#include "document/stepmarker.h"
#include "document/steptypes.h"

#include <QList>

#include <algorithm>

namespace quillmark {

namespace {

struct Replacement
{
    qsizetype from = 0;
    qsizetype to = 0;
    QString text;
};

} // namespace

std::optional<QString> MendedMarker(QStringView line)
{
    if (!IsStepMarkerLine(line))
        return std::nullopt;
    const MarkerParts parts = SplitMarker(line);
    if (!parts.hasOpenBracket)
        return std::nullopt;
    // Relies on the parts being views into the line's own characters: the pointer difference is
    // then the part's offset. A part held in a copy would give a meaningless number.
    const auto at = [line](QStringView part) {
        return qsizetype(part.data() - line.data());
    };
    QList<Replacement> replacements;
    if (parts.numberIsDigits && parts.numberFits && !parts.dotSpaceAfterNumber &&
        !parts.type.isEmpty()) {
        // Whatever stands between number and type is replaced by ". "; when they touch, the range
        // is empty and ". " is inserted.
        const qsizetype numberEnd = at(parts.numberText) + parts.numberText.size();
        const qsizetype typeStart = at(parts.type);
        if (typeStart >= numberEnd)
            replacements.append({numberEnd, typeStart, QStringLiteral(". ")});
    }
    if (!parts.lineReference.isEmpty() && !parts.lineReferenceWellFormed) {
        QString digits;
        for (const QChar c : parts.lineReference) {
            if (c.isDigit() && c.unicode() < 128)
                digits += c;
            else if (!digits.isEmpty())
                break;
        }
        if (!digits.isEmpty())
            replacements.append({at(parts.lineReference),
                                 at(parts.lineReference) + parts.lineReference.size(),
                                 QStringLiteral("(line:%1)").arg(digits)});
    }
    const StepTypeInfo type = ClassifyStepType(parts.type);
    if (type.kind == StepTypeKind::Miswritten && !type.standard.isEmpty())
        replacements.append(
            {at(parts.type), at(parts.type) + parts.type.size(), type.standard.toString()});
    if (replacements.isEmpty())
        return std::nullopt;
    // Last position first, so that a replacement does not shift the offsets of those still to be
    // applied.
    std::sort(replacements.begin(), replacements.end(),
              [](const Replacement &a, const Replacement &b) { return a.from > b.from; });
    // Each entry must end at or before the start of the one applied before it. Touching ranges
    // pass, as when the separator ends where the type begins.
    for (qsizetype i = 1; i < replacements.size(); ++i) {
        if (replacements[i].to > replacements[i - 1].from)
            return std::nullopt; // parts that overlap: not a form this can mend safely
    }
    QString mended = line.toString();
    for (const Replacement &r : std::as_const(replacements))
        mended.replace(r.from, r.to - r.from, r.text);
    return mended == line ? std::nullopt : std::optional<QString>(mended);
}

} // namespace quillmark
