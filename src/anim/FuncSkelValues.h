// CFuncSkelValues: one pose of a skeleton, a rotation and a translation per
// bone, index for index with the skeleton's bones. The skeleton is held
// counted. A pose is valid for its skeleton while the counts agree, which
// SetSkel restores.
//
// Chunk: the skeleton reference, then, only when a skeleton is set, the
// bone values as 28 raw bytes each (rotation w, x, y, z, translation x, y,
// z as little-endian floats).
#pragma once

#include "anim/FuncSkel.h"
#include "foundation/base/ExactArray.h"
#include "foundation/nod/MwNod.h"
#include "geometry/GmIso4.h"
#include "geometry/GmQuat.h"

class CFuncSkelValues : public CMwNod
{
    MW_DECLARE_CLASS(CFuncSkelValues, 0x05007000)
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_ReadWrite})

public:
    static constexpr u32 ChunkValues = ClassId;

    CFuncSkelValues() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // Holds the skeleton (the new one taken before the old one goes) and
    // sizes the values to its bone count, keeping the first min(old, new)
    // values; new values are the identity rotation at the origin. None
    // leaves no skeleton and no value.
    void SetSkel(CFuncSkel* skel);
    CFuncSkel* GetSkel() const { return m_Skel.Get(); }
    // SetSkel(other's skeleton), then other's values.
    void CopyValues(const CFuncSkelValues& other);
    // Every bone translation p becomes R p + t; rotations stay.
    void Transform(const GmIso4& m);

    u32 GetCount() const { return m_Values.GetCount(); }
    CExactArray<TransQuat>& GetValues() { return m_Values; }
    const CExactArray<TransQuat>& GetValues() const { return m_Values; }

private:
    CMwNodRef<CFuncSkel> m_Skel;
    CExactArray<TransQuat> m_Values;
};
