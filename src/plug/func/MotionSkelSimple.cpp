/*
 * Puts one pose into the shared bone mixer. On each Step, Bind calls Register unless the track is
 * bound. Register walks the pose's skeleton bones and finds each node by id in the owner mobil's
 * solid. For each node found it makes the track a dependant of the node and adds a mixer input
 * pointing into the pose at that bone, with the player's weight. m_Bound and m_BoundNodes record
 * the registration, and Unbind undoes both. The constructor acquires the mixer and the destructor
 * releases it, so the mixer lives as long as any such track.
 */
#include "plug/func/MotionSkelSimple.h"

#include "anim/MotionPlayer.h"
#include "anim/MotionSceneAccess.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "plug/func/MotionSkelMixer.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "system/SystemNodArchive.h"

#include <vector>

MW_REGISTER_CLASS(CMotionSkelSimple, CMotionTrack)

namespace
{
// The weight of a track without a player.
const f32 s_NoWeight = 0.0f;

// The ids of the rooted nodes of the tree, depth first in child order,
// descending only into rooted nodes.
void CollectRootedIds(CPlugTree* node, std::vector<MwId>& ids)
{
    // Descent stops at a node that is not rooted, so its children are skipped even when they are
    // rooted.
    if (!node || !node->HasFlag(CPlugTree::Flag_IsRooted))
        return;
    ids.push_back(node->GetId());
    const CFastBuffer<CPlugTree*>& childs = node->GetChilds();
    for (u32 i = 0; i < childs.GetCount(); ++i)
        CollectRootedIds(childs[i], ids);
}
} // namespace

CMotionSkelSimple::CMotionSkelSimple()
{
    m_BoundNodes.Reserve(10);
    // Acquired before any run, so Get returns the mixer for this track's whole life.
    CMotionSkelMixer::Acquire();
    AddFastCall(this, &CMotionSkelSimple::Step, RunScheme);
}

CMotionSkelSimple::~CMotionSkelSimple()
{
    // Uninstalling unregisters the inputs. Unbind then removes the track from its nodes'
    // dependants, and the pose is released before the mixer is.
    UninstallAll();
    Unbind();
    m_Pose = nullptr;
    CMotionSkelMixer::Release();
}

CPlugSolid* CMotionSkelSimple::OwnerSolid(CMwNod* owner)
{
    CMotionSceneAccess* access = GetMotionSceneAccess();
    // A solid exists only with a scene access and an owner that is a mobil; a solid of another
    // class gives null.
    if (!owner || !access || !access->IsMobil(owner))
        return nullptr;
    CMwNod* solid = access->GetMobilSolid(owner);
    return solid && solid->IsKindOf(CPlugSolid::ClassId) ? static_cast<CPlugSolid*>(solid) : nullptr;
}

void CMotionSkelSimple::Unbind()
{
    if (m_Bound)
    {
        // When the mixer is already gone, only the bound flag is cleared.
        if (CMotionSkelMixer* mixer = CMotionSkelMixer::Get())
            mixer->UnregisterTrack(this);
        m_Bound = 0;
    }
    // Node dependencies are dropped even when the track was not bound.
    for (u32 i = 0; i < m_BoundNodes.GetCount(); ++i)
        m_BoundNodes[i]->DependantRemoveIfPresent(this);
    m_BoundNodes.SetCount(0);
}

bool CMotionSkelSimple::Register()
{
    // Unbinding first keeps a new registration from doubling the inputs or the dependants.
    Unbind();
    CPlugSolid* solid = OwnerSolid(GetOwner());
    CMotionSkelMixer* mixer = CMotionSkelMixer::Get();
    const CFuncSkel* skel = m_Pose ? m_Pose->GetSkel() : nullptr;
    // The track stays unbound on failure, so the next Step tries again.
    if (!solid || !mixer || !skel)
        return false;
    SkelMixerTree* entry = mixer->GetTreeEntry(solid);
    CMotionPlayer* player = GetPlayer();
    // The mixer reads the weight through this address at each blend, so a player's fade changes
    // the blend without registering again.
    const f32* weight = player ? player->GetWeightAddress() : &s_NoWeight;
    for (u32 i = 0; i < skel->GetBoneCount(); ++i)
    {
        const MwId id = skel->GetBoneId(i);
        CPlugTree* node = solid->FindTreeById(id);
        // A missing bone is logged once per registration, since the track then counts as bound.
        if (!node)
        {
            LogLine.Clear();
            LogLine.Append("Warning, animated Bone not found in tree :");
            LogLine.Append(id.GetName().GetText());
            LogLine.Append("\r\n");
            LogFlush();
            continue;
        }
        // As a dependant, the track is told when the node goes and unbinds itself.
        node->DependantAdd(this);
        m_BoundNodes.Add(node);
        // i is the bone's index in the pose; the mixer reads the value through the pose at each
        // blend.
        CMotionSkelMixer::GetNodeRecord(*entry, node)->m_Inputs.push_back({this, m_Pose.Get(), i, weight});
    }
    // The track counts as bound even when no bone was found.
    m_Bound = 1;
    return true;
}

