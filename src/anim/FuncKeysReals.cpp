/*
 * Archives the key-major float table of CFuncKeysReals with its per-key count, and interpolates
 * each of the m columns between the keys around a time. The key pair comes from a cursor kept in
 * the caller's state slot.
 */
#include "anim/FuncKeysReals.h"

#include "anim/FuncKeysArchive.h"

MW_REGISTER_CLASS(CFuncKeysReals, CFuncKeys)

u32 CFuncKeysReals::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ChunkValues)
        return CFuncKeys::ArchiveChunk(ar, chunkId);
    // Archived through a local, so that a value that has been read is checked before it replaces
    // m_ValueCount.
    u32 valueCount = m_ValueCount;
    ar.ArchiveNat32(&valueCount);
    FuncArchiveRawArray(ar, m_Values, "Reals keys");
    if (!ar.IsWriting())
    {
        const u32 count = m_Values.GetCount();
        // With values present, the count per key cannot exceed their total: 6 values allow m up to
        // 6, while an empty array allows up to MaxValueCountWithoutValues.
        const u32 cap = count != 0 ? count : MaxValueCountWithoutValues;
        if (valueCount > cap)
        {
            // The values are dropped before throwing, so the rejected table is not kept beside the
            // old count.
            m_Values.Clear();
            FuncThrowRead("Reals keys", "value count beyond the values:", valueCount);
        }
        m_ValueCount = valueCount;
    }
    return 0;
}

f32 CFuncKeysReals::ValueAt(u32 key, u32 j) const
{
    // Computed in 64 bits so that key times m cannot wrap around before the bounds check; key 2, m
    // 3 and j 1 give index 7.
    const u64 index = static_cast<u64>(key) * m_ValueCount + j;
    return index < m_Values.GetCount() ? m_Values[static_cast<u32>(index)] : 0.0f;
}

void CFuncKeysReals::GetValues(f32 t, CExactArray<f32>& out, FuncApplyState* state) const
{
    out.SetCount(m_ValueCount);
    FuncKeysCursor& cursor = FuncKeysCursorOf(state);
    f32 f = 0.0f;
    // The cursor's indices are passed by reference, so the pair found stays in the state slot for
    // the next call.
    const bool hasKey = GetFactor(t, cursor.m_Lower, cursor.m_Upper, f);
    for (u32 j = 0; j < m_ValueCount; ++j)
        out[j] = hasKey ? (1.0f - f) * ValueAt(cursor.m_Lower, j) + f * ValueAt(cursor.m_Upper, j) : 0.0f;
}
