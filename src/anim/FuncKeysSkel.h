// CFuncKeysSkel: a keyed skeleton animation, one pose per key time; the
// value at a time blends the poses of the two keys around it.
//
// Poses are sized when their chunk is read, by the bone count of the
// skeleton read just before; SetSkel does not resize them, and RemoveKey
// removes the time only. So a pose may hold fewer values than the bone
// count, and there may be fewer poses than keys: GetValues answers false for
// a key without a pose, and blends only the values every pose involved
// holds.
#pragma once

#include "anim/FuncKeys.h"
#include "anim/FuncSkel.h"
#include "anim/FuncSkelValues.h"
#include "foundation/base/ExactArray.h"
#include "geometry/GmIso4.h"

class CFuncKeysSkel : public CFuncKeys
{
    MW_DECLARE_CLASS(CFuncKeysSkel, 0x05006000)
    MW_CHUNK_LIST(CFuncKeys, {ClassId, MwChunk_ReadWrite}, {ClassId + 1, MwChunk_ReadWrite})

public:
    static constexpr u32 ChunkSkel = ClassId;
    static constexpr u32 ChunkPoses = ClassId + 1;

    CFuncKeysSkel() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // Frees the times and the poses.
    void RemoveAllKeys() override;

    // Holds the skeleton (the new one taken before the old one goes); the
    // poses are not resized.
    void SetSkel(CFuncSkel* skel);
    CFuncSkel* GetSkel() const { return m_Skel.Get(); }

    // The pose at t into out's values, the key search starting at index.
    // False, out untouched, without keys or skeleton, when out holds fewer
    // values than the bone count, or when a key involved has no pose.
    bool GetValues(f32 t, CFuncSkelValues& out, u32 index) const;
    // Inserts a key with the pose (its values copied); its index.
    u32 AddKey(f32 t, const CExactArray<TransQuat>& pose);
    // Every bone translation of every pose becomes R p + t; rotations stay.
    void Transform(const GmIso4& m);

    u32 GetPoseCount() const { return m_Poses.GetCount(); }
    const CExactArray<TransQuat>* GetPose(u32 key) const
    {
        return key < m_Poses.GetCount() ? &m_Poses[key] : nullptr;
    }
    CExactArray<CExactArray<TransQuat>>& GetPoses() { return m_Poses; }

private:
    CExactArray<CExactArray<TransQuat>> m_Poses;
    CMwNodRef<CFuncSkel> m_Skel;
};
