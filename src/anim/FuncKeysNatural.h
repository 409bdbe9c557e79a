// CFuncKeysNatural: one u32 per key, read as a step (sub-visual indices).
#pragma once

#include "anim/FuncKeys.h"
#include "anim/FuncKeysCursor.h"

class CFuncKeysNatural : public CFuncKeys
{
    MW_DECLARE_CLASS(CFuncKeysNatural, 0x05030000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CFuncKeys, {ClassId, MwChunk_ReadWrite})

public:
    static constexpr u32 MemberNaturals = ClassId;
    static constexpr u32 ChunkValues = ClassId;

    CFuncKeysNatural() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // The value of the lower key around t; 0 without keys or value.
    u32 GetValue(f32 t, FuncApplyState* state) const;

    const CExactArray<u32>& GetNaturals() const { return m_Naturals; }
    CExactArray<u32>& GetNaturals() { return m_Naturals; }

private:
    CExactArray<u32> m_Naturals;
};
