/*
 * Steps through the text's lines until one is a step marker, keeps that line's offset, and from
 * then on returns false.
 */
#include "document/headerregion.h"

#include "document/stepmarker.h"

namespace quillmark {

bool HeaderRegionReader::next()
{
    if (m_done)
        return false;
    if (!m_lines.next()) {
        m_done = true;
        return false;
    }
    if (IsStepMarkerLine(m_lines.line())) {
        m_markerStart = m_lines.position();
        m_done = true;
        return false;
    }
    return true;
}

} // namespace quillmark