bool CMotionSkelSimple::Bind()
{
    if (m_Bound)
        return true;
    return Register();
}

void CMotionSkelSimple::Step()
{
    Bind();
}

void CMotionSkelSimple::SetPose(CFuncSkelValues* pose)
{
    // The mixer points into the old pose: out of it first.
    Unbind();
    // The next Step registers the bones again, now with the new pose.
    m_Pose = pose;
}

void CMotionSkelSimple::UninstallAll()
{
    // Only the mixer inputs go here; the node dependencies stay until Unbind.
    if (m_Bound)
    {
        if (CMotionSkelMixer* mixer = CMotionSkelMixer::Get())
            mixer->UnregisterTrack(this);
        m_Bound = 0;
    }
    CMotionTrack::UninstallAll();
}

bool CMotionSkelSimple::DropBoundNode(CMwNod* nod)
{
    for (u32 i = 0; i < m_BoundNodes.GetCount(); ++i)
        if (m_BoundNodes[i] == nod)
        {
            // The node is removed by swapping it with the last one.
            m_BoundNodes[i] = m_BoundNodes[m_BoundNodes.GetCount() - 1];
            m_BoundNodes.SetCount(m_BoundNodes.GetCount() - 1);
            return true;
        }
    return false;
}

void CMotionSkelSimple::OnDependencyDestroyed(CMwNod* nod)
{
    if (!DropBoundNode(nod))
    {
        CMotionTrack::OnDependencyDestroyed(nod);
        return;
    }
    // The node that went is dropped from the list without DependantRemove. The other nodes stay
    // dependants until the next Unbind.
    UninstallAll();
}

void CMotionSkelSimple::OnDependencyReleased(CMwNod* nod)
{
    if (!DropBoundNode(nod))
    {
        CMotionTrack::OnDependencyReleased(nod);
        return;
    }
    // Out of the mixer before the node may go.
    UninstallAll();
    // After uninstalling, CMwNod's handler runs, not CMotionTrack's.
    CMwNod::OnDependencyReleased(nod);
}

void CMotionSkelSimple::SetOwner(CMwNod* owner)
{
    CMotionTrack::SetOwner(owner);
    // A pose is built only when an owner is given and no pose is held.
    if (!owner || m_Pose)
        return;
    CPlugSolid* solid = OwnerSolid(owner);
    CPlugTree* tree = solid ? solid->GetTree() : nullptr;
    if (!tree)
        return;
    std::vector<MwId> ids;
    CollectRootedIds(tree, ids);
    CMwNodRef<CFuncSkel> skel = new CFuncSkel;
    // A rooted root R with a rooted child A (which has a rooted child C) and an unrooted child B
    // gives bones R, A, C at indices 0, 1, 2.
    skel->GetBoneIds().SetCount(static_cast<u32>(ids.size()));
    for (u32 i = 0; i < ids.size(); ++i)
        skel->GetBoneIds()[i] = ids[i];
    CMwNodRef<CFuncSkelValues> pose = new CFuncSkelValues;
    pose->SetSkel(skel.Get());
    SetPose(pose.Get());
}

u32 CMotionSkelSimple::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ChunkPose)
        return CMotionTrack::ArchiveChunk(ar, chunkId);
    CMwNod* nod = m_Pose.Get();
    CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CFuncSkelValues::ClassId);
    // A read goes through SetPose, which unbinds before holding the loaded pose.
    if (!ar.IsWriting())
        SetPose(static_cast<CFuncSkelValues*>(nod));
    return 0;
}
