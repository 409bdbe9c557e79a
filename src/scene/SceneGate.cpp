/*
 * Holds two counted portals, or one counted twice for a mirror, and links them with the portal
 * calls chosen by the kind. Store swaps the held portals, and the Link calls and SetMirror store
 * first and then link. Update relinks only when a carrying item changed since the previous stamp.
 * Archiving writes each portal with its mobil and tree reference; reading hands both sides to
 * Rebuild, which reattaches the portals at the nodes found and links them again through the same
 * calls.
 */
#include "scene/SceneGate.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "hms/HmsItem.h"
#include "hms/HmsPortal.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/tree/PlugTreeRef.h"
#include "scene/SceneMobil.h"
#include "system/SystemNodArchive.h"

MW_REGISTER_CLASS(CSceneGate, CMwNod)

struct CSceneGate::SMwMembers
{
    using C = CSceneGate;
    static inline CMwMemberInfoClass FirstPortal =
        MwMemberClass(Member_FirstPortal, "FirstPortal", MW_FIELD(C, m_Portal1), "First Portal",
                      MwAccess_Read, MwToolFlags_Default, &CHmsPortal::s_MwClassInfo);
    static inline CMwMemberInfoClass SecondPortal =
        MwMemberClass(Member_SecondPortal, "SecondPortal", MW_FIELD(C, m_Portal2), "Second Portal",
                      MwAccess_Read, MwToolFlags_Default, &CHmsPortal::s_MwClassInfo);
    static inline CMwMemberInfo* Table[] = {&FirstPortal, &SecondPortal};
};
MW_REGISTER_MEMBERS(CSceneGate, CSceneGate::SMwMembers::Table)

namespace
{
bool MovedSince(const CHmsPortal* portal, u32 stamp)
{
    const CHmsItem* item = portal->GetItem();
    // A portal with no item counts as unmoved. The test is inclusive: with stamp 100, an item
    // whose change tick is 100 counts as moved.
    return item && item->GetChangeTick() >= stamp;
}

// The mobil a reference names, or none when it names another kind of node.
CSceneMobil* AsMobil(CMwNod* nod)
{
    return nod && nod->IsKindOf(CSceneMobil::ClassId) ? static_cast<CSceneMobil*>(nod) : nullptr;
}
} // namespace

CSceneGate::CSceneGate() = default;

CSceneGate::~CSceneGate()
{
    ReleasePortals(true);
}

void CSceneGate::ReleasePortals(bool detach)
{
    CHmsPortal* first = m_Portal1;
    CHmsPortal* second = m_Portal2;
    // The adopted references take over the fields' counts and release them when the method
    // returns, after the fields are cleared and the portals detached. A mirror's second field
    // names the first again without a count of its own, so it is not adopted.
    CMwNodRef<CHmsPortal> heldFirst = CMwNodRef<CHmsPortal>::Adopt(first);
    CMwNodRef<CHmsPortal> heldSecond =
        m_Kind != Kind_Mirror ? CMwNodRef<CHmsPortal>::Adopt(second) : CMwNodRef<CHmsPortal>();
    m_Portal1 = nullptr;
    m_Portal2 = nullptr;
    if (!detach)
        return;
    // For a mirror the second entry becomes null, so the shared portal leaves its item only once.
    for (CHmsPortal* portal : {first, second != first ? second : nullptr})
        if (portal && portal->GetItem())
            portal->GetItem()->RemovePortal(portal);
}

void CSceneGate::Store(u32 kind, CHmsPortal* first, CHmsPortal* second)
{
    CMwNodRef<CHmsPortal> keepFirst(first), keepSecond(second); // either may be held by the gate alone
    // Passing false leaves the old portals on their items. The local references above keep a
    // portal passed back in alive while the old counts are dropped.
    ReleasePortals(false);
    m_Kind = kind;
    MwStoreRef(m_Portal1, first);
    if (kind == Kind_Mirror)
        m_Portal2 = first; // the same portal: one reference
    else
        MwStoreRef(m_Portal2, second);
}

void CSceneGate::LinkTwoWay(CHmsPortal* first, CHmsPortal* second)
{
    Store(Kind_TwoWay, first, second);
    if (first && second)
        CHmsPortal::LinkBoth(first, second);
}

void CSceneGate::LinkOneWay(CHmsPortal* first, CHmsPortal* second)
{
    Store(Kind_OneWay, first, second);
    if (first && second)
        first->LinkTo(second);
}

void CSceneGate::SetMirror(CHmsPortal* portal)
{
    Store(Kind_Mirror, portal, portal);
    if (!portal)
        return;
    portal->LinkTo(portal);
    portal->m_NeedClipping3D = 1;
}

