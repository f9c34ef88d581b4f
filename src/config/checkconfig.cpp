/*
 * Finds, reads and merges the TOML settings for checking a readme, and answers which rules are
 * reported and which severities fail. ConfigForReadme walks from the readme's folder up to the
 * root, reads each config file it meets through ConfigReader, and merges them so that the nearest
 * file wins for each setting. ApplyConfig lays the result over the caller's CheckSettings, which
 * IsReported and FailsCheck then consult. The first file with an error ends the work and is
 * returned with its message.
 */
#include "config/checkconfig.h"

#include "config/checkrules.h"
#include "files/nativepath.h"
#include "files/systemreason.h"

#include <QDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <toml++/toml.h>

namespace quillmark {

namespace {

constexpr qint64 kMaxConfigBytes = 1 << 20;

// Follows symbolic links. A folder or device that bears the config file's name is passed over, and
// the search goes on.
bool IsRegularFile(const QString &path)
{
    struct stat info = {};
    return ::stat(NativePath(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

struct Bytes
{
    bool ok = false;
    std::string text;
    QString error;
};

Bytes ReadSmallFile(const QString &path)
{
    Bytes out;
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile, and O_NOCTTY keeps a
    // terminal opened by this path from becoming the controlling one.
    const int fd = ::open(NativePath(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        out.error = SystemReason(errno);
        return out;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any data came; it is simply repeated.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // The reason is taken before close(), which may change errno.
            out.error = SystemReason(errno);
            ::close(fd);
            return out;
        }
        if (got == 0)
            break;
        out.text.append(buffer, size_t(got));
        // Checked after each piece, so an endless source such as /dev/zero is given up soon after
        // the limit. A file of exactly 1048576 bytes still passes.
        if (qint64(out.text.size()) > kMaxConfigBytes) {
            out.error = QStringLiteral("it is larger than 1 MB");
            ::close(fd);
            return out;
        }
    }
    ::close(fd);
    out.ok = true;
    return out;
}

QString FromToml(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The path as the user would type it from the working folder.
QString ShownPath(const QString &absolute)
{
    const QString current = QDir::currentPath();
    if (absolute == current)
        return QStringLiteral(".");
    // The added slash keeps "/workshop/a" from matching the working folder "/work", while
    // "/work/mods/a" becomes "mods/a".
    if (absolute.startsWith(current + u'/'))
        return absolute.sliced(current.size() + 1);
    return absolute;
}

// Reads one file, key by key, and stops at the first setting that is wrong, with its line in the
// message.
class ConfigReader
{
public:
    explicit ConfigReader(const QString &path) : m_path(path) {}

    ConfigFile read()
    {
        ConfigFile file;
        file.path = m_path;
        const Bytes bytes = ReadSmallFile(m_path);
        if (!bytes.ok)
            return fail(file, 0, QStringLiteral("cannot be read: %1").arg(bytes.error));
        toml::table table;
        try {
            table = toml::parse(bytes.text, std::string(NativePath(m_path).constData()));
        } catch (const toml::parse_error &error) {
            return fail(file, error.source().begin.line, FromToml(error.description()));
        }
        // The file's own path is treated as a folder and ".." taken from it:
        // "/work/mods/x.toml/.." cleans to "/work/mods".
        QString folder = QDir::cleanPath(QDir(m_path).absoluteFilePath(QStringLiteral("..")));
        for (auto &&[key, node] : table) {
            const QString name = FromToml(key.str());
            const auto line = node.source().begin.line;
            if (name == u"root") {
                const auto value = node.value<bool>();
                if (!value)
                    return fail(file, line, QStringLiteral("\"root\" is true or false"));
                file.settings.root = *value;
            } else if (name == u"fail-on") {
                const auto value = node.value<std::string>();
                // A value that is not a string and a name that is no severity both end up empty
                // here and share one message.
                const std::optional<Severity> severity =
                    value ? ParseSeverity(FromToml(*value)) : std::nullopt;
                if (!severity)
                    return fail(
                        file, line,
                        QStringLiteral("\"fail-on\" is \"error\", \"warning\" or \"note\""));
                file.settings.failOn = severity;
            } else if (name == u"select" || name == u"ignore") {
                // A lone string is refused here, unlike for "source". An empty list is accepted
                // and counts as set, so it replaces a list from a file farther up.
                const std::optional<QStringList> ids = strings(node, false);
                if (!ids)
                    return fail(file, line,
                                QStringLiteral("\"%1\" is a list of rule ids").arg(name));
                // A misspelt id is an error, as it would otherwise match no rule and go unnoticed;
                // only the first one is named.
                const QStringList unknown = UnknownRules(*ids);
                if (!unknown.isEmpty())
                    return fail(file, line,
                                QStringLiteral("no rule is named \"%1\"").arg(unknown.first()));
                (name == u"select" ? file.settings.select : file.settings.ignore) = *ids;
            } else if (name == u"source") {
                const std::optional<QStringList> folders = strings(node, true);
                if (!folders)
                    return fail(file, line,
                                QStringLiteral("\"source\" is a folder or a list of folders"));
                // Relative folders start from the config file's folder, not the working one. With
                // "/work" as working folder, "../stock" in a file in "/work/mods" is stored as
                // "stock".
                QStringList resolved;
                for (const QString &dir : *folders)
                    resolved.append(ShownPath(QDir::cleanPath(QDir(folder).absoluteFilePath(dir))));
                file.settings.sources = resolved;
            } else {
                return fail(
                    file, line,
                    QStringLiteral("\"%1\" is no setting (fail-on, select, ignore, source, root)")
                        .arg(name));
            }
        }
        return file;
    }

private:
    // A list of strings, or (when a single one may stand alone) one string.
    static std::optional<QStringList> strings(const toml::node &node, bool single)
    {
        // A single string becomes a list of one; anything else goes on to the array test.
        if (single) {
            if (const auto value = node.value<std::string>())
                return QStringList{FromToml(*value)};
        }
        const toml::array *array = node.as_array();
        if (!array)
            return std::nullopt;
        QStringList out;
        for (const toml::node &item : *array) {
            const auto value = item.value<std::string>();
            // One item that is not a string refuses the whole list.
            if (!value)
                return std::nullopt;
            out.append(FromToml(*value));
        }
        return out;
    }

    ConfigFile fail(ConfigFile &file, qint64 line, const QString &why) const
    {
        file.ok = false;
        file.error = line > 0 ? QStringLiteral("%1:%2: %3").arg(m_path).arg(line).arg(why)
                              : QStringLiteral("%1: %2").arg(m_path, why);
        return file;
    }

    QString m_path;
};

} // namespace

// The result runs from the nearest folder to the root: for "/a/b" the folders tried are "/a/b",
// "/a" and "/".
QStringList FindConfigFiles(const QString &folder)
{
    QStringList found;
    QString dir = QDir::cleanPath(QDir(folder).absolutePath());
    for (;;) {
        const QString candidate =
            (dir.endsWith(u'/') ? dir : dir + u'/') + kConfigFileName.toString();
        if (IsRegularFile(candidate))
            found.append(ShownPath(candidate));
        const qsizetype slash = dir.lastIndexOf(u'/');
        if (slash < 0 || dir == u"/")
            return found;
        // The parent of "/a" has its slash at 0 and would come out empty, so "/" is put in by
        // hand.
        dir = slash == 0 ? QStringLiteral("/") : dir.first(slash);
    }
}

ConfigFile ReadConfigFile(const QString &path)
{
    return ConfigReader(path).read();
}

ConfigFile ConfigForReadme(const QString &readme)
{
    // A readme on standard input has no folder, so the search starts in the working folder.
    const QString folder =
        readme == u"-" ? QDir::currentPath() : QDir(readme).absoluteFilePath(QStringLiteral(".."));
    QList<ConfigFile> files; // the nearest first
    for (const QString &path : FindConfigFiles(folder)) {
        ConfigFile file = ReadConfigFile(path);
        // A broken file makes the whole result an error, even if nearer files were good. Files
        // above a root file are not read, so errors in them do not matter.
        if (!file.ok)
            return file;
        // Copied out first, because the file is moved from on the next line.
        const bool root = file.settings.root;
        files.append(std::move(file));
        if (root)
            break;
    }
    ConfigFile merged;
    // Goes from the farthest file to the nearest, so that the nearer value overwrites. Lists are
    // replaced, not joined: "ignore" with one rule above and another below keeps only the lower
    // one. The path ends as the nearest file's.
    for (auto it = files.crbegin(); it != files.crend(); ++it) {
        const ConfigSettings &s = it->settings;
        merged.path = it->path;
        if (s.failOn)
            merged.settings.failOn = s.failOn;
        if (s.select)
            merged.settings.select = s.select;
        if (s.ignore)
            merged.settings.ignore = s.ignore;
        if (s.sources)
            merged.settings.sources = s.sources;
    }
    return merged;
}

// A setting the config leaves unset keeps the caller's value. Whatever is to outrank the config
// has to be applied after this call.
CheckSettings ApplyConfig(CheckSettings settings, const ConfigSettings &config)
{
    if (config.failOn)
        settings.failOn = *config.failOn;
    if (config.select)
        settings.select = *config.select;
    if (config.ignore)
        settings.ignore = *config.ignore;
    if (config.sources)
        settings.sources = *config.sources;
    return settings;
}

std::optional<Severity> ParseSeverity(QStringView name)
{
    // Compares with the names SeverityName gives, so upper and lower case matter.
    for (const Severity severity : {Severity::Error, Severity::Warning, Severity::Note}) {
        if (name == SeverityName(severity))
            return severity;
    }
    return std::nullopt;
}

// Keeps the order given, which lets the reader name the first bad id.
QStringList UnknownRules(const QStringList &ids)
{
    QStringList unknown;
    for (const QString &id : ids) {
        if (!FindCheckRule(id))
            unknown.append(id);
    }
    return unknown;
}

// An empty select list means every rule, and ignore wins over select when a rule is in both.
bool IsReported(const CheckSettings &settings, QStringView rule)
{
    const QString id = rule.toString();
    return (settings.select.isEmpty() || settings.select.contains(id)) &&
           !settings.ignore.contains(id);
}

// With failOn at Warning, errors and warnings fail the check and notes do not.
bool FailsCheck(const CheckSettings &settings, Severity severity)
{
    // Severity orders Error < Warning < Note.
    return severity <= settings.failOn;
}

} // namespace quillmark
