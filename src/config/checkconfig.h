#pragma once

#include "document/checkreadme.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace quillmark {

// The repository's settings for the check, found as .editorconfig is: the
// nearest file of this name in the readme's folder or any folder above it.
inline constexpr QStringView kConfigFileName = u".quillmark.toml";

// What decides a check's outcome, from the defaults, the config file and the
// command line (which wins, key by key).
struct CheckSettings
{
    Severity failOn = Severity::Error; // the least severe finding that fails the check
    QStringList select;                // rule ids to report; empty: every rule
    QStringList ignore;                // rule ids never reported
    QStringList sources;               // forum folders to play the readme against
};

// The keys a config file sets; a key it leaves out keeps the default.
struct ConfigSettings
{
    std::optional<Severity> failOn;
    std::optional<QStringList> select;
    std::optional<QStringList> ignore;
    std::optional<QStringList> sources; // resolved against the config file's folder
};

struct ConfigFile
{
    bool ok = true;
    QString path; // empty when no config file applies
    ConfigSettings settings;
    QString error; // plain words naming the file and the line, when !ok
};

// The config file for a folder: in it or in the nearest folder above that
// holds one; empty when there is none.
QString FindConfigFile(const QString &folder);

// Reads a config file (TOML): fail-on = "error" | "warning" | "note",
// select = [ids], ignore = [ids], source = "DIR" or [dirs]. Unknown keys,
// unknown rule ids and values of the wrong type are errors. A relative
// source is taken from the file's folder, and given relative to the working
// folder when it lies below it.
ConfigFile ReadConfigFile(const QString &path);

// The config file that governs a readme ("-": the working folder's).
ConfigFile ConfigForReadme(const QString &readme);

// The settings with the file's keys applied over them.
CheckSettings ApplyConfig(CheckSettings settings, const ConfigSettings &config);

// "error", "warning", "note".
std::optional<Severity> ParseSeverity(QStringView name);

// The ids among these that name no rule (CheckRules()).
QStringList UnknownRules(const QStringList &ids);

// Whether findings of the rule are reported under the settings.
bool IsReported(const CheckSettings &settings, QStringView rule);

// Whether a reported finding of this severity fails the check.
bool FailsCheck(const CheckSettings &settings, Severity severity);

} // namespace quillmark
