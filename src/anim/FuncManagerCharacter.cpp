/*
 * Keeps a character's list of counted function groups. Adding names a group apart from those
 * listed and takes a reference to it, removing releases one entry, and the destructor releases
 * them all. The groups chunk writes a version word and then the counted list; reading replaces the
 * whole list. Set, add and sub on the Groups member reach only into the members of a listed group,
 * and any other member goes on to CFunc.
 */
#include "anim/FuncManagerCharacter.h"

#include "anim/FuncNodList.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberSteps.h"

MW_REGISTER_CLASS(CFuncManagerCharacter, CFunc)

namespace
{
// Groups can be read directly, but a set, add or sub goes through the virtual handlers below, so
// the list itself is never written through reflection.
constexpr u32 ListByHandler = MwAccess_Read | MwAccess_VirtualSet | MwAccess_VirtualAdd | MwAccess_VirtualSub;
}

struct CFuncManagerCharacter::SMwMembers
{
    using C = CFuncManagerCharacter;
    static inline CMwMemberInfoContainer Groups = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_FastBuffer), MemberGroups, "Groups", MW_FIELD(C, m_Groups),
        "Groups", ListByHandler, MwToolFlags_Default, MwAccess_Read, "Group", &CFuncGroup::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Groups};
};
MW_REGISTER_MEMBERS(CFuncManagerCharacter, CFuncManagerCharacter::SMwMembers::Table)

CFuncManagerCharacter::~CFuncManagerCharacter()
{
    // The list is detached before any group is released, so a group's release never sees a
    // half-emptied list.
    FuncReleaseAll(m_Groups);
}

void CFuncManagerCharacter::AddFuncGroup(CFuncGroup* group)
{
    if (!group)
        return;
    // Naming runs before the append, so the newcomer is never compared with itself.
    FuncGiveUniqueName(*group->GetMwIdPtr(), "NewFuncGroup", m_Groups);
    FuncAppendCounted(m_Groups, group);
}

u32 CFuncManagerCharacter::RemoveFuncGroup(u32 index)
{
    return FuncRemoveCounted(m_Groups, index);
}

u32 CFuncManagerCharacter::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ChunkGroups)
        return CFunc::ArchiveChunk(ar, chunkId);
    // Writing always stores 10; on read the local takes the value read, which nothing uses.
    u32 version = 10;
    ar.ArchiveNat32(&version);
    FuncArchiveCountedList(ar, m_Groups, "Character manager groups");
    return 0;
}

u32 CFuncManagerCharacter::VirtualSet(CMwMemberPath* path, const void* value)
{
    // After the member and index are popped, the path goes on inside the group: [Groups, 2,
    // Period] sets Period of group 2. A path that ends at the element answers NotFound.
    if (MwCurrentMemberId(path) == MemberGroups)
        return FuncIntoCountedList(m_Groups, path,
                                   [&](CMwNod& group) { return group.ParamSet(path, value); });
    return CFunc::VirtualSet(path, value);
}

u32 CFuncManagerCharacter::VirtualAdd(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) == MemberGroups)
        return FuncIntoCountedList(m_Groups, path,
                                   [&](CMwNod& group) { return group.ParamAdd(path, value); });
    return CFunc::VirtualAdd(path, value);
}

u32 CFuncManagerCharacter::VirtualSub(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) == MemberGroups)
        return FuncIntoCountedList(m_Groups, path,
                                   [&](CMwNod& group) { return group.ParamSub(path, value); });
    return CFunc::VirtualSub(path, value);
}
