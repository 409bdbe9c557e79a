/*
 * Keeps one crew member's choices as names and matches them against the lists the crew manager
 * hands down. It also turns index writes on the three enum members into names. A list that arrives
 * goes through Choose, which stores the list and moves the index to the entry that matches the
 * name. An index written through VirtualSet goes through Pick, which checks it against the stored
 * list and copies that entry's name. Only the names, the Id and the duration are archived; the
 * indices and lists are not, so an index is set again only by a later list or write.
 */
#include "anim/MotionTeamActionInfo.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberSteps.h"

#include <cstring>

MW_REGISTER_CLASS(CMotionTeamActionInfo, CMotionTrack)

namespace
{
// Plain fields: the member system reads and writes the field directly, with no hook.
constexpr u32 TeamActionPlain = MwAccess_Read | MwAccess_Write;
// The VirtualSet access sends writes through VirtualSet below, so the stored name follows the
// written index.
constexpr u32 SetComputed = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;

// The list is stored; the index follows the name when the list has it.
void Choose(const CMotionTeamNames*& slot, const CMotionTeamNames* names, const CFastString& name, u32& index)
{
    // A null list is still stored, which clears the slot. The search then stops and leaves the
    // index as it was.
    slot = names;
    if (!names || std::strcmp(name.GetText(), "None") == 0)
        return;
    // The first match wins: with names {"Bow", "Stern", "Bow"} and the name "Bow", the index
    // becomes 0. A name that matches nothing keeps the old index.
    for (u32 i = 0; i < names->GetCount(); ++i)
        if (std::strcmp((*names)[i].GetText(), name.GetText()) == 0)
        {
            index = i;
            return;
        }
}

bool Pick(const CMotionTeamNames* names, u32 i, CFastString& name, u32& index)
{
    // A null list, or an index at or past the count, is refused and nothing changes: with three
    // names, index 3 returns false.
    if (!names || i >= names->GetCount())
        return false;
    index = i;
    name = (*names)[i];
    return true;
}
} // namespace

struct CMotionTeamActionInfo::SMwMembers
{
    using C = CMotionTeamActionInfo;
    static inline CMwMemberInfoEnum TeamMateName =
        MwMemberEnumEmpty(MemberTeamMateName, "TeamMateName", MW_FIELD(C, m_TeamMateNameIndex),
                          "TeamMateName", SetComputed, MwToolFlags_Default);
    static inline CMwMemberInfoEnum Destination =
        MwMemberEnumEmpty(MemberDestination, "Destination", MW_FIELD(C, m_LocationNameIndex), "Destination",
                          SetComputed, MwToolFlags_Default);
    static inline CMwMemberInfoEnum AnimAtDest =
        MwMemberEnumEmpty(MemberAnimAtDest, "AnimAtDest", MW_FIELD(C, m_AnimIndexAtGoal), "AnimAtDest",
                          SetComputed, MwToolFlags_Default);
    static inline CMwMemberInfo AnimAtDestDuration =
        MwMemberValue(EMwType_Real, MemberAnimAtDestDuration, "AnimAtDestDuration",
                      MW_FIELD(C, m_AnimAtGoalDuration), "AnimAtDestDuration", TeamActionPlain);
    static inline CMwMemberInfo TeamMateSpeed =
        MwMemberValue(EMwType_Real, MemberTeamMateSpeed, "TeamMateSpeed", MW_FIELD(C, m_TeamMateSpeed),
                      "TeamMateSpeed", TeamActionPlain);
    static inline CMwMemberInfo* const Table[] = {&TeamMateName, &Destination, &AnimAtDest,
                                                  &AnimAtDestDuration, &TeamMateSpeed};
};
MW_REGISTER_MEMBERS(CMotionTeamActionInfo, CMotionTeamActionInfo::SMwMembers::Table)

CMotionTeamActionInfo::CMotionTeamActionInfo()
    : m_TeamMateName("None"), m_DestinationName("None"), m_AnimName("None")
{
}

CMotionTeamActionInfo::~CMotionTeamActionInfo() = default;

bool CMotionTeamActionInfo::GetDuration(f32& seconds)
{
    // Always reports 10 seconds; m_AnimAtGoalDuration plays no part in it.
    seconds = 10.0f;
    return true;
}

void CMotionTeamActionInfo::SetTeamMateNames(const CMotionTeamNames* names)
{
    Choose(m_TeamMateNames, names, m_TeamMateName, m_TeamMateNameIndex);
}

void CMotionTeamActionInfo::SetLocationNames(const CMotionTeamNames* names)
{
    Choose(m_LocationNames, names, m_DestinationName, m_LocationNameIndex);
}

void CMotionTeamActionInfo::SetAnimNames(const CMotionTeamNames* names)
{
    Choose(m_AnimNames, names, m_AnimName, m_AnimIndexAtGoal);
}

void CMotionTeamActionInfo::SetTeamMateNameIndex(u32 index)
{
    // The Id is renamed only when Pick takes the index; a refused index leaves the name and the Id
    // as they were.
    if (Pick(m_TeamMateNames, index, m_TeamMateName, m_TeamMateNameIndex))
        SetIdName(m_TeamMateName.GetText());
}

void CMotionTeamActionInfo::SetDestinationIndex(u32 index)
{
    Pick(m_LocationNames, index, m_DestinationName, m_LocationNameIndex);
}

void CMotionTeamActionInfo::SetAnimAtDestIndex(u32 index)
{
    Pick(m_AnimNames, index, m_AnimName, m_AnimIndexAtGoal);
}

u32 CMotionTeamActionInfo::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case ChunkNames:
        // The order inside each chunk is fixed, crew name then destination name, and reading
        // follows the same order. TeamMateSpeed is in no chunk.
        ar.ArchiveString(&m_TeamMateName);
        ar.ArchiveString(&m_DestinationName);
        return 0;
    case ChunkId:
        m_Id.Archive(ar);
        return 0;
    case ChunkAnim:
        ar.ArchiveString(&m_AnimName);
        // The animation name comes before its duration in this chunk.
        ar.ArchiveReal(&m_AnimAtGoalDuration);
        return 0;
    default:
        return CMotionTrack::ArchiveChunk(ar, chunkId);
    }
}

void CMotionTeamActionInfo::OnLoaded()
{
    // The base runs first. Then the Id is named after the crew name just read, as
    // SetTeamMateNameIndex does on a write.
    CMotionTrack::OnLoaded();
    SetIdName(m_TeamMateName.GetText());
}

u32 CMotionTeamActionInfo::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    // Any other member, including the plain duration and speed fields, goes to the base.
    if (id != MemberTeamMateName && id != MemberDestination && id != MemberAnimAtDest)
        return CMotionTrack::VirtualSet(path, value);
    u32 index = 0;
    // A value that cannot be taken as an index answers NullOrRange. An index the list refuses
    // still answers Ok, with nothing changed.
    if (!MwTakeValue(path, value, index))
        return MwParam_NullOrRange;
    if (id == MemberTeamMateName)
        SetTeamMateNameIndex(index);
    else if (id == MemberDestination)
        SetDestinationIndex(index);
    else
        SetAnimAtDestIndex(index);
    return MwParam_Ok;
}
