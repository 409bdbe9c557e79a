// CFuncKeysReals: m floats per key (key-major, n x m values), each linearly
// interpolated (blend-shape weights).
#pragma once

#include "anim/FuncKeys.h"
#include "anim/FuncKeysCursor.h"

class CFuncKeysReals : public CFuncKeys
{
    MW_DECLARE_CLASS(CFuncKeysReals, 0x0502A000)
    MW_CHUNK_LIST(CFuncKeys, {ClassId, MwChunk_ReadWrite})

public:
    static constexpr u32 ChunkValues = ClassId;
    // Largest value count a chunk without values may announce.
    static constexpr u32 MaxValueCountWithoutValues = 1024;

    CFuncKeysReals() = default;

    // u32 m, u32 c, then c raw floats. A read fails when c exceeds the
    // stream, or m exceeds c (or, with no values, MaxValueCountWithoutValues).
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // out gets exactly m elements: element j = (1 - f) V[lower m + j] + f V[upper m + j],
    // 0.0 without keys and for a value the array lacks.
    void GetValues(f32 t, CExactArray<f32>& out, FuncApplyState* state) const;

    u32 GetValueCount() const { return m_ValueCount; }
    void SetValueCount(u32 m) { m_ValueCount = m; }
    const CExactArray<f32>& GetValues() const { return m_Values; }
    CExactArray<f32>& GetValues() { return m_Values; }

private:
    // Value j of key k, 0.0 when the array lacks it.
    f32 ValueAt(u32 key, u32 j) const;

    u32 m_ValueCount = 0;
    CExactArray<f32> m_Values;
};
