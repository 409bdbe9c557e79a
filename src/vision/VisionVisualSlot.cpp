/*
 * Records the count of the viewport's visuals at construction as the slot; the destructor writes
 * that slot back only if the index now exists and its visual has a buffer record.
 */
#include "vision/VisionVisualSlot.h"

#include "vision/Dx8VisualRecord.h"
#include "vision/VisionViewportDx8.h"

CVisionVisualSlot::CVisionVisualSlot(CVisionViewportDx8* viewport, CMwNod* visual)
    : m_Viewport(viewport), m_Visual(visual), m_Slot(static_cast<u32>(viewport->m_Visuals.size()))
{
}

CVisionVisualSlot::~CVisionVisualSlot()
{
    if (m_Slot >= m_Viewport->m_Visuals.size())
        return;
    if (Dx8VisualRecord* record = m_Viewport->FindVisualRecord(m_Viewport->m_Visuals[m_Slot]))
        record->m_ListIndex = m_Slot;
}
