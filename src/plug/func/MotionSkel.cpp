/*
 * Plays skeleton keys on the pose it inherits from the simple skeleton track. Each Step maps the
 * clock's normed value onto the keys' first-to-last time span, evaluates the keys into the pose,
 * and binds the pose into the bone mixer once a key gives a value. Keys come in through
 * SetKeysSkel from the maker, the owner, the archive chunk and the reflected member alike. Each
 * time, it takes the track out of the mixer, holds the keys and builds a fresh pose on their
 * skeleton.
 */
#include "plug/func/MotionSkel.h"

#include "anim/MotionCmdBase.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberSteps.h"
#include "system/SystemNodArchive.h"

MW_REGISTER_CLASS(CMotionSkel, CMotionSkelSimple)

struct CMotionSkel::SMwMembers
{
    using C = CMotionSkel;
    // Written with VirtualSet access, so a write goes through VirtualSet and then SetKeysSkel,
    // which rebuilds the pose, instead of storing the field directly.
    static inline CMwMemberInfoClass KeysSkel =
        MwMemberClass(MemberKeysSkel, "KeysSkel", MW_FIELD(C, m_KeysSkel), "KeysSkel",
                      MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet, MwToolFlags_Default,
                      &CFuncKeysSkel::s_MwClassInfo);
    // Read-only: Evaluate's GetValues call writes it.
    static inline CMwMemberInfo CurFrame = MwMemberValue(
        EMwType_Natural, MemberCurFrame, "CurFrame", MW_FIELD(C, m_CurFrame), "Current Frame", MwAccess_Read);
    static inline CMwMemberInfo* const Table[] = {&KeysSkel, &CurFrame};
};
MW_REGISTER_MEMBERS(CMotionSkel, CMotionSkel::SMwMembers::Table)

CMotionTrack* CMotionSkel::MakeForKeys(CFuncKeysSkel* keys)
{
    // The track starts with count 0, so the caller must take a reference; AddSkelTrack wraps it in
    // a CMwNodRef.
    auto* track = new CMotionSkel;
    track->SetKeysSkel(keys);
    return track;
}

CMotionSkel::~CMotionSkel()
{
    // Uninstalling first takes the track out of the mixer and stops its commands. Unbind then
    // drops the node dependencies, and the keys are released last.
    UninstallAll();
    Unbind();
    m_KeysSkel = nullptr;
}

void CMotionSkel::CollectSkel(CFastBuffer<CMwNod*>& skels)
{
    if (m_KeysSkel)
        skels.Add(m_KeysSkel.Get());
}

void CMotionSkel::SetOwner(CMwNod* owner)
{
    CMotionSkelSimple::SetOwner(owner);
    // Keys are built only when none are held and a pose exists, which the parent's SetOwner may
    // have just made from the owner's tree.
    if (m_KeysSkel || !GetPose())
        return;
    // The local reference keeps the new keys alive until SetKeysSkel stores them; SetKeysSkel then
    // replaces the pose with a fresh one on the same skeleton.
    CMwNodRef<CFuncKeysSkel> keys = new CFuncKeysSkel;
    keys->SetSkel(GetPose()->GetSkel());
    SetKeysSkel(keys.Get());
}

bool CMotionSkel::GetDuration(f32& seconds)
{
    // Without keys there is no duration. With key times 0.5, 1.0 and 2.5, seconds is 2.5 - 0.5 =
    // 2.0.
    if (!m_KeysSkel || m_KeysSkel->GetKeyCount() == 0)
        return false;
    const CExactArray<f32>& xs = m_KeysSkel->GetXs();
    seconds = xs[xs.GetCount() - 1] - xs[0];
    return true;
}

void CMotionSkel::Step()
{
    Evaluate();
}

void CMotionSkel::Evaluate()
{
    const CMotionCmdBase* clock = GetBaseCmd();
    CFuncSkelValues* pose = GetPose();
    if (!m_KeysSkel || !clock || !pose || m_KeysSkel->GetKeyCount() == 0)
        return;
    const CExactArray<f32>& xs = m_KeysSkel->GetXs();
    // With key times X = {1, 3} and a normed value of 0.25, t = 1 + 0.25 * (3 - 1) = 1.5.
    const f32 t = xs[0] + clock->GetNormedValue() * (xs[xs.GetCount() - 1] - xs[0]);
    // The pose is bound only when a key gives a value, and Bind returns at once when the track is
    // already bound.
    if (m_KeysSkel->GetValues(t, *pose, m_CurFrame))
        CMotionSkelSimple::Bind();
}

void CMotionSkel::SetKeysSkel(CFuncKeysSkel* keys)
{
    // The pose is replaced below: out of the mixer first.
    Unbind();
    // The keys stay counted through UninstallAll below, before m_KeysSkel takes them.
    CMwNodRef<CFuncKeysSkel> held = keys;
    if (!keys)
        UninstallAll();
    m_KeysSkel = held;
    CFuncSkel* skel = keys ? keys->GetSkel() : nullptr;
    // Keys without a skeleton leave the track without a pose, so Register and Evaluate both do
    // nothing.
    if (!skel)
    {
        SetPose(nullptr);
        return;
    }
    // A fresh pose on the skeleton, held by the local reference until SetPose stores it.
    CMwNodRef<CFuncSkelValues> pose = new CFuncSkelValues;
    pose->SetSkel(skel);
    SetPose(pose.Get());
}

u32 CMotionSkel::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ChunkKeys)
        return CMotionSkelSimple::ArchiveChunk(ar, chunkId);
    CMwNod* nod = m_KeysSkel.Get();
    // Writes or reads the keys reference, checked against the keys class.
    CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CFuncKeysSkel::ClassId);
    // A read goes through SetKeysSkel so that the pose is rebuilt for the loaded skeleton.
    if (!ar.IsWriting())
        SetKeysSkel(static_cast<CFuncKeysSkel*>(nod));
    return 0;
}

u32 CMotionSkel::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != MemberKeysSkel)
        return CMotionSkelSimple::VirtualSet(path, value);
    CMwNodRef<CFuncKeysSkel> keys = m_KeysSkel;
    u32 result = MwParam_Ok;
    // A path that goes past KeysSkel is forwarded to the held keys; the local reference keeps them
    // alive while it runs.
    if (MwForwardPastNod(path, keys.Get(), result, [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
        return result;
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    // A node of another class is refused. Null is accepted: it clears the keys and uninstalls the
    // track.
    if (nod && !nod->IsKindOf(CFuncKeysSkel::ClassId))
        return MwParam_NullOrRange;
    SetKeysSkel(static_cast<CFuncKeysSkel*>(nod));
    return MwParam_Ok;
}
