#pragma once

#include <QString>
#include <QStringView>

namespace quillmark {

// What a step asks the installer to do, whatever words its marker uses.
enum class StepRole {
    Upload,
    Open,
    Run,
    Delete,
    Find,
    Replace,
    AddNearFind, // AFTER, ADD and BEFORE, ADD: placed by the FIND before them
    AddAtEnd,    // at the end of the opened file: needs an OPEN, no FIND
    Save,
    Note,
    Other,
};

enum class StepTypeKind {
    Standard, // one of the nine step types, written exactly
    Variant,  // a known translation or alias of one, written exactly
    Miscased, // one of those, written in other letter case
    Unknown,
};

struct StepTypeInfo
{
    StepTypeKind kind = StepTypeKind::Unknown;
    StepRole role = StepRole::Other;
    QStringView standard; // the step type it stands for; for Miscased the form it should have
};

// Classifies a marker's step type, given without its line reference and
// trimmed of spaces and tabs.
StepTypeInfo ClassifyStepType(QStringView type);

} // namespace quillmark
