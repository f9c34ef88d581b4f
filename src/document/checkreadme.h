#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <span>

namespace quillmark {

enum class Severity { Error, Warning, Note };

// One problem of a readme.
struct Finding
{
    qint32 line = 0; // 0-based line of the text
    Severity severity = Severity::Warning;
    QString rule; // the rule's short stable id, as LintRules() lists it
    QString message;
    qint32 column = 0; // 0-based, in UTF-16 code units of the line: where the fault starts

    friend bool operator==(const Finding &, const Finding &) = default;
};

using Findings = QList<Finding>;

// The problems of a readme: its numbering, the form of its markers, the order
// of its steps and its header. Sorted by line, errors first within a line;
// linear in the text. When stepLines is given it receives the first line of
// each step, a translated pair counted once, as the step list has them.
Findings CheckReadme(QStringView text, QList<qint32> *stepLines = nullptr);

// "error", "warning", "note".
QStringView SeverityName(Severity severity);

struct LintRule
{
    QStringView id;
    Severity severity;
    QStringView summary;
};

// Every rule CheckReadme applies.
std::span<const LintRule> LintRules();

} // namespace quillmark
