// CFuncManagerCharacter: the animation set of a walking character described
// by name only: a list of groups (CFuncGroup), each held counted. The motion
// side (CMotionManagerCharacter) makes one group of players per group and
// one player per element name.
#pragma once

#include "anim/Func.h"
#include "anim/FuncGroup.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/param/MwMemberInfo.h"

class CFuncManagerCharacter : public CFunc
{
    MW_DECLARE_CLASS(CFuncManagerCharacter, 0x0502C000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CFunc, {ClassId, MwChunk_ReadWrite})

public:
    static constexpr u32 MemberGroups = ClassId;
    // The version 10 (ignored when read), then the groups (u32 count, one
    // reference each).
    static constexpr u32 ChunkGroups = ClassId;

    CFuncManagerCharacter() = default;
    // Releases the groups.
    ~CFuncManagerCharacter() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // Groups: a path into group i goes on in it; the list itself changes
    // through AddFuncGroup and RemoveFuncGroup only.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;

    // Appends the group (counted) after naming it apart from the listed ones
    // ("NewFuncGroup" when unassigned, then "%s_%2d"); nothing for none.
    void AddFuncGroup(CFuncGroup* group);
    // Releases group i and closes the gap; the new count.
    u32 RemoveFuncGroup(u32 index);

    u32 GetGroupCount() const { return m_Groups.GetCount(); }
    CFuncGroup* GetGroup(u32 index) const { return index < m_Groups.GetCount() ? m_Groups[index] : nullptr; }

private:
    CFastBuffer<CFuncGroup*> m_Groups; // each counted
};
