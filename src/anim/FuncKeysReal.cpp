/*
 * Archives the per-key floats of CFuncKeysReal as one raw array, and evaluates them by blending
 * the two values around a time with the factor the base's key search gives.
 */
#include "anim/FuncKeysReal.h"

#include "anim/FuncKeysArchive.h"

MW_REGISTER_CLASS(CFuncKeysReal, CFuncKeys)

u32 CFuncKeysReal::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ChunkValues)
        return CFuncKeys::ArchiveChunk(ar, chunkId);
    FuncArchiveRawArray(ar, m_Ys, "Real keys");
    return 0;
}

void CFuncKeysReal::GetValueAndKeys(f32 t, f32& out, u32& lower, u32& upper, f32& factor) const
{
    out = 0.0f;
    if (!GetFactor(t, lower, upper, factor))
        return;
    const u32 count = m_Ys.GetCount();
    // Both indices are checked against the value array, which can hold fewer entries than there
    // are keys; the output then stays 0.0.
    if (lower < count && upper < count)
        out = (1.0f - factor) * m_Ys[lower] + factor * m_Ys[upper];
}
