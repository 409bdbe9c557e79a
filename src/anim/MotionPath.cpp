/*
 * Moves the owner along a scene path at the player clock's normed value, and keeps the path and
 * the target either as live links or as ids. Resolve turns the stored ids into links through the
 * scene access once an owner and an access exist, and Unresolve turns the links back into ids.
 * Archiving always unresolves first, so only ids are written or read. The getters, the member
 * reads and Run resolve on demand, so a track read from a file finds its path on its first run or
 * read. The setters write whichever form is current: the link when resolved, the id otherwise.
 */
#include "anim/MotionPath.h"

#include "anim/MotionCmdBase.h"
#include "anim/MotionSceneAccess.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberSteps.h"
#include "geometry/GmBox.h"
#include "geometry/GmIso4.h"

MW_REGISTER_CLASS(CMotionPath, CMotionTrack)

struct CMotionPath::SMwMembers
{
    using C = CMotionPath;
    // Path and Target are plain fields that also go through VirtualGet and VirtualSet, which
    // resolve before answering and check what is set.
    static constexpr u32 ByNod = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
    static inline CMwMemberInfoClass Path = MwMemberClass(MemberPath, "Path", MW_FIELD(C, m_Path), "Path",
                                                          ByNod, MwToolFlags_Default, &CMwNod::s_MwClassInfo);
    static inline CMwMemberInfo IsOrientation = MwMemberValue(
        EMwType_Bool, MemberIsOrientation, "IsOrientation", MW_FIELD(C, m_IsFollowPathOrientation),
        "IsOrientation", MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfoClass Target =
        MwMemberClass(MemberTarget, "Target", MW_FIELD(C, m_Target), "Target", ByNod, MwToolFlags_Default,
                      &CMwNod::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Path, &IsOrientation, &Target};
};
MW_REGISTER_MEMBERS(CMotionPath, CMotionPath::SMwMembers::Table)

namespace
{
// A null node, or one without an id pointer, gives an unassigned id; the setters use this to
// refuse nodes without id, and Unresolve uses it to store a null link as no id.
MwId IdOf(const CMwNod* nod)
{
    const MwId* id = nod ? const_cast<CMwNod*>(nod)->GetMwIdPtr() : nullptr;
    return id ? *id : MwId();
}

// The shared log line is cleared first, so only this text (with its line end) is flushed.
void LogRefusal(const char* text)
{
    LogLine.Clear();
    LogLine.Append(text);
    LogLine.Append("\r\n");
    LogFlush();
}
} // namespace

CMotionPath::CMotionPath()
{
    // Run becomes this track's fast call in buffer RunScheme.
    AddFastCall(this, &CMotionPath::Run, RunScheme);
}

CMotionPath::~CMotionPath()
{
    // Only the path link is this class's own; m_Target is the base track's link.
    LinkTo(m_Path, nullptr);
}

CMwNod** CMotionPath::FindLinkTo(const CMwNod* nod)
{
    // Matching the path here lets a destroyed or released path clear m_Path; any other node is
    // looked up by the base track.
    if (nod && m_Path == nod)
        return &m_Path;
    return CMotionTrack::FindLinkTo(nod);
}

void CMotionPath::Resolve()
{
    // Once resolved, the links are what counts and the ids are not read again.
    if (m_Resolved)
        return;
    CMwNod* owner = GetOwner();
    CMotionSceneAccess* access = GetMotionSceneAccess();
    // Without the owner's scene the ids wait for a later resolution.
    if (!owner || !access)
        return;
    // An unassigned id links nothing without searching the scene.
    LinkTo(m_Path, m_PathId.IsUnassigned() ? nullptr : access->FindScenePath(owner, m_PathId));
    LinkTo(m_Target, m_TargetId.IsUnassigned() ? nullptr : access->FindSceneObject(owner, m_TargetId));
    // The track is marked resolved even when a lookup found nothing, so a missing path stays null
    // until the next Unresolve.
    m_Resolved = 1;
}

void CMotionPath::Unresolve()
{
    if (!m_Resolved)
        return;
    // Ids are taken from the links before the links are cleared.
    m_PathId = IdOf(m_Path);
    m_TargetId = IdOf(m_Target);
    LinkTo(m_Path, nullptr);
    LinkTo(m_Target, nullptr);
    m_Resolved = 0;
}

void CMotionPath::SetPath(CMwNod* path)
{
    // Only the path check can be turned off through SetRequirePathId; null, which clears the path,
    // is never refused.
    if (m_PathIdRequired && path && IdOf(path).IsUnassigned())
    {
        LogRefusal("You cannot use a path without Id for a Motion!");
        return;
    }
    // Resolved: the link changes now. Not resolved: only the id is stored, and the next Resolve
    // links it.
    if (m_Resolved)
        LinkTo(m_Path, path);
    else
        m_PathId = IdOf(path);
}

void CMotionPath::SetTarget(CMwNod* target)
{
    if (target && IdOf(target).IsUnassigned())
    {
        LogRefusal("You cannot use a target without Id for a Motion!");
        return;
    }
    if (m_Resolved)
        LinkTo(m_Target, target);
    else
        m_TargetId = IdOf(target);
}

CMwNod* CMotionPath::GetPath()
{
    Resolve();
    return m_Path;
}

CMwNod* CMotionPath::GetTarget()
{
    Resolve();
    return m_Target;
}

void CMotionPath::Run()
{
    const CMotionCmdBase* clock = GetBaseCmd();
    CMwNod* owner = GetOwner();
    CMotionSceneAccess* access = GetMotionSceneAccess();
    // Without a clock, an owner or an access the owner is not moved at all, not even to the
    // identity.
    if (!clock || !owner || !access)
        return;
    Resolve();
    // No path (never set, or its id not found) puts the owner at the identity location with no
    // sector.
    if (!m_Path)
    {
        GmIso4 identity;
        identity.SetIdentity();
        access->SetLocation(owner, identity, nullptr);
        return;
    }
    // Distance along the path is the normed value times the path length: 0.25 on a path 40 long
    // gives 10.
    const f32 d = clock->GetNormedValue() * access->GetPathLength(m_Path);
    GmIso4 location;
    CMwNod* sector = nullptr;
    // m_Cursor is kept across runs and handed to every evaluation; a failed evaluation leaves the
    // owner where it was.
    if (!access->EvaluatePath(m_Path, d, location, sector, m_Cursor))
        return;
    if (!m_IsFollowPathOrientation)
    {
        // The owner keeps its rotation.
        if (const GmIso4* current = access->GetLocation(owner, nullptr))
            location.m_Rot = current->m_Rot;
        access->SetLocation(owner, location, sector);
        return;
    }
    GmBox box;
    // Following the orientation with a target that has a box and a location: the owner sits at the
    // path point and looks at the box centre, taken into the scene by the target's location in the
    // path point's sector. Otherwise the owner takes the path point's full location.
    if (m_Target && access->GetBBox(m_Target, box))
    {
        if (const GmIso4* targetLocation = access->GetLocation(m_Target, sector))
        {
            GmVec3 centre;
            centre.SetTransformed(box.m_Center, *targetLocation);
            access->SetLocationLookAt(owner, location.m_Trans, centre);
            return;
        }
    }
    access->SetLocation(owner, location, sector);
}

u32 CMotionPath::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ChunkPath)
        return CMotionTrack::ArchiveChunk(ar, chunkId);
    // Unresolving first makes the chunk carry ids both ways: writing takes them from the links,
    // and after a read the track stays unresolved until the next Resolve.
    Unresolve();
    m_PathId.Archive(ar);
    m_TargetId.Archive(ar);
    ar.ArchiveBool(&m_IsFollowPathOrientation);
    return 0;
}

u32 CMotionPath::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    const u32 id = MwCurrentMemberId(path);
    if (id == MemberPath)
        return MwAnswerNod(path, out, GetPath());
    if (id == MemberTarget)
        return MwAnswerNod(path, out, GetTarget());
    return CMotionTrack::VirtualGet(path, out);
}

u32 CMotionPath::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    if (id != MemberPath && id != MemberTarget)
        return CMotionTrack::VirtualSet(path, value);
    // The current node is resolved first so that a longer path reaches the live node;
    // MwForwardPastNod handles that case and reports its result.
    CMwNod* current = id == MemberPath ? GetPath() : GetTarget();
    u32 result = MwParam_Ok;
    if (MwForwardPastNod(path, current, result, [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
        return result;
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    if (id == MemberPath)
    {
        CMotionSceneAccess* access = GetMotionSceneAccess();
        // Null clears the path; a node that the access does not answer as a path, or any node when
        // no access is installed, is refused.
        if (nod && (!access || !access->IsPath(nod)))
            return MwParam_NullOrRange;
        SetPath(nod);
    }
    else
        SetTarget(nod);
    return MwParam_Ok;
}
