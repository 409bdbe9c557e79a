/*
 * Scales the owner mobil's tree by a factor that follows the player's clock. The constructor
 * queues Run in per-frame buffer 24. SetOwner finds the tree through the scene access, links it
 * and records its location as the rest. Each Run rebuilds the tree's location from that rest and
 * the clock value, and UninstallAll hands location control back. ScaleValue is the only member and
 * the only archived real.
 */
#include "plug/func/MotionTrackMobilScale.h"

#include "anim/MotionCmdBase.h"
#include "anim/MotionSceneAccess.h"
#include "foundation/base/ClassicArchive.h"
#include "plug/tree/PlugTree.h"

MW_REGISTER_CLASS(CMotionTrackMobilScale, CMotionTrack)

struct CMotionTrackMobilScale::SMwMembers
{
    using C = CMotionTrackMobilScale;
    static inline CMwMemberInfo ScaleValue =
        MwMemberValue(EMwType_Real, MemberScaleValue, "ScaleValue", MW_FIELD(C, m_ScaleValue), "Scale Value",
                      MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfo* const Table[] = {&ScaleValue};
};
MW_REGISTER_MEMBERS(CMotionTrackMobilScale, CMotionTrackMobilScale::SMwMembers::Table)

CMotionTrackMobilScale::CMotionTrackMobilScale()
{
    // Stays identity until SetOwner finds a tree.
    m_RestLocation.SetIdentity();
    AddFastCall(this, &CMotionTrackMobilScale::Run, RunScheme);
}

CPlugTree* CMotionTrackMobilScale::OwnerTree(CMwNod* owner)
{
    CMotionSceneAccess* access = GetMotionSceneAccess();
    if (!owner || !access || !access->IsMobil(owner))
        return nullptr;
    CMwNod* tree = access->GetMobilTree(owner);
    return tree && tree->IsKindOf(CPlugTree::ClassId) ? static_cast<CPlugTree*>(tree) : nullptr;
}

void CMotionTrackMobilScale::SetOwner(CMwNod* owner)
{
    CMotionTrack::SetOwner(owner);
    CPlugTree* tree = OwnerTree(owner);
    // The link is made even when the tree is null, so an owner without a tree drops the previous
    // link. The rest location then keeps its earlier value.
    LinkTo(m_Target, tree);
    if (tree)
        m_RestLocation = tree->GetLocation();
}

CPlugTree* CMotionTrackMobilScale::GetTree() const
{
    return static_cast<CPlugTree*>(m_Target);
}

void CMotionTrackMobilScale::Run()
{
    const CMotionCmdBase* clock = GetBaseCmd();
    CPlugTree* tree = GetTree();
    if (!clock || !tree)
        return;
    GmIso4 scale;
    // The factor is 1 + value x ScaleValue. With value 0.5 and ScaleValue 2 the factor is 2, and
    // at value 0 the tree sits at rest.
    scale.SetScale(1.0f + clock->GetNormedValue() * m_ScaleValue, GmVec3{0.0f, 0.0f, 0.0f});
    // The location is rebuilt from the rest on each run, so the scale from one run never stacks on
    // the next.
    GmIso4 location = m_RestLocation;
    location.PreMultiply(scale);
    tree->SetUseLocation(true);
    tree->SetLocation(location);
}

void CMotionTrackMobilScale::UninstallAll()
{
    CMotionTrack::UninstallAll();
    if (CPlugTree* tree = GetTree())
        tree->SetUseLocation(false);
}

u32 CMotionTrackMobilScale::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // ChunkScale holds only the ScaleValue real.
    if (chunkId != ChunkScale)
        return CMotionTrack::ArchiveChunk(ar, chunkId);
    ar.ArchiveReal(&m_ScaleValue);
    return 0;
}
