#pragma once

#include "document/checkreadme.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace quillmark {

// A rule a check can report: the lint's and the source check's alike.
struct CheckRule
{
    QString id;
    Severity severity = Severity::Warning;
    QString summary;
    QString helpUri; // the rule's entry in the published documentation
};

// Every rule, the lint's first (as LintRules() lists them), then the source check's.
const QList<CheckRule> &CheckRules();

// The rule with that id, or nullptr.
const CheckRule *FindCheckRule(QStringView id);

} // namespace quillmark
