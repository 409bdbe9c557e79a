// CMotionSkelSimple: the skeleton track that applies one pose (counted) to
// the bones of its owner mobil's solid (reached through the scene access).
// Its run (per-frame buffer 24) registers the pose's bones in the shared
// bone mixer (CMotionSkelMixer) unless they are registered (bound): per
// bone found by id in the solid, the pose value and the player's weight;
// the mixer sets the nodes in buffer 25. A bone the solid lacks is logged,
// the others go on. The track is a dependant of each node it registered;
// one that goes away unbinds the track and uninstalls it.
//
// Replacing the pose, and uninstalling, take the track out of the mixer
// first (bound = false): it registers again on its next run. Without a pose,
// the owner given builds one from the solid's tree: the ids of the rooted
// nodes, depth first from the root.
#pragma once

#include "anim/FuncSkelValues.h"
#include "anim/MotionTrack.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/param/MwMemberInfo.h"

class CPlugSolid;
class CPlugTree;

class CMotionSkelSimple : public CMotionTrack
{
    MW_DECLARE_CLASS(CMotionSkelSimple, 0x08036000)
    MW_CHUNK_LIST(CMotionTrack, {ClassId, MwChunk_ReadWrite})

public:
    // A reference to the pose, read through SetPose.
    static constexpr u32 ChunkPose = ClassId;
    static constexpr u32 RunScheme = 24;

    CMotionSkelSimple();
    // Uninstalls, releases the pose, leaves the bound nodes and the mixer.
    ~CMotionSkelSimple() override;

    void OnDependencyDestroyed(CMwNod* nod) override;
    void OnDependencyReleased(CMwNod* nod) override;
    // Out of the mixer when bound, then the commands.
    void UninstallAll() override;
    // Stores the owner; without a pose, one made from the owner's tree.
    void SetOwner(CMwNod* owner) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // Registers the bones unless bound; the bound state.
    virtual bool Bind();
    // One run of the track's command.
    virtual void Step();

    // Out of the mixer first, then holds the pose in place of the old one.
    void SetPose(CFuncSkelValues* pose);
    CFuncSkelValues* GetPose() const { return m_Pose.Get(); }
    bool IsBound() const { return m_Bound != 0; }
    u32 GetBoundNodeCount() const { return m_BoundNodes.GetCount(); }
    CPlugTree* GetBoundNode(u32 index) const { return m_BoundNodes[index]; }

    // The solid of the owner mobil, through the scene access; null for none.
    static CPlugSolid* OwnerSolid(CMwNod* owner);

protected:
    // Out of the mixer (when bound) and out of the bound nodes' dependants.
    void Unbind();
    bool Register();

private:
    // Drops a bound node that goes away; false for another node.
    bool DropBoundNode(CMwNod* nod);

    CMwNodRef<CFuncSkelValues> m_Pose;
    u32 m_Bound = 0;
    CFastBuffer<CPlugTree*> m_BoundNodes; // the track is a dependant of each
};
