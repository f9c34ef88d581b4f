#include "document/stepmarker.h"

namespace quillmark {

namespace {
constexpr QStringView kMarkerSign = u"#---------";
constexpr QStringView kMarkerOpen = u"#---------[ ";
constexpr QStringView kMarkerClose = u" ]---------------------------------------------------";
constexpr QStringView kReferenceOpen = u" (line:";
constexpr QStringView kReferenceClose = u") ]---------------------------------------------------";
} // namespace

bool IsStepMarkerLine(QStringView line)
{
    return line.contains(kMarkerSign);
}

QString FormatStepMarker(qint32 number, const QString &type, const QString &lineReference)
{
    const QString digits = QString::number(number);
    QString marker;
    marker.reserve(kMarkerOpen.size() + digits.size() + 2 + type.size() + kReferenceOpen.size() +
                   lineReference.size() + kReferenceClose.size());
    marker += kMarkerOpen;
    marker += digits;
    marker += u". ";
    marker += type;
    if (lineReference.isEmpty()) {
        marker += kMarkerClose;
    } else {
        marker += kReferenceOpen;
        marker += lineReference;
        marker += kReferenceClose;
    }
    return marker;
}

} // namespace quillmark
