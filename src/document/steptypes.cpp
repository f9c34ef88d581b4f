/*
 * Holds the vocabulary of step types and answers questions about the roles they map to. One table
 * serves both directions: ClassifyStepType goes from written words to a role, and StepTypeFor goes
 * from a role back to words. Classification tries the exact spelling first and then a folded form,
 * looked up in a hash built from the same table on first use. The remaining functions say what a
 * role requires, and they see only the role, so a DELETE whose meaning depends on context must be
 * settled before they are asked.
 */
#include "document/steptypes.h"

#include <QHash>

namespace quillmark {

namespace {

// One spelling and its meaning. The role can be narrower than the standard type: "SUPPRIMER APRES"
// is DeleteCode, though the row of its standard type DELETE has the role DeleteFile.
struct KnownType
{
    QStringView written;
    StepRole role;
    // Empty where none of the nine fits, as for the Note and AddToArray rows.
    QStringView standard; // the step type of the nine it is, or stands for
    bool isStandard;
};

// Must equal the number of standard rows at the head of the table. StepTypeFor and StepTypes read
// that many rows from the front without checking isStandard, so a row inserted among them would
// push a standard type out.
constexpr qsizetype kStandardCount = 9;

// The nine first, in the order of the step-type list, then the translations
// and aliases found in published readmes.
constexpr KnownType kKnownTypes[] = {
    {u"UPLOAD", StepRole::Upload, u"UPLOAD", true},
    {u"OPEN", StepRole::Open, u"OPEN", true},
    {u"RUN", StepRole::Run, u"RUN", true},
    {u"DELETE", StepRole::DeleteFile, u"DELETE", true},
    {u"FIND", StepRole::Find, u"FIND", true},
    {u"REPLACE WITH", StepRole::Replace, u"REPLACE WITH", true},
    {u"AFTER, ADD", StepRole::AddAfter, u"AFTER, ADD", true},
    {u"BEFORE, ADD", StepRole::AddBefore, u"BEFORE, ADD", true},
    {u"SAVE/UPLOAD", StepRole::Save, u"SAVE/UPLOAD", true},

    // French
    {u"TELECHARGER LES FICHIERS", StepRole::Upload, u"UPLOAD", false},
    {u"TÉLÉCHARGER LES FICHIERS", StepRole::Upload, u"UPLOAD", false},
    {u"ENVOYER SUR LE SERVEUR", StepRole::Upload, u"UPLOAD", false},
    {u"OUVRIR", StepRole::Open, u"OPEN", false},
    {u"LANCER", StepRole::Run, u"RUN", false},
    {u"EXECUTER", StepRole::Run, u"RUN", false},
    {u"EXÉCUTER", StepRole::Run, u"RUN", false},
    {u"SUPPRIMER", StepRole::DeleteFile, u"DELETE", false},
    {u"TROUVER ET SUPPRIMER", StepRole::DeleteCode, u"DELETE", false},
    {u"SUPPRIMER APRES", StepRole::DeleteCode, u"DELETE", false},
    {u"SUPPRIMER APRÈS", StepRole::DeleteCode, u"DELETE", false},
    {u"TROUVER", StepRole::Find, u"FIND", false},
    {u"DANS LA LIGNE, TROUVER", StepRole::FindInLine, u"FIND", false},
    {u"DANS LA FONCTION, TROUVER", StepRole::Find, u"FIND", false},
    {u"REMPLACER PAR", StepRole::Replace, u"REPLACE WITH", false},
    {u"APRES, AJOUTER", StepRole::AddAfter, u"AFTER, ADD", false},
    {u"APRÈS, AJOUTER", StepRole::AddAfter, u"AFTER, ADD", false},
    {u"AJOUTER APRES", StepRole::AddAfter, u"AFTER, ADD", false},
    {u"AJOUTER APRÈS", StepRole::AddAfter, u"AFTER, ADD", false},
    {u"AVANT, AJOUTER", StepRole::AddBefore, u"BEFORE, ADD", false},
    {u"AJOUTER AVANT", StepRole::AddBefore, u"BEFORE, ADD", false},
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
    {u"ADD", StepRole::AddAfter, u"AFTER, ADD", false},
    {u"ADD AFTER", StepRole::AddAfter, u"AFTER, ADD", false},
    {u"AFTER ADD", StepRole::AddAfter, u"AFTER, ADD", false},
    {u"ADD BEFORE", StepRole::AddBefore, u"BEFORE, ADD", false},
    {u"BEFORE ADD", StepRole::AddBefore, u"BEFORE, ADD", false},
    {u"AT THE END OF FILE ADD", StepRole::AddAtEnd, u"AFTER, ADD", false},
    {u"ADD NEW ELEMENTS OF ARRAY", StepRole::AddToArray, u"", false},
    {u"ADD NEW ELEMENT OF ARRAY", StepRole::AddToArray, u"", false},
    {u"IN THIS LINE FIND", StepRole::FindInLine, u"FIND", false},
    {u"CHANGE", StepRole::Find, u"FIND", false},
    {u"TO", StepRole::Replace, u"REPLACE WITH", false},
    {u"REPLACE BY", StepRole::Replace, u"REPLACE WITH", false},
    {u"FIND AND DELETE", StepRole::DeleteCode, u"DELETE", false},
    {u"REMOVE", StepRole::DeleteCode, u"DELETE", false},
    {u"NOTE", StepRole::Note, u"", false},
    {u"NOTES", StepRole::Note, u"", false},
    {u"ATTENTION", StepRole::Note, u"", false},
    {u"UPDATE", StepRole::Note, u"", false},
    {u"DO THIS", StepRole::Note, u"", false},
    {u"GO TO", StepRole::Note, u"", false},
    {u"HAVE FUN", StepRole::Note, u"", false},
};

// A type reduced so that the ways of miswriting one compare equal: upper
// case, no accents, one space for each run of blanks, no blank before a
// comma or around a slash, and no final ":", ")" or ".".
QString Folded(QStringView type)
{
    // Decomposition splits "É" into "E" and a combining accent, which the loop then drops as a
    // nonspacing mark.
    const QString decomposed = type.toString().normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    // A blank is only remembered here and written before the next character that wants one.
    // Leading and trailing blanks therefore vanish, and a run of them gives one space.
    bool blank = false;
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        if (c == u' ' || c == u'\t') {
            blank = true;
            continue;
        }
        // Traced on "save / upload :", the blanks around the slash are dropped, the one before ":"
        // is written, and the loop at the end removes ":" and then that space, leaving
        // "SAVE/UPLOAD".
        const bool tight = c == u',' || c == u'/' || (!out.isEmpty() && out.back() == u'/');
        if (blank && !out.isEmpty() && !tight)
            out += u' ';
        out += c.toUpper();
        blank = c == u','; // "AFTER,ADD" is "AFTER, ADD"
    }
    // Takes off any mix of these characters, so "FIND.):" becomes "FIND". A type made of nothing
    // else folds to an empty string, which is no key of the hash.
    while (!out.isEmpty() &&
           (out.back() == u':' || out.back() == u')' || out.back() == u'.' || out.back() == u' '))
        out.chop(1);
    return out;
}

// Built once, on the first call. The pointers stay valid because they point into the constant
// table.
const QHash<QString, const KnownType *> &FoldedTypes()
{
    static const QHash<QString, const KnownType *> folded = [] {
        QHash<QString, const KnownType *> map;
        // The first row of each key wins, so table order matters: "EXECUTER" is kept over
        // "EXÉCUTER", and the standard "SAVE/UPLOAD" over "SAVE / UPLOAD". Rows that fold alike
        // should keep the same role, since only one can be found this way.
        for (const KnownType &known : kKnownTypes)
            if (const QString key = Folded(known.written); !map.contains(key))
                map.insert(key, &known); // a later one of equal fold only adds accents
        return map;
    }();
    return folded;
}

} // namespace

