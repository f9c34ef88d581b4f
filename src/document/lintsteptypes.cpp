/*
 * Turns the step type written in a marker into a kind, a role and a standard form by searching one
 * constant table. ClassifyStepType reads the table twice, first for an exact match and then
 * ignoring letter case, so a correctly written type is not reported as miscased. It keeps no state
 * between calls, and the views it returns point at string literals, so they outlive the argument's
 * text.
 */
#include "document/lintsteptypes.h"

namespace quillmark {

namespace {

// One row of the vocabulary. Rows are compared whole, without folding accents or spaces, so
// "EXECUTER" and "EXÉCUTER" each need their own.
struct KnownType
{
    QStringView written;
    StepRole role;
    // Empty for NOTE and NOTES, which stand for none of the nine. The role can be finer than this
    // field: "AJOUTER EN BAS" names AFTER, ADD but has the role AddAtEnd.
    QStringView standard; // the step type of the nine it is, or stands for
    bool isStandard;
};

// The nine, then the translations and aliases found in published readmes.
constexpr KnownType kKnownTypes[] = {
    {u"UPLOAD", StepRole::Upload, u"UPLOAD", true},
    {u"OPEN", StepRole::Open, u"OPEN", true},
    {u"RUN", StepRole::Run, u"RUN", true},
    {u"DELETE", StepRole::Delete, u"DELETE", true},
    {u"FIND", StepRole::Find, u"FIND", true},
    {u"REPLACE WITH", StepRole::Replace, u"REPLACE WITH", true},
    {u"AFTER, ADD", StepRole::AddNearFind, u"AFTER, ADD", true},
    {u"BEFORE, ADD", StepRole::AddNearFind, u"BEFORE, ADD", true},
    {u"SAVE/UPLOAD", StepRole::Save, u"SAVE/UPLOAD", true},

    // French
    {u"TELECHARGER LES FICHIERS", StepRole::Upload, u"UPLOAD", false},
    {u"TÉLÉCHARGER LES FICHIERS", StepRole::Upload, u"UPLOAD", false},
    {u"ENVOYER SUR LE SERVEUR", StepRole::Upload, u"UPLOAD", false},
    {u"OUVRIR", StepRole::Open, u"OPEN", false},
    {u"LANCER", StepRole::Run, u"RUN", false},
    {u"EXECUTER", StepRole::Run, u"RUN", false},
    {u"EXÉCUTER", StepRole::Run, u"RUN", false},
    {u"SUPPRIMER", StepRole::Delete, u"DELETE", false},
    {u"TROUVER", StepRole::Find, u"FIND", false},
    {u"DANS LA LIGNE, TROUVER", StepRole::Find, u"FIND", false},
    {u"DANS LA FONCTION, TROUVER", StepRole::Find, u"FIND", false},
    {u"REMPLACER PAR", StepRole::Replace, u"REPLACE WITH", false},
    {u"APRES, AJOUTER", StepRole::AddNearFind, u"AFTER, ADD", false},
    {u"APRÈS, AJOUTER", StepRole::AddNearFind, u"AFTER, ADD", false},
    {u"AJOUTER APRES", StepRole::AddNearFind, u"AFTER, ADD", false},
    {u"AJOUTER APRÈS", StepRole::AddNearFind, u"AFTER, ADD", false},
    {u"AVANT, AJOUTER", StepRole::AddNearFind, u"BEFORE, ADD", false},
    {u"AJOUTER AVANT", StepRole::AddNearFind, u"BEFORE, ADD", false},
    {u"AJOUTER EN BAS", StepRole::AddAtEnd, u"AFTER, ADD", false},
    {u"ENREGISTRER/TELECHARGER", StepRole::Save, u"SAVE/UPLOAD", false},
    {u"ENREGISTRER/TÉLÉCHARGER", StepRole::Save, u"SAVE/UPLOAD", false},
    {u"ENREGISTRER / ENVOYER SUR LE SERVEUR", StepRole::Save, u"SAVE/UPLOAD", false},
    {u"ENREGISTRER ET ENVOYER SUR LE SERVEUR", StepRole::Save, u"SAVE/UPLOAD", false},
    {u"ENREGISTRER", StepRole::Save, u"SAVE/UPLOAD", false},

    // English aliases
    {u"SAVE", StepRole::Save, u"SAVE/UPLOAD", false},
    {u"SAVE, UPLOAD", StepRole::Save, u"SAVE/UPLOAD", false},
    {u"SAVE / UPLOAD", StepRole::Save, u"SAVE/UPLOAD", false},
    {u"SAVE AND UPLOAD", StepRole::Save, u"SAVE/UPLOAD", false},
    {u"ADD AFTER", StepRole::AddNearFind, u"AFTER, ADD", false},
    {u"AFTER ADD", StepRole::AddNearFind, u"AFTER, ADD", false},
    {u"ADD BEFORE", StepRole::AddNearFind, u"BEFORE, ADD", false},
    {u"BEFORE ADD", StepRole::AddNearFind, u"BEFORE, ADD", false},
    {u"ADD", StepRole::AddNearFind, u"AFTER, ADD", false},
    {u"AT THE END OF FILE ADD", StepRole::AddAtEnd, u"AFTER, ADD", false},
    {u"IN THIS LINE FIND", StepRole::Find, u"FIND", false},
    {u"FIND AND DELETE", StepRole::Find, u"FIND", false},
    {u"REPLACE BY", StepRole::Replace, u"REPLACE WITH", false},
    {u"NOTE", StepRole::Note, u"", false},
    {u"NOTES", StepRole::Note, u"", false},
};

} // namespace

StepTypeInfo ClassifyStepType(QStringView type)
{
    for (const KnownType &known : kKnownTypes) {
        if (type == known.written) {
            return {known.isStandard ? StepTypeKind::Standard : StepTypeKind::Variant, known.role,
                    known.standard};
        }
    }
    // Reached only when no row matched exactly. The third field is now the matched row's own
    // spelling, not its standard type: "Ouvrir" gives Miscased, Open and "OUVRIR", while an exact
    // "OUVRIR" gives Variant, Open and "OPEN".
    for (const KnownType &known : kKnownTypes) {
        if (type.compare(known.written, Qt::CaseInsensitive) == 0)
            return {StepTypeKind::Miscased, known.role, known.written};
    }
    // The defaults: Unknown, Other and a null view. An empty type ends here too, since no row is
    // empty.
    return {};
}

} // namespace quillmark
