// CFuncKeysTrans: one translation per key; used through CFuncKeysTransQuat
// and CFuncKeysPath. Removing keys removes their translations too.
#pragma once

#include "anim/FuncKeys.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec3.h"

class CFuncKeysTrans : public CFuncKeys
{
    MW_DECLARE_CLASS(CFuncKeysTrans, 0x05003000)
    MW_CHUNK_LIST(CFuncKeys, {ClassId, MwChunk_ReadWrite})

public:
    static constexpr u32 ChunkValues = ClassId;

    CFuncKeysTrans() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void RemoveAllKeys() override;
    void RemoveKey(u32 key) override;

    // Every translation p becomes R p + t.
    void Transform(const GmIso4& m);

    // Translation i; (0, 0, 0) past the values.
    GmVec3 GetTrans(u32 key) const;

    const CExactArray<GmVec3>& GetTranslations() const { return m_Trans; }
    CExactArray<GmVec3>& GetTranslations() { return m_Trans; }

protected:
    CExactArray<GmVec3> m_Trans;
};