void CSceneGate::Update()
{
    // The previous stamp is read before StoreSchedulerTick overwrites it, so movement is measured
    // against the last update's tick; the stamp advances even when a portal is missing.
    const u32 stamp = m_ChangeStamp;
    StoreSchedulerTick(&m_ChangeStamp);
    if (!m_Portal1 || !m_Portal2)
        return;
    if (m_Kind == Kind_Mirror)
    {
        if (MovedSince(m_Portal1, stamp))
            m_Portal1->LinkTo(m_Portal1);
        return;
    }
    // Nothing is recomputed unless at least one carrier moved. A two-way gate then updates both
    // transfers, and a one-way gate only the first portal's transfer toward the second.
    if (!MovedSince(m_Portal1, stamp) && !MovedSince(m_Portal2, stamp))
        return;
    if (m_Kind == Kind_TwoWay)
        CHmsPortal::UpdateTransfers(m_Portal1, m_Portal2);
    else
        m_Portal1->ComputeTransfer(m_Portal2);
}

void CSceneGate::ArchiveSide(CClassicArchive& ar, CHmsPortal* portal, SSide& side)
{
    CMwNod* nod = portal;
    CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CHmsPortal::ClassId);
    if (!ar.IsWriting())
        side.m_Portal = static_cast<CHmsPortal*>(nod);
    // A null portal ends the side: no mobil or tree reference is archived for it, on writing or on
    // reading.
    if (!nod)
        return;
    CPlugTreeRef treeRef;
    if (ar.IsWriting())
    {
        CHmsItem* item = portal->GetItem();
        side.m_Mobil = AsMobil(item ? item->GetOwner() : nullptr);
        treeRef = portal->GetTreeRef();
    }
    ar.ArchiveUncountedNodRef(side.m_Mobil);
    CSceneMobil* mobil = AsMobil(side.m_Mobil);
    // The tree reference is archived relative to the mobil's solid, or to none when the reference
    // is not a mobil; on reading it is then resolved to the node.
    treeRef.Archive(ar, mobil ? mobil->GetItem()->GetSolid() : nullptr);
    if (!ar.IsWriting())
        side.m_Node = treeRef.Resolve();
}

void CSceneGate::ReadOldSide(CClassicArchive& ar, SSide& side)
{
    CMwNod* nod = nullptr;
    CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CHmsPortal::ClassId);
    side.m_Portal = static_cast<CHmsPortal*>(nod);
    ar.ArchiveUncountedNodRef(side.m_Mobil);
    MwId id;
    id.Archive(ar);
    CSceneMobil* mobil = AsMobil(side.m_Mobil);
    CPlugTree* tree = mobil ? mobil->GetTree() : nullptr;
    // A reference that is not a mobil, a mobil without a tree, or an unknown id leaves the node
    // null, which Rebuild treats as a node that is gone.
    side.m_Node = tree ? tree->FindById(id) : nullptr;
}

CHmsPortal* CSceneGate::AttachSide(SSide& side)
{
    CHmsPortal* portal = side.m_Portal.Get();
    // A portal carries one node of one item.
    if (portal && portal->GetItem())
        portal->GetItem()->RemovePortal(portal);
    // The portal leaves any item it was on and is added at the side's node on the mobil's item.
    // The portal that AddPortal returns is the one the caller links.
    return AsMobil(side.m_Mobil)->GetItem()->AddPortal(portal, side.m_Node);
}

void CSceneGate::Rebuild(u32 kind, SSide& first, SSide& second)
{
    const bool mirror = kind == Kind_Mirror;
    if (!first.m_Mobil || (!mirror && !second.m_Mobil))
    {
        // Not enough to rebuild: the portals are kept as read.
        Store(kind, first.m_Portal.Get(), second.m_Portal.Get());
        return;
    }
    // The gate is emptied before the sides are attached; the Link calls and SetMirror below run
    // Store again with the attached portals.
    Store(kind, nullptr, nullptr);
    // A node that is gone, or one portal named for both sides: no portals.
    if (!first.m_Node ||
        (!mirror && (!second.m_Node || (first.m_Portal && first.m_Portal.Get() == second.m_Portal.Get()))))
        return;
    CHmsPortal* firstPortal = AttachSide(first);
    if (mirror)
    {
        SetMirror(firstPortal);
        return;
    }
    CHmsPortal* secondPortal = AttachSide(second);
    if (kind == Kind_OneWay)
        LinkOneWay(firstPortal, secondPortal);
    else
        LinkTwoWay(firstPortal, secondPortal);
}

u32 CSceneGate::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId && chunkId != ClassId + 1)
        return CMwNod::ArchiveChunk(ar, chunkId);
    u32 kind = m_Kind;
    ar.ArchiveNat32(&kind);
    // A kind above mirror throws a CClassicBufferException that names the value, which fails the
    // chunk.
    if (kind > Kind_Mirror)
    {
        CFastString text;
        text.Format("SceneGate: kind %u", kind);
        throw CClassicBufferException(0, text);
    }
    SSide first;
    SSide second;
    if (chunkId == ClassId + 1)
    {
        ArchiveSide(ar, m_Portal1, first);
        if (kind != Kind_Mirror)
            ArchiveSide(ar, m_Portal2, second);
    }
    else
    {
        if (ar.IsWriting())
            return 0; // read only
        ReadOldSide(ar, first);
        if (kind != Kind_Mirror)
            ReadOldSide(ar, second);
    }
    if (!ar.IsWriting())
        Rebuild(kind, first, second);
    return 0;
}
