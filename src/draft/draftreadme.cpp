#include "draft/draftreadme.h"

#include "document/headerblock.h"
#include "document/headerreadback.h"
#include "draft/steptext.h"
#include "sourcecheck/treeversion.h"

namespace quillmark {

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

    const QString version = ReadDeclaredVersion(stock).version;
    if (!version.isEmpty() && !WorksOnNames(fields.Versions, version))
        fields.Versions = fields.Versions.trimmed().isEmpty()
                              ? version
                              : fields.Versions.trimmed() + QStringLiteral(", ") + version;

    const DocumentText withSteps = AppendDraftSteps(readme, draft.draft.steps);
    return Generate(fields, ClearHeader(withSteps));
}

} // namespace quillmark
