/*
 * Stores a context's bindings grouped by device. Lookup scans one device's range linearly, and
 * Bind keeps the ranges contiguous by rotating each new binding down into place.
 */
#include "input/InputMap.h"

#include <utility>

CInputMap::CInputMap(u32 deviceCount)
{
    for (u32 i = 0; i < deviceCount; ++i)
        m_Ranges.Add(SRange{});
}

CInputMap::~CInputMap() = default;

CNamedEntry* CInputMap::Lookup(u32 device, u32 input) const
{
    if (device >= m_Ranges.GetCount())
        return nullptr;
    const SRange& range = m_Ranges[device];
    for (u32 i = range.m_First; i < range.m_First + range.m_Count; ++i)
        if (m_Bindings[i].m_Input == input)
            return m_Bindings[i].m_Action;
    return nullptr;
}

void CInputMap::Bind(CNamedEntry* action, u32 device, u32 input)
{
    const u32 rangeCount = m_Ranges.GetCount();
    if (device >= rangeCount)
        return;
    m_Bindings.Add(SBinding{action, input});
    m_Ranges[rangeCount - 1].m_Count++;
    u32 moving = m_Bindings.GetCount() - 1;
    // Example: with ranges {0,1} and {1,2}, binding to device 0 appends at 3 and swaps it with 1,
    // giving range 1 = {2,2} and range 0 = {0,2}; order inside a range is not kept.
    for (u32 r = rangeCount - 1; r > device; --r)
    {
        SRange& range = m_Ranges[r];
        if (moving != range.m_First)
            std::swap(m_Bindings[moving], m_Bindings[range.m_First]);
        moving = range.m_First;
        range.m_First++;
        range.m_Count--;
        m_Ranges[r - 1].m_Count++;
    }
}
