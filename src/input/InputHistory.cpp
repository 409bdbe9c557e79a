/*
 * Keeps the sample ring ordered by stamp on each insert and answers window queries with a range of
 * ring indices. Next walks that range from its oldest sample to its newest. The range reads
 * samples through a pointer to the history, so it must not outlive that history.
 */
#include "input/InputHistory.h"

const CInputSample* CInputSampleRange::Next()
{
    if (m_Done || !m_History)
        return nullptr;
    const CInputSample* sample = &m_History->GetSample(m_Cursor);
    if (m_Cursor == m_Newest)
        m_Done = 1;
    else
        m_Cursor = (m_Cursor + CInputHistory::Capacity - 1) % CInputHistory::Capacity;
    return sample;
}

void CInputHistory::Clear()
{
    m_Newest = Capacity - 1;
    m_Samples[m_Newest] = CInputSample{};
    m_Count = 1;
}

void CInputHistory::Insert(const CInputSample& sample)
{
    if (m_Count != 0 && sample.m_Stamp < m_Samples[m_Newest].m_Stamp)
    {
        // end is one slot past the oldest sample; in a full ring it equals m_Newest.
        const u32 end = (m_Newest + m_Count) % Capacity;
        u32 p = m_Newest;
        for (;;)
        {
            const u32 q = Older(p);
            if (q == m_Newest || q == end)
                return; // every stored sample is newer
            if (m_Samples[q].m_Stamp <= sample.m_Stamp)
                break;
            p = q;
        }
        // The sample belongs just newer than q, at p once the newer ones moved.
        if (m_Count < Capacity)
            ++m_Count;
        const u32 oldNewest = m_Newest;
        m_Newest = Newer(m_Newest);
        // Shifts every sample from p to oldNewest one slot newer, which opens slot p; in a full
        // ring this overwrites the oldest sample. Example: stamps 30, 20, 10 at 125..127 and an
        // insert of 15 give p = 126 and leave 30, 20, 15, 10 at 124..127.
        for (u32 i = oldNewest;; i = Older(i))
        {
            m_Samples[Newer(i)] = m_Samples[i];
            if (i == p)
                break;
        }
        m_Samples[p] = sample;
        return;
    }
    m_Newest = Newer(m_Newest);
    m_Samples[m_Newest] = sample;
    if (m_Count < Capacity)
        ++m_Count;
}

CInputSampleRange CInputHistory::Select(u32 from, u32 to) const
{
    const CInputSampleRange empty;
    if (m_Count == 0)
        return empty;
    const u32 oldest = (m_Newest + m_Count - 1) % Capacity;
    u32 i = m_Newest;
    while (m_Samples[i].m_Stamp > to)
    {
        if (i == oldest)
            return empty;
        i = Older(i);
    }
    u32 j = i;
    while (j != oldest && m_Samples[Older(j)].m_Stamp > from)
        j = Older(j);
    // Reached when the newest sample at or below to is also at or below from, so the window holds
    // nothing.
    if (m_Samples[j].m_Stamp <= from)
        return empty;
    CInputSampleRange range;
    range.m_Cursor = j;
    range.m_Done = 0;
    range.m_Oldest = j;
    range.m_Newest = i;
    range.m_History = this;
    range.m_From = from;
    range.m_To = to;
    return range;
}
