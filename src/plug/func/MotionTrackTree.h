// CMotionTrackTree: the track that hands the player's clock to a tree
// function (a CFuncTree, counted) on a node of the owner's solid (a
// CPlugTree, held by a dependency link). Its run applies the function at the
// clock's value with the track's own state slot, freed when the track ends;
// it runs in per-frame buffer 24, or in timed buffer 133 (the simulation
// step) while its player is a physics player.
//
// The node is given directly or by its Id: once both the owner and an
// assigned Id are known, the node is looked up in the solid the scene access
// gives for the owner mobil (none when the solid has no such node; nothing
// changes for an owner that is not a mobil). The track installs only with
// both its node and its function, and a node that goes away leaves it
// uninstalled.
#pragma once

#include "anim/MotionTrack.h"
#include "foundation/nod/MwId.h"
#include "foundation/param/MwMemberInfo.h"
#include "plug/func/FuncTree.h"
#include "plug/tree/PlugTree.h"

class CMwCmdFastCall;

class CMotionTrackTree : public CMotionTrack
{
    MW_DECLARE_CLASS(CMotionTrackTree, 0x08042000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMotionTrack, {0x08042000, MwChunk_ReadWrite})

public:
    static constexpr u32 MemberTree = ClassId;
    static constexpr u32 MemberFuncTree = ClassId + 1;
    // A reference to the tree function (read through SetFuncTree), then the
    // node's Id.
    static constexpr u32 ChunkFunc = ClassId;
    static constexpr u32 FrameScheme = 24;
    static constexpr u32 PhysicsScheme = 133;

    CMotionTrackTree();
    ~CMotionTrackTree() override;

    // Installs only with both the node and the function.
    void InstallAll() override;
    // Stores the owner, then looks the node up by Id.
    void SetOwner(CMwNod* owner) override;
    // The run moves to the simulation step (or back to the frame).
    void SetPhysics(bool physics) override;
    void OnDependencyDestroyed(CMwNod* nod) override;
    void OnDependencyReleased(CMwNod* nod) override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // FuncTree takes a tree function or none (another node is refused); a
    // longer path goes on to the function.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    void SetTree(CPlugTree* tree) { LinkTo(m_Target, tree); }
    CPlugTree* GetTree() const;
    // Holds the function (counted) in place of the old one; the state slot
    // starts empty again.
    void SetFuncTree(CFuncTree* func);
    CFuncTree* GetFuncTree() const { return m_FuncTree.Get(); }
    // Stores the Id and looks the node up.
    void SetTreeId(MwId id);
    MwId GetTreeId() const { return m_TreeId; }
    // The buffer the run is given: 24 or 133.
    u32 GetScheme() const { return m_Scheme; }
    const FuncApplyState& GetApplyState() const { return m_ApplyState; }

    // One run: the function applied at the clock's value.
    void Run();

    // The node with that Id in the solid of the owner mobil, through the
    // scene access: true with out set (null when there is none) when the
    // owner is a mobil and the Id is assigned, false otherwise.
    static bool FindOwnerTree(CMwNod* owner, MwId id, CPlugTree*& out);

private:
    void Resolve();

    CMwNodRef<CFuncTree> m_FuncTree;
    FuncApplyState m_ApplyState;
    CMwCmdFastCall* m_Cmd = nullptr; // held by the container
    u32 m_Scheme = FrameScheme;
    MwId m_TreeId;
};
