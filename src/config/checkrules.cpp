/*
 * Builds the one table of rules that a check can report and looks rules up in it by id. The lint's
 * rules are copied from LintRules(), while those of the source check and the package check are
 * written out here. Each entry also gets a link into the documentation. The table is made on first
 * use and shared by its callers from then on.
 */
#include "config/checkrules.h"

namespace quillmark {

namespace {

QList<CheckRule> BuildRules()
{
    // The macro has to be a string literal with no slash at its end, because the paths added below
    // begin with one.
    const QString docs = QStringLiteral(QUILLMARK_DOCS_URL);
    QList<CheckRule> rules;
    for (const LintRule &rule : LintRules()) {
        // The id is also the link's anchor: "step-empty-body" gives "/lint.md#step-empty-body", so
        // renaming a rule moves its link.
        const QString id = rule.id.toString();
        // The heading "### `id`" is the anchor "#id".
        rules.append(
            {id, rule.severity, rule.summary.toString(), docs + QStringLiteral("/lint.md#") + id});
    }
    // The play's findings (sourcecheck/sourcefindings.h), all in one table of their page.
    const QString table = docs + QStringLiteral("/source-check.md");
    const struct
    {
        const char *id;
        Severity severity;
        const char *summary;
    } source[] = {
        {"source-missing-file", Severity::Error, "the file an OPEN names is not in the forum"},
        {"source-not-found", Severity::Error, "a FIND's code is nowhere in the file"},
        {"source-cannot-apply", Severity::Error, "a step that cannot be applied to the forum"},
        {"source-ambiguous", Severity::Warning, "a FIND matches at several places"},
        {"source-out-of-order", Severity::Warning, "a FIND matches only before the previous one"},
        {"source-version", Severity::Warning, "\"Works on\" does not name the forum's version"},
        {"source-skipped", Severity::Note, "a step not played after an earlier failure"},
    };
    for (const auto &rule : source)
        rules.append(
            {QString::fromLatin1(rule.id), rule.severity, QString::fromUtf8(rule.summary), table});
    // The mod package's findings (package/packagecheck.h).
    const QString packageTable = docs + QStringLiteral("/package.md");
    rules.append({QStringLiteral("package-missing-file"), Severity::Error,
                  QStringLiteral("a file an UPLOAD names is not in the mod's package"),
                  packageTable});
    rules.append({QStringLiteral("package-outside-forum"), Severity::Error,
                  QStringLiteral("an UPLOAD's destination leaves the forum's folder"),
                  packageTable});
    rules.append({QStringLiteral("package-not-uploaded"), Severity::Warning,
                  QStringLiteral("a file of the mod's package that no UPLOAD names"),
                  packageTable});
    return rules;
}

} // namespace

const QList<CheckRule> &CheckRules()
{
    // Built by the first call; C++ lets this happen once even when several threads call together.
    static const QList<CheckRule> rules = BuildRules();
    return rules;
}

// Ids are compared exactly, case included. The pointer leads into the static list, which does not
// change once built, so callers may keep it.
const CheckRule *FindCheckRule(QStringView id)
{
    for (const CheckRule &rule : CheckRules()) {
        if (rule.id == id)
            return &rule;
    }
    return nullptr;
}

} // namespace quillmark
