#pragma once

#include "document/checkreadme.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace quillmark {

// The repository's settings for the check, found as .editorconfig is: every
// file of this name in the readme's folder and the folders above it, up to
// one that says root = true; a nearer file's key wins over a farther one's.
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
    bool root = false; // root = true: no file above this one is read
    std::optional<Severity> failOn;
    std::optional<QStringList> select;
    std::optional<QStringList> ignore;
    std::optional<QStringList> sources; // resolved against the config file's folder
};

struct ConfigFile
{
    bool ok = true;
    QString path; // the nearest of the files read; empty when none applies
    ConfigSettings settings;
    QString error; // plain words naming the file and the line, when !ok
};

// The config files for a folder, the nearest first: in it and in the
// folders above, up to the root of the file system.
QStringList FindConfigFiles(const QString &folder);

// Reads a config file (TOML): fail-on = "error" | "warning" | "note",
// select = [ids], ignore = [ids], source = "DIR" or [dirs], root = true |
// false. Unknown keys,
// unknown rule ids and values of the wrong type are errors. A relative
// source is taken from the file's folder, and given relative to the working
// folder when it lies below it.
ConfigFile ReadConfigFile(const QString &path);

// The settings that govern a readme ("-": the working folder's), its
// config files read from the farthest to the nearest (the first root = true
// found going up is the farthest); the first file that cannot be read is the
// error.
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
