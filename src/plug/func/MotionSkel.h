// CMotionSkel: the skeleton track that plays skeleton keys (counted). Each
// run (per-frame buffer 24) evaluates the keys at t = X[0] + v (X[n-1] -
// X[0]), v the clock's value, into the track's pose, and registers the pose
// in the bone mixer when a key gives a value. Setting the keys makes a new
// pose for their skeleton; none uninstalls the track. The parent's pose
// chunk is neither read nor written here.
#pragma once

#include "anim/FuncKeysSkel.h"
#include "foundation/nod/MwChunkListOverride.h"
#include "plug/func/MotionSkelSimple.h"

class CMotionSkel : public CMotionSkelSimple
{
    MW_DECLARE_CLASS(CMotionSkel, 0x08037000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST_OVERRIDING(CMotionSkelSimple, ({CMotionSkelSimple::ChunkPose, 0}),
                             {ClassId, MwChunk_ReadWrite})

public:
    static constexpr u32 MemberKeysSkel = ClassId;
    static constexpr u32 MemberCurFrame = ClassId + 1;
    // A reference to the keys, read through SetKeysSkel.
    static constexpr u32 ChunkKeys = ClassId;

    CMotionSkel() = default;
    ~CMotionSkel() override;

    // A new track (count 0) of the keys: the motion players' skeleton track
    // maker, installed by the plug engine's Init.
    static CMotionTrack* MakeForKeys(CFuncKeysSkel* keys);

    void CollectSkel(CFastBuffer<CMwNod*>& skels) override;
    // CMotionSkelSimple's, then keys for the pose's skeleton when missing.
    void SetOwner(CMwNod* owner) override;
    // Last key time minus first key time, with keys.
    bool GetDuration(f32& seconds) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // KeysSkel through SetKeysSkel; a longer path goes on to the keys.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    // Evaluate.
    void Step() override;

    // The keys at the clock into the pose, then the bones registered.
    void Evaluate();
    // Out of the mixer first; holds the keys (none uninstalls the track) and
    // a new pose for their skeleton (none without one).
    virtual void SetKeysSkel(CFuncKeysSkel* keys);
    CFuncKeysSkel* GetKeysSkel() const { return m_KeysSkel.Get(); }
    u32 GetCurFrame() const { return m_CurFrame; }

private:
    u32 m_CurFrame = 0;
    CMwNodRef<CFuncKeysSkel> m_KeysSkel;
};
