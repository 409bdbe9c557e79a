/*
 * Keeps one visual reference per key beside the base keys: the values chunk archives the reference
 * array, key removal drops the matching entry, and a lookup answers the visual of the lower key
 * for a time.
 */
#include "plug/visual/FuncKeysVisual.h"

#include "anim/FuncKeysArchive.h"

MW_REGISTER_CLASS(CFuncKeysVisual, CFuncKeys)

u32 CFuncKeysVisual::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ChunkValues)
        return CFuncKeys::ArchiveChunk(ar, chunkId);
    FuncArchiveRefArray(ar, m_Visuals, "Visual keys");
    return 0;
}

void CFuncKeysVisual::RemoveKey(u32 key)
{
    if (key >= GetKeyCount())
        return;
    CFuncKeys::RemoveKey(key);
    FuncArrayRemove(m_Visuals, key);
}

CPlugVisual* CFuncKeysVisual::GetVisual(f32 t, u32& lower) const
{
    FindKey(t, lower);
    const CMwNodRef<CPlugVisual>* ref = FuncArrayAt(m_Visuals, lower);
    return ref ? ref->Get() : nullptr;
}
