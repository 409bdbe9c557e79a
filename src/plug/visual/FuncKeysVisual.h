// CFuncKeysVisual: one visual per key, read as a step (the visual of the
// lower key). A reference that is not a visual fails the chunk read; a null
// one answers as no visual.
#pragma once

#include "anim/FuncKeys.h"
#include "plug/visual/PlugVisual.h"

class CFuncKeysVisual : public CFuncKeys
{
    MW_DECLARE_CLASS(CFuncKeysVisual, 0x05012000)
    MW_CHUNK_LIST(CFuncKeys, {ClassId, MwChunk_ReadWrite})

public:
    static constexpr u32 ChunkValues = ClassId;

    CFuncKeysVisual() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // Also removes (and releases) the key's visual.
    void RemoveKey(u32 key) override;

    // The visual of the lower key around t (no reference taken); null
    // without keys or visual.
    CPlugVisual* GetVisual(f32 t, u32& lower) const;

    CExactArray<CMwNodRef<CPlugVisual>>& GetVisuals() { return m_Visuals; }

private:
    CExactArray<CMwNodRef<CPlugVisual>> m_Visuals;
};
