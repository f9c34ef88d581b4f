#include "draft/draftreadme.h"

#include "document/headerblock.h"
#include "document/headerreadback.h"
#include "draft/steptext.h"
#include "sourcecheck/treeversion.h"

namespace quillmark {

namespace {

// FluxBB names itself in the file that declares its version; PunBB does not.
QString ForumOfTree(const SourceTree &stock, const DeclaredVersion &declared)
{
    return stock.value(declared.file).contains(u"FluxBB") ? QStringLiteral("FluxBB")
                                                          : QStringLiteral("PunBB");
}

} // namespace

DocumentText AppendDraftToReadme(const DocumentText &readme, const ProvedDraft &draft,
                                 const SourceTree &stock)
{
    HeaderFields fields;
    ReadHeader(readme, fields);

    QStringList files = fields.Files.split(u' ', Qt::SkipEmptyParts);
    for (const QStringList *list : {&draft.draft.edited, &draft.draft.added})
        for (const QString &file : *list)
            if (!files.contains(file))
                files.append(file);
    fields.Files = files.join(u' ');

    const DeclaredVersion declared = ReadDeclaredVersion(stock);
    const QString &version = declared.version;
    if (!version.isEmpty() && fields.Versions.trimmed().isEmpty()) {
        fields.Versions = version;
        fields.Forum = ForumOfTree(stock, declared);
    } else if (!version.isEmpty() && !WorksOnNames(fields.Versions, version)) {
        fields.Versions = fields.Versions.trimmed() + QStringLiteral(", ") + version;
    }

    const DocumentText withSteps = AppendDraftSteps(readme, draft.draft.steps);
    return Generate(fields, ClearHeader(withSteps));
}

} // namespace quillmark
