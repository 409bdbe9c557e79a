// Small builders of member paths for tests: elements listed first to last.
//
//     CMwMemberPath path;
//     Fill(path, {M(CMwExample::Member_Color), I(2)});   // [Color, 2], cursor on Color
#pragma once

#include "foundation/nod/MwId.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"

#include <vector>

namespace MwTestPaths
{
struct SElem
{
    uptr m_Value;
    u32 m_Kind;
};

// The descriptor of a member id as a path value.
inline uptr Member(u32 memberId)
{
    return reinterpret_cast<uptr>(CMwMemberInfo::FromMemberId(memberId));
}
inline SElem M(u32 memberId)
{
    return {Member(memberId), MwPathKind_Member};
}
inline SElem I(u32 index)
{
    return {index, MwPathKind_Index};
}
inline SElem Id(MwId id)
{
    return {id.GetValue(), MwPathKind_Id};
}
inline SElem Arg(void* value, u32 kind)
{
    return {reinterpret_cast<uptr>(value), kind};
}

// The path becomes exactly these elements (capacity = their number), the
// cursor on the first.
inline void Fill(CMwMemberPath& path, const std::vector<SElem>& elements)
{
    path.Reserve(0);
    path.Reserve(static_cast<u32>(elements.size()));
    for (const SElem& e : elements)
        path.Append(e.m_Value, e.m_Kind);
    path.ResetCursor();
}
} // namespace MwTestPaths
