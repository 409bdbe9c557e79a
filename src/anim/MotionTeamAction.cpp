/*
 * A motion track that keeps a reflected list of team-mate info nodes, each held by one reference
 * the list owns. Mates are added through the AddTeamMate action, removed by index through
 * VirtualSub, and all released when the track dies. The three name tables are stored on the track
 * and pushed into every mate, both when they are set and when a mate is added or read. The archive
 * writes the list as a version, a count and node references, and reading it replaces the whole
 * list.
 */
#include "anim/MotionTeamAction.h"

#include "anim/FuncKeysArchive.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ExactArray.h"
#include "foundation/param/MwMemberSteps.h"
#include "system/SystemNodArchive.h"

MW_REGISTER_CLASS(CMotionTeamAction, CMotionTrack)

struct CMotionTeamAction::SMwMembers
{
    using C = CMotionTeamAction;
    // Each run of the action appends one new, empty mate.
    static inline CMwMemberInfoAction AddTeamMate = MwMemberAction(
        MemberAddTeamMate, "AddTeamMate", MW_ACTION(C, AddTeamMate), "AddTeamMate", MwAccess_Write);
    // The list can be read and removed from, but there is no add entry; new mates come only from
    // the AddTeamMate action.
    static inline CMwMemberInfoContainer TeamMates = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_FastBuffer), MemberTeamMates, "TeamMates",
        MW_FIELD(C, m_TeamMates), "TeamMates", MwAccess_Read | MwAccess_Sub | MwAccess_VirtualSub,
        MwToolFlags_Default, MwAccess_Read, "TeamMate", &CMotionTeamActionInfo::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&AddTeamMate, &TeamMates};
};
MW_REGISTER_MEMBERS(CMotionTeamAction, CMotionTeamAction::SMwMembers::Table)

CMotionTeamAction::CMotionTeamAction() = default;

CMotionTeamAction::~CMotionTeamAction()
{
    ReleaseAll();
}

bool CMotionTeamAction::GetDuration(f32& seconds)
{
    // The duration is a fixed 10 seconds, whatever the mates, and always succeeds.
    seconds = 10.0f;
    return true;
}

void CMotionTeamAction::AddTeamMate()
{
    // The new mate takes the track's current name tables, so it matches those already in the list;
    // Detach then hands its reference over to the list.
    CMwNodRef<CMotionTeamActionInfo> info(new CMotionTeamActionInfo);
    info->SetTeamMateNames(m_TeamMateNames);
    info->SetLocationNames(m_LocationNames);
    info->SetAnimNames(m_AnimNames);
    m_TeamMates.Add(info.Detach());
}

void CMotionTeamAction::RemoveTeamMate(u32 index)
{
    // An index past the end does nothing.
    if (index >= m_TeamMates.GetCount())
        return;
    // The reflected list's reference is taken back and let go.
    CMwNodRef<CMotionTeamActionInfo>::Adopt(m_TeamMates[index]).Reset();
    m_TeamMates.RemoveAt(index);
}

void CMotionTeamAction::ReleaseAll()
{
    // The list is emptied before any reference is let go, so a mate being released is no longer
    // found in it.
    CFastBuffer<CMotionTeamActionInfo*> infos = m_TeamMates;
    m_TeamMates.Clear();
    for (CMotionTeamActionInfo* info : infos)
        CMwNodRef<CMotionTeamActionInfo>::Adopt(info).Reset();
}

void CMotionTeamAction::SetTeamMateNames(const CMotionTeamNames* names)
{
    // The table is kept for mates added later and also given to every current mate.
    m_TeamMateNames = names;
    for (CMotionTeamActionInfo* info : m_TeamMates)
        info->SetTeamMateNames(names);
}

void CMotionTeamAction::SetLocationNames(const CMotionTeamNames* names)
{
    m_LocationNames = names;
    for (CMotionTeamActionInfo* info : m_TeamMates)
        info->SetLocationNames(names);
}

void CMotionTeamAction::SetAnimNames(const CMotionTeamNames* names)
{
    m_AnimNames = names;
    for (CMotionTeamActionInfo* info : m_TeamMates)
        info->SetAnimNames(names);
}

u32 CMotionTeamAction::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // This chunk carries only the id.
    if (chunkId == ChunkId)
    {
        m_Id.Archive(ar);
        return 0;
    }
    if (chunkId != ChunkTeamMates)
        return CMotionTrack::ArchiveChunk(ar, chunkId);
    u32 version = ListVersion;
    ar.ArchiveNat32(&version);
    // On reading, the old list is replaced, not added to.
    if (!ar.IsWriting())
    {
        ReadTeamMates(ar);
        return 0;
    }
    u32 count = m_TeamMates.GetCount();
    ar.ArchiveNat32(&count);
    for (CMotionTeamActionInfo* info : m_TeamMates)
    {
        CMwNod* nod = info;
        ar.ArchiveNodRef(nod);
    }
    return 0;
}

void CMotionTeamAction::ReadTeamMates(CClassicArchive& ar)
{
    u32 count = 0;
    ar.ArchiveNat32(&count);
    // A reference takes at least a u32 in binary and one character in text.
    FuncCheckCount(ar, count, ar.IsText() ? 1u : 4u, "Crew manoeuvre infos");
    // Null references are skipped, so kept can be lower than count: a count of 3 with one null
    // gives kept 2, and the unused slot is released with read.
    CExactArray<CMwNodRef<CMotionTeamActionInfo>> read;
    read.SetCount(count);
    u32 kept = 0;
    for (u32 i = 0; i < count; ++i)
    {
        CMwNod* nod = nullptr;
        CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CMotionTeamActionInfo::ClassId);
        if (nod)
            read[kept++] = static_cast<CMotionTeamActionInfo*>(nod);
    }
    // The mates an earlier chunk of this load read are let go: the load's own
    // reference to them goes too when it succeeds (unless another holder
    // took them), else nothing would hold or free them.
    for (CMotionTeamActionInfo* old : m_TeamMates)
        CSystemNodArchive::DropReadNod(ar, old);
    // The old mates' references go before the read ones take their place.
    ReleaseAll();
    for (u32 i = 0; i < kept; ++i)
    {
        // The reflected list takes the read reference over.
        CMotionTeamActionInfo* info = read[i].Detach();
        m_TeamMates.Add(info);
        info->SetTeamMateNames(m_TeamMateNames);
        info->SetLocationNames(m_LocationNames);
        info->SetAnimNames(m_AnimNames);
    }
}

u32 CMotionTeamAction::VirtualSub(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != MemberTeamMates)
        return CMotionTrack::VirtualSub(path, value);
    // The member id is popped first, then the element index.
    path->Pop(nullptr);
    u32 index = 0;
    // With two mates, index 2 answers NullOrRange and removes nothing.
    if (!MwPopElementIndex(path, value, index) || index >= m_TeamMates.GetCount())
        return MwParam_NullOrRange;
    RemoveTeamMate(index);
    return MwParam_Ok;
}
