// CFuncVisualBlendShapeSequence: plays a keyed sequence of blend-shape
// weights on a 3-D visual's blend shapes. Its keys (a CFuncKeysReals it owns,
// one weight per blend shape at each key) are evaluated at the phase times
// the last key's time into the blend shapes' weights, which take the keys'
// count of values; each blend shape that has a weight takes it (the others
// stay at rest, a weight past the last shape is unused). The key-search
// cursor lives in the caller's state slot.
#pragma once

#include "anim/FuncKeysReals.h"
#include "plug/func/FuncVisual.h"

class CFuncVisualBlendShapeSequence : public CFuncVisual
{
    MW_DECLARE_CLASS(CFuncVisualBlendShapeSequence, 0x0502B000)
    MW_CHUNK_LIST(CFuncVisual, {ClassId, MwChunk_ReadWrite})

public:
    // The keys as a whole node body (their chunks and the end mark), with no
    // class id before it.
    static constexpr u32 ChunkKeys = ClassId;

    CFuncVisualBlendShapeSequence();
    ~CFuncVisualBlendShapeSequence() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    void Apply(f32 phase, CPlugVisual* visual, FuncApplyState& state) override;

    // Never null.
    CFuncKeysReals* GetKeys() const { return m_Keys.Get(); }

private:
    CMwNodRef<CFuncKeysReals> m_Keys;
};
