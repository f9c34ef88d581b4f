#pragma once

#include "document/checkreadme.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace quillmark {

// How `check` writes its findings.
enum class CheckFormat {
    Text,   // FILE:LINE:COL: severity: message [rule]
    Json,   // an array of {column, file, line, message, rule, severity[, source]}
    Github, // GitHub Actions workflow commands: ::error file=...,line=...::message
    Sarif,  // SARIF 2.1.0, as code scanning uploads it
};

// "text", "json", "github", "sarif".
std::optional<CheckFormat> ParseCheckFormat(QStringView name);

// One finding of one readme, as reported.
struct ReportedFinding
{
    QString file; // the readme as given on the command line
    Finding finding;
    QString source; // the forum folder the source check played it on; empty for the lint's
};

// The whole output for the findings, in order.
QString FormatFindings(CheckFormat format, const QList<ReportedFinding> &findings);

} // namespace quillmark
