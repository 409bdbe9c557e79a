// CSceneGate: joins two portals carried by the trees of two mobils into a
// passage (two-way, or one-way from the first to the second), or makes one
// portal a mirror. The 3D scene updates its gates every 50 ms: a link is
// recomputed only when a carrier moved since the last update. A gate is
// saved with the mobils and tree nodes that carry its portals, so that
// loading rebuilds the portals on those nodes; a node that cannot be found
// again (or a reference that is not a mobil) leaves the gate without
// portals. A dying gate takes its portals off their items.
//
// Gate form (chunk ClassId + 1): u32 kind (0 two-way, 1 one-way, 2 mirror,
// anything above fails the chunk); the first portal as a node reference and,
// when it is not none, the carrying mobil as a node reference and the
// portal's tree reference (u32 depth, the rooted id, the lower id); then,
// unless the kind is 2, the same for the second portal. The old form (chunk
// ClassId) names each node by its identifier in the mobil's tree, after the
// portal and the mobil, always present.
#pragma once

#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"

class CHmsPortal;
class CPlugTree;

class CSceneGate : public CMwNod
{
    MW_DECLARE_CLASS(CSceneGate, 0x0A006000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_ReadWrite})
public:
    enum : u32
    {
        Member_FirstPortal = ClassId,
        Member_SecondPortal = ClassId + 1,
    };
    enum : u32
    {
        Kind_TwoWay = 0,
        Kind_OneWay = 1,
        Kind_Mirror = 2,
    };

    CSceneGate();
    // Each portal (once for a mirror) leaves the item carrying it.
    ~CSceneGate() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // Both held; the first linked to the second and the second back.
    void LinkTwoWay(CHmsPortal* first, CHmsPortal* second);
    // Both held; the first linked to the second.
    void LinkOneWay(CHmsPortal* first, CHmsPortal* second);
    // The portal (held once, named by both fields) linked to itself; it
    // clips what is seen through it with its plane.
    void SetMirror(CHmsPortal* portal);
    // Recomputes the link when an item carrying a portal moved at or after
    // the last update's tick; the stamp becomes the current tick.
    void Update();

    u32 GetKind() const { return m_Kind; }
    CHmsPortal* GetFirstPortal() const { return m_Portal1; }
    CHmsPortal* GetSecondPortal() const { return m_Portal2; }

private:
    // One side of a gate as read: the portal, the reference naming its
    // mobil, and the tree node found in that mobil (none when the reference
    // is not a mobil or the node is missing).
    struct SSide
    {
        CMwNodRef<CHmsPortal> m_Portal;
        CMwNod* m_Mobil = nullptr;
        CPlugTree* m_Node = nullptr;
    };

    // Both fields cleared; with detach, each portal leaves its item first.
    void ReleasePortals(bool detach);
    // Lets go of the current portals and holds these (the first alone, named
    // twice, for a mirror).
    void Store(u32 kind, CHmsPortal* first, CHmsPortal* second);
    // The side's portal (a new one when none) attached at its node.
    static CHmsPortal* AttachSide(SSide& side);
    // One side of the new form (on writing, the portal's).
    static void ArchiveSide(CClassicArchive& ar, CHmsPortal* portal, SSide& side);
    // One side of the old form.
    static void ReadOldSide(CClassicArchive& ar, SSide& side);
    // After reading: the portals attached at the nodes found and linked.
    void Rebuild(u32 kind, SSide& first, SSide& second);

    u32 m_Kind = Kind_TwoWay;
    CHmsPortal* m_Portal1 = nullptr; // counted
    CHmsPortal* m_Portal2 = nullptr; // counted, unless it is the first (a mirror)
    u32 m_ChangeStamp = 0;
};
