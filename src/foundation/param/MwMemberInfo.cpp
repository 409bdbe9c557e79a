#include "foundation/param/MwMemberInfo.h"

#include "foundation/nod/MwClassInfo.h"

CMwMemberInfo* CMwMemberInfo::FromMemberId(u32 memberId)
{
    const CMwClassInfo* info = CMwClassInfo::FromClassId(MwClassIdOf(memberId));
    if (!info)
        return nullptr;
    // An index from a damaged archive may lie beyond the table.
    const u32 index = MwIndexOf(memberId);
    if (index >= info->GetMemberCount() || !info->GetMemberTable())
        return nullptr;
    return info->GetMemberTable()[index];
}