// DeleteFile is not among these, as it acts on whole files. A role added to the enum answers false
// until it is listed here.
bool NeedsOpenFile(StepRole role)
{
    switch (role) {
    case StepRole::DeleteCode:
    case StepRole::Find:
    case StepRole::FindInLine:
    case StepRole::Replace:
    case StepRole::AddAfter:
    case StepRole::AddBefore:
    case StepRole::AddAtEnd:
    case StepRole::AddToArray:
        return true;
    default:
        return false;
    }
}

// A subset of NeedsOpenFile. AddAtEnd and AddToArray need the file but no FIND before them.
bool NeedsFind(StepRole role)
{
    return role == StepRole::Replace || role == StepRole::AddAfter || role == StepRole::AddBefore;
}

bool LocatesCode(StepRole role)
{
    return role == StepRole::Find || role == StepRole::FindInLine;
}

// Changing the list in NeedsOpenFile changes this answer too.
bool TakesCode(StepRole role)
{
    return NeedsOpenFile(role);
}

StepTypeInfo ClassifyStepType(QStringView type)
{
    // The exact pass keeps "SAVE / UPLOAD" a Variant; the folded lookup alone would report it as
    // Miswritten.
    for (const KnownType &known : kKnownTypes) {
        if (type == known.written) {
            return {known.isStandard ? StepTypeKind::Standard : StepTypeKind::Variant, known.role,
                    known.standard};
        }
    }
    if (type.isEmpty())
        return {};
    const auto it = FoldedTypes().constFind(Folded(type));
    if (it == FoldedTypes().constEnd())
        return {};
    // The last field is the spelling of the row found, not its standard type: "ouvrir:" gives
    // Miswritten, Open and "OUVRIR". "Exécuter" gives "EXECUTER", the row kept for that fold.
    return {StepTypeKind::Miswritten, (*it)->role, (*it)->written};
}

// The switch answers for roles that none of the nine rows carries. DeleteCode and DeleteFile both
// give "DELETE", so the words alone do not lead back to DeleteCode; ParseReadmeSteps recovers it
// from the open file and the body.
QStringView StepTypeFor(StepRole role)
{
    switch (role) {
    case StepRole::DeleteCode:
        return u"DELETE";
    case StepRole::FindInLine:
        return u"IN THIS LINE FIND";
    case StepRole::AddAtEnd:
        return u"AT THE END OF FILE ADD";
    case StepRole::AddToArray:
        return u"ADD NEW ELEMENTS OF ARRAY";
    case StepRole::Note:
        return u"NOTE";
    case StepRole::Other:
        return {};
    default:
        break;
    }
    // Each of the nine rows has a different role, so at most one can match.
    for (qsizetype i = 0; i < kStandardCount; ++i) {
        if (kKnownTypes[i].role == role)
            return kKnownTypes[i].written;
    }
    return {};
}

// The order is that of the table, from UPLOAD to SAVE/UPLOAD. The list is built on the first call
// and the same one is returned afterwards.
const QStringList &StepTypes()
{
    static const QStringList types = [] {
        QStringList list;
        for (qsizetype i = 0; i < kStandardCount; ++i)
            list.append(kKnownTypes[i].written.toString());
        return list;
    }();
    return types;
}

} // namespace quillmark
