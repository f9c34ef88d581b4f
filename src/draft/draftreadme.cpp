/*
 * Merges a proved draft into a mod's readme. The header is read into fields first, then filled
 * from the draft, the trees and the author's options, while the steps are appended to the readme's
 * text; at the end the old header is cleared and a new one generated from the fields. The
 * installer's extra steps and the second-language titles are added only here, so they are not part
 * of the text that was proved.
 */
#include "draft/draftreadme.h"

#include "document/headerblock.h"
#include "document/headerreadback.h"
#include "document/lintmarker.h"
#include "document/readmesteps.h"
#include "draft/steptext.h"
#include "sourcecheck/treeversion.h"

#include <QRegularExpression>

namespace quillmark {

namespace {

// FluxBB names itself in the file that declares its version; PunBB does not.
QString ForumOfTree(const SourceTree &stock, const DeclaredVersion &declared)
{
    return stock.value(declared.file).contains(u"FluxBB") ? QStringLiteral("FluxBB")
                                                          : QStringLiteral("PunBB");
}

const QString kInstaller = QStringLiteral("install_mod.php");

// The steps with the UPLOAD body the options give, and RUN and DELETE of the
// installer right after the UPLOAD.
QList<DraftStep> PublishedSteps(const Draft &draft, const DraftReadmeOptions &options)
{
    // A copy, so the proved draft keeps its own steps and bodies.
    QList<DraftStep> steps = draft.steps;
    const QString installer = DraftInstaller(draft);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        if (steps.at(i).action != StepRole::Upload)
            continue;
        if (!options.uploadLines.isEmpty())
            steps[i].body = options.uploadLines;
        if (installer.isEmpty())
            break;
        // Inserted at i + 1 and then i + 2, which gives UPLOAD, RUN, DELETE: the script must be on
        // the forum before it runs and is removed only afterwards.
        steps.insert(i + 1, {StepRole::Run, {installer}, 0});
        steps.insert(i + 2, {StepRole::DeleteFile, {installer}, 0});
        break;
    }
    return steps;
}

// The second language of a readme that titles its steps in two ("4. OPEN"
// over "4. OUVRIR"): for each role, the type its pairs write second, or the
// usual French type for a role it has no pair of. Empty for a readme in one
// language.
QHash<StepRole, QString> SecondLanguage(const DocumentText &readme)
{
    const QStringList lines = SplitLines(readme);
    QHash<StepRole, QString> written;
    for (const ReadmeStep &step : ParseReadmeSteps(readme)) {
        // A second marker line is what shows a title in two languages; steps with a single marker
        // say nothing about it.
        if (step.markerLines.size() < 2 || step.markerLines.at(1) >= lines.size())
            continue;
        const QString type = SplitMarker(lines.at(step.markerLines.at(1))).type.toString();
        const StepTypeInfo info = ClassifyStepType(type);
        // The second title counts only if it is a known translation with the same role as the
        // step. The first one found for a role wins over later spellings.
        if (info.kind == StepTypeKind::Variant && info.role == step.role &&
            !written.contains(step.role))
            written.insert(step.role, type);
    }
    // No pair at all means a readme in one language, so the French defaults must not be filled in.
    if (written.isEmpty())
        return written;
    const std::pair<StepRole, const char16_t *> french[] = {
        {StepRole::Upload, u"TELECHARGER LES FICHIERS"},
        {StepRole::Run, u"LANCER"},
        {StepRole::DeleteFile, u"SUPPRIMER"},
        {StepRole::Open, u"OUVRIR"},
        {StepRole::Find, u"TROUVER"},
        {StepRole::Replace, u"REMPLACER PAR"},
        {StepRole::AddAfter, u"APRES, AJOUTER"},
        {StepRole::AddBefore, u"AVANT, AJOUTER"},
        {StepRole::AddAtEnd, u"AJOUTER EN BAS"},
        {StepRole::Save, u"ENREGISTRER/TELECHARGER"},
    };
    // Fills gaps only: a readme that pairs OPEN with its own word keeps that word and gets
    // "TROUVER" for FIND if it has no pair for it.
    for (const auto &[role, type] : french)
        if (!written.contains(role))
            written.insert(role, QString::fromUtf16(type));
    return written;
}

} // namespace

