// CFuncKeysReal: one float per key, linearly interpolated (the sailing
// model's polar, heel and helm curves). Evaluated every frame: callers keep
// their lower index between calls.
#pragma once

#include "anim/FuncKeys.h"

class CFuncKeysReal : public CFuncKeys
{
    MW_DECLARE_CLASS(CFuncKeysReal, 0x0501A000)
    MW_CHUNK_LIST(CFuncKeys, {ClassId, MwChunk_ReadWrite})

public:
    static constexpr u32 ChunkValues = ClassId;

    CFuncKeysReal() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // (1 - f) Y[lower] + f Y[upper]; 0.0 without keys or values.
    void GetValue(f32 t, f32& out, u32& lower) const
    {
        u32 upper = 0;
        f32 factor = 0.0f;
        GetValueAndKeys(t, out, lower, upper, factor);
    }
    // The same, giving the key indices and the factor (not written without keys).
    void GetValueAndKeys(f32 t, f32& out, u32& lower, u32& upper, f32& factor) const;

    const CExactArray<f32>& GetYs() const { return m_Ys; }
    CExactArray<f32>& GetYs() { return m_Ys; }

private:
    CExactArray<f32> m_Ys;
};
