/*
 * Turns a stored strip of u16 vertex indices into a triangle list on demand, since the visual
 * keeps no list of its own. GetIndexCount answers three times the count StripToList finds without
 * writing anything, and CopyIndices runs the same walk to fill the caller's buffer, so that buffer
 * must hold what GetIndexCount answered. DropIndicesBeyondVertices truncates the strip at its
 * first out-of-range entry.
 */
#include "plug/visual/PlugVisualIndexedStrip.h"

MW_REGISTER_CLASS(CPlugVisualIndexedStrip, CPlugVisualIndexed)

u32 CPlugVisualIndexedStrip::GetKind() const
{
    return EPlugVisualKind_IndexedStrip;
}

CPlugVisual* CPlugVisualIndexedStrip::CreateCopy() const
{
    return new CPlugVisualIndexedStrip(*this);
}

u32 CPlugVisualIndexedStrip::GetIndexCount(u16** indices)
{
    if (indices)
        *indices = nullptr;
    // No array is handed out, so the out argument gets null; the list exists only once CopyIndices
    // writes it.
    return 3 * StripToList(nullptr);
}

void CPlugVisualIndexedStrip::CopyIndices(u16* destination)
{
    StripToList(destination);
}

void CPlugVisualIndexedStrip::Inverse()
{
    m_Flags |= Flags_Changed;
}

u32 CPlugVisualIndexedStrip::StripToList(u16* out) const
{
    const u32 n = m_Indices.GetCount();
    // Fewer than three entries make no triangle.
    if (n <= 2)
        return 0;
    u16 window[2] = {m_Indices[0], m_Indices[1]};
    u32 parity = 0;
    u32 slot = 0;
    u32 triangles = 0;
    for (u32 i = 2; i < n; ++i)
    {
        const u16 d = m_Indices[i];
        // A triangle with a repeated index is skipped, but the window, slot and parity still
        // advance below, so later triangles keep their winding.
        if (d != window[0] && d != window[1] && window[0] != window[1])
        {
            const u16 old = window[slot];
            const u16 other = window[1 - slot];
            if (out)
            {
                out[0] = old;
                // Parity swaps the last two corners on every other triangle. Example: strip 0, 1,
                // 2, 3 gives 0, 1, 2, then old 1, d 3 and other 2, which is 1, 3, 2.
                out[1] = parity ? d : other;
                out[2] = parity ? other : d;
                out += 3;
            }
            ++triangles;
        }
        // The oldest entry is replaced, and slot moves to the other one, which is now the oldest.
        window[slot] = d;
        slot ^= 1;
        parity ^= 1;
    }
    return triangles;
}

u32 CPlugVisualIndexedStrip::DropIndicesBeyondVertices()
{
    const u32 vertices = m_Vertices.GetCount();
    for (u32 i = 0; i < m_Indices.GetCount(); ++i)
        if (m_Indices[i] >= vertices)
        {
            // The strip is cut before its first bad entry.
            const u32 dropped = m_Indices.GetCount() - i;
            // Example: with 5 vertices, strip 0, 1, 2, 7, 3 keeps 0, 1, 2 and answers 2.
            m_Indices.SetCount(i);
            return dropped;
        }
    return 0;
}