QString DraftInstaller(const Draft &draft)
{
    // The bare name matches the path at the root only; the same script inside a folder is not
    // taken as the installer.
    return draft.added.contains(kInstaller) ? kInstaller : QString();
}

bool DraftTouchesDatabase(const Draft &draft, const SourceTree &modded)
{
    // The first half needs a call through an arrow, so "$db->add_field(" matches and "function
    // add_field(" does not. The second half finds SQL in any letter case.
    static const QRegularExpression schema(
        QStringLiteral("->\\s*(create_table|add_field|alter_field|drop_field|drop_table|add_index|"
                       "drop_index|rename_table)\\s*\\(|\\b(ALTER|CREATE|DROP)\\s+TABLE\\b"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QStringList *files : {&draft.edited, &draft.added})
        for (const QString &path : *files)
            if (path.startsWith(u"include/dblayer/"))
                return true;
    for (const DraftStep &step : draft.steps) {
        // Only bodies that put code in are searched. A FIND quotes code that is already there, so
        // a schema call in it is no change by the mod.
        const bool newCode =
            step.action == StepRole::Replace || step.action == StepRole::AddAfter ||
            step.action == StepRole::AddBefore || step.action == StepRole::AddAtEnd;
        if (newCode && schema.match(step.body.join(u'\n')).hasMatch())
            return true;
    }
    for (const QString &path : draft.added)
        if (schema.match(modded.value(path)).hasMatch())
            return true;
    return false;
}

DocumentText AppendDraftToReadme(const DocumentText &readme, const ProvedDraft &draft,
                                 const SourceTree &stock, const SourceTree &modded,
                                 const DraftReadmeOptions &options)
{
    HeaderFields fields;
    ReadHeader(readme, fields);

    QStringList files = fields.Files.split(u' ', Qt::SkipEmptyParts);
    // Names the readme already lists stay in place and are not repeated; the others go to the end.
    for (const QString &path : draft.draft.edited)
        if (const QString file = TreePathAsText(path); !files.contains(file))
            files.append(file); // as the readme names it
    fields.Files = files.join(u' ');

    const DeclaredVersion declared = ReadDeclaredVersion(stock);
    const QString &version = declared.version;
    // Without a declared version both fields stay as read. A blank Works on takes the tree's
    // version and forum; one that names X but not the tree's Y becomes "X, Y" and keeps its forum.
    if (!version.isEmpty() && fields.Versions.trimmed().isEmpty()) {
        fields.Versions = version;
        fields.Forum = ForumOfTree(stock, declared);
    } else if (!version.isEmpty() && !WorksOnNames(fields.Versions, version)) {
        fields.Versions = fields.Versions.trimmed() + QStringLiteral(", ") + version;
    }

    for (auto [field, value] :
         {std::pair{&fields.Title, &options.title}, std::pair{&fields.Version, &options.version},
          std::pair{&fields.Author, &options.author}})
        if (!value->trimmed().isEmpty())
            *field = value->trimmed();
    // The author's choice comes first, then the readme's own answer, then the draft's content. An
    // installer overrides the readme's answer: a header that says No becomes Yes once
    // install_mod.php is uploaded.
    if (options.affectsDb != AffectsDbChoice::NotChosen)
        fields.AffectsDB = options.affectsDb;
    else if (fields.AffectsDB == AffectsDbChoice::NotChosen ||
             !DraftInstaller(draft.draft).isEmpty())
        fields.AffectsDB =
            !DraftInstaller(draft.draft).isEmpty() || DraftTouchesDatabase(draft.draft, modded)
                ? AffectsDbChoice::Yes
                : AffectsDbChoice::No;

    // The second language is taken from the readme as it was, before the drafted steps join it.
    const DocumentText withSteps =
        AppendDraftSteps(readme, PublishedSteps(draft.draft, options), SecondLanguage(readme));
    return Generate(fields, ClearHeader(withSteps));
}

} // namespace quillmark
