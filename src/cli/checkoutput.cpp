/*
 * Turns a list of reported findings into one string in the chosen format: plain text, JSON, GitHub
 * workflow commands or a SARIF log. ParseCheckFormat maps an option's word to the enum, and
 * FormatFindings hands the list to the writer for that value. The writers share no state, keep the
 * list's order and add 1 to the stored line and column. Nothing is printed here; the caller gets
 * the string. An empty list gives an empty string in the text and GitHub forms, but still a whole
 * document in JSON and SARIF.
 */
#include "cli/checkoutput.h"

#include "cli/console.h"
#include "config/checkrules.h"
#include "files/nativepath.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quillmark {

using namespace Qt::StringLiterals;

namespace {

// The message, naming the forum folder when the source check found it.
QString MessageOf(const ReportedFinding &reported)
{
    return reported.source.isEmpty()
               ? reported.finding.message
               : reported.source + QStringLiteral(": ") + reported.finding.message;
}

QString AsText(const QList<ReportedFinding> &findings)
{
    QString out;
    for (const ReportedFinding &reported : findings) {
        const Finding &finding = reported.finding;
        // Joined, not .arg()'d: a "%1" in a file name stays as it is.
        out += PlainText(reported.file) + u':' + QString::number(qint64(finding.line) + 1) + u':' +
               QString::number(qint64(finding.column) + 1) + u": "_s +
               SeverityName(finding.severity).toString() + u": "_s +
               PlainText(MessageOf(reported)) + u" ["_s + finding.rule + u"]\n"_s;
    }
    return out;
}

// Laid out as QJsonDocument's indented form would; written by hand so that a
// file name's bytes that are not UTF-8 come out as \uDCNN rather than U+FFFD.
QString AsJson(const QList<ReportedFinding> &findings)
{
    // Written apart because the loop's frame would leave "[\n\n]\n" for an empty list.
    if (findings.isEmpty())
        return QStringLiteral("[]\n");
    QString out = QStringLiteral("[\n");
    for (const ReportedFinding &reported : findings) {
        const Finding &finding = reported.finding;
        // Before the first object `out` holds just the 2 characters of "[\n", so no comma is
        // written. Each later object first ends the line of the one before, whose "}" was left
        // open for this.
        out += out.size() > 2 ? QStringLiteral(",\n    {\n") : QStringLiteral("    {\n");
        // Appends one string member; `last` drops the comma, which JSON does not allow after the
        // final member. The name is quoted without escaping, so it has to be a plain literal like
        // those passed below.
        const auto field = [&out](QStringView name, QStringView value, bool last = false) {
            out += QStringLiteral("        \"%1\": ").arg(name);
            AppendJsonString(out, value);
            out += last ? u"\n" : u",\n";
        };
        // Members go out in alphabetical order, the order in which QJsonObject keeps its keys; a
        // new member belongs at its sorted place.
        out += QStringLiteral("        \"column\": %1,\n").arg(qint64(finding.column) + 1);
        field(u"file", reported.file);
        out += QStringLiteral("        \"line\": %1,\n").arg(qint64(finding.line) + 1);
        // The bare message, not MessageOf(): the folder has its own member below.
        field(u"message", finding.message);
        field(u"rule", finding.rule);
        // Without a source, severity is the final member and must go without its comma.
        const bool withSource = !reported.source.isEmpty();
        field(u"severity", SeverityName(finding.severity), !withSource);
        if (withSource)
            field(u"source", reported.source, true);
        out += u"    }";
    }
    return out + QStringLiteral("\n]\n");
}

// The workflow commands' escapes: the message's line ends and "%", and in a
// property also ":" and ",".
QString GithubEscaped(QStringView text, bool property)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        // The escape sign itself has to be escaped, or a literal "%0A" in a message would be read
        // as a line end. The input is walked once, so "50%\n" becomes "50%25%0A" and the added
        // signs are not escaped again.
        case u'%':
            out += u"%25";
            break;
        case u'\r':
            out += u"%0D";
            break;
        case u'\n':
            out += u"%0A";
            break;
        // These two separate a command's properties, so "a:b" becomes "a%3Ab" in one; the message
        // after the last "::" keeps them as they are.
        case u':':
            out += property ? u"%3A" : u":";
            break;
        case u',':
            out += property ? u"%2C" : u",";
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString AsGithub(const QList<ReportedFinding> &findings)
{
    QString out;
    for (const ReportedFinding &reported : findings) {
        const Finding &finding = reported.finding;
        // GitHub calls the lowest of these levels "notice", so SeverityName() cannot supply the
        // word as it does elsewhere.
        const QStringView command = finding.severity == Severity::Error     ? u"error"
                                    : finding.severity == Severity::Warning ? u"warning"
                                                                            : u"notice";
        // The file and the rule are escaped as properties, the message as plain data. Line ends
        // inside them are escaped, so the final one alone ends the command.
        out += u"::"_s + command.toString() + u" file="_s +
               GithubEscaped(PlainText(reported.file), true) + u",line="_s +
               QString::number(qint64(finding.line) + 1) + u",col="_s +
               QString::number(qint64(finding.column) + 1) + u",title="_s +
               GithubEscaped(finding.rule, true) + u"::"_s +
               GithubEscaped(PlainText(MessageOf(reported)), false) + u'\n';
    }
    return out;
}

QString SarifLevel(Severity severity)
{
    return SeverityName(severity).toString(); // SARIF's levels bear the same names
}

// A relative URI for a relative path (code scanning takes it from the
// repository's root), a file: URI for an absolute one; every byte that a
// URI cannot hold as it is percent-encoded, so the name's bytes survive.
QString ArtifactUri(const QString &file)
{
    // The bytes themselves are encoded: read as Latin-1 text first, every byte
    // above 0x7F would be encoded twice (an "é" as %C3%83%C2%A9).
    const QString encoded = QString::fromLatin1(NativePath(file).toPercentEncoding("/"));
    return file.startsWith(u'/') ? QStringLiteral("file://") + encoded : encoded;
}

QString AsSarif(const QList<ReportedFinding> &findings)
{
    // The whole rule table is listed, whether or not a rule was hit, and its order matters:
    // ruleIndex below counts into it.
    const QList<CheckRule> &rules = CheckRules();
    QJsonArray ruleArray;
    for (const CheckRule &rule : rules) {
        ruleArray.append(QJsonObject{
            {u"id"_s, rule.id},
            {u"name"_s, rule.id},
            {u"shortDescription"_s, QJsonObject{{u"text"_s, rule.summary}}},
            {u"fullDescription"_s, QJsonObject{{u"text"_s, rule.summary}}},
            {u"helpUri"_s, rule.helpUri},
            {u"help"_s, QJsonObject{{u"text"_s, rule.helpUri}}},
            {u"defaultConfiguration"_s, QJsonObject{{u"level"_s, SarifLevel(rule.severity)}}},
        });
    }
    QJsonArray results;
    for (const ReportedFinding &reported : findings) {
        const Finding &finding = reported.finding;
        QJsonObject result{
            {u"ruleId"_s, finding.rule},
            {u"level"_s, SarifLevel(finding.severity)},
            {u"message"_s, QJsonObject{{u"text"_s, MessageOf(reported)}}},
            {u"locations"_s,
             QJsonArray{QJsonObject{
                 {u"physicalLocation"_s,
                  QJsonObject{
                      {u"artifactLocation"_s, QJsonObject{{u"uri"_s, ArtifactUri(reported.file)}}},
                      {u"region"_s, QJsonObject{{u"startLine"_s, qint64(finding.line) + 1},
                                                {u"startColumn"_s, qint64(finding.column) + 1}}},
                  }}}}},
        };
        // The position in `rules` is also the position in ruleArray, as both follow the same
        // order. A rule that is not in the table leaves the result without a ruleIndex.
        for (qsizetype i = 0; i < rules.size(); ++i) {
            if (rules[i].id == finding.rule)
                result.insert(u"ruleIndex"_s, qint64(i));
        }
        if (!reported.source.isEmpty())
            result.insert(u"properties"_s, QJsonObject{{u"source"_s, reported.source}});
        results.append(result);
    }
    // The information page is the first rule's help address cut before its "#", as "x.md#rule"
    // gives "x.md". The rule table must not be empty, since first() needs an element.
    const QJsonObject driver{
        {u"name"_s, u"Quillmark"_s},
        {u"version"_s, QStringLiteral(QUILLMARK_VERSION)},
        {u"semanticVersion"_s, QStringLiteral(QUILLMARK_VERSION)},
        {u"informationUri"_s, CheckRules().first().helpUri.section(u'#', 0, 0)},
        {u"rules"_s, ruleArray},
    };
    // columnKind tells the reader that startColumn counts UTF-16 units, as QString does, and not
    // whole code points.
    const QJsonObject log{
        {u"$schema"_s, u"https://json.schemastore.org/sarif-2.1.0.json"_s},
        {u"version"_s, u"2.1.0"_s},
        {u"runs"_s, QJsonArray{QJsonObject{
                        {u"tool"_s, QJsonObject{{u"driver"_s, driver}}},
                        {u"columnKind"_s, u"utf16CodeUnits"_s},
                        {u"results"_s, results},
                    }}},
    };
    return QString::fromUtf8(QJsonDocument(log).toJson(QJsonDocument::Indented));
}

} // namespace

// The match is exact and case-sensitive: "JSON" gives nothing, and the caller turns that into a
// usage error.
std::optional<CheckFormat> ParseCheckFormat(QStringView name)
{
    if (name == u"text")
        return CheckFormat::Text;
    if (name == u"json")
        return CheckFormat::Json;
    if (name == u"github")
        return CheckFormat::Github;
    if (name == u"sarif")
        return CheckFormat::Sarif;
    return std::nullopt;
}

QString FormatFindings(CheckFormat format, const QList<ReportedFinding> &findings)
{
    switch (format) {
    case CheckFormat::Text:
        return AsText(findings);
    case CheckFormat::Json:
        return AsJson(findings);
    case CheckFormat::Github:
        return AsGithub(findings);
    // Leaves the switch for the return below, so the function also returns a string on the path
    // after the switch.
    case CheckFormat::Sarif:
        break;
    }
    return AsSarif(findings);
}

} // namespace quillmark
