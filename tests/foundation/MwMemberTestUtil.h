// Reads and writes one reflected member of a node by its id, optionally
// followed by element or component indices, as tests do through member paths.
#pragma once

#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"

#include <gtest/gtest.h>

#include <initializer_list>

// The member's value; a failed read is reported and answers T{}.
template <class T>
T MemberGet(CMwNod& nod, u32 memberId, std::initializer_list<u32> indices = {})
{
    CMwMemberPath path(1 + static_cast<u32>(indices.size()));
    path.SetFromMemberIds({memberId});
    for (u32 index : indices)
        EXPECT_EQ(path.Append(index, MwPathKind_Index), MwParam_Ok);
    path.ResetCursor();
    CMwValueHolder out;
    EXPECT_EQ(nod.ParamGet(&path, &out), MwParam_Ok) << std::hex << memberId;
    return out.m_Value ? *static_cast<const T*>(out.m_Value) : T{};
}

// Writes the value through the member path; answers the write's result.
inline u32 MemberSet(CMwNod& nod, u32 memberId, const void* value, std::initializer_list<u32> indices = {})
{
    CMwMemberPath path(1 + static_cast<u32>(indices.size()));
    path.SetFromMemberIds({memberId});
    for (u32 index : indices)
        EXPECT_EQ(path.Append(index, MwPathKind_Index), MwParam_Ok);
    path.ResetCursor();
    return nod.ParamSet(&path, value);
}
