// Test helper: a class's member table against its documented list. Each
// member id reaches the member of that name (a member id is the class id plus
// the member's place in the table), and the class has these members and no
// more of its own.
#pragma once

#include "foundation/nod/MwClassInfo.h"
#include "foundation/param/MwMemberInfo.h"

#include <gtest/gtest.h>

#include <ios>
#include <vector>

// The members in table order: id = class id + place.
inline void ExpectMemberNames(u32 classId, const std::vector<const char*>& names)
{
    const CMwClassInfo* info = CMwClassInfo::FromClassId(classId);
    ASSERT_NE(info, nullptr) << std::hex << classId;
    SCOPED_TRACE(info->GetName());
    EXPECT_EQ(info->GetMemberCount(), names.size());
    u32 id = classId;
    for (const char* name : names)
    {
        const CMwMemberInfo* member = CMwMemberInfo::FromMemberId(id);
        ASSERT_NE(member, nullptr) << std::hex << id << " " << name;
        EXPECT_STREQ(member->m_Name, name) << std::hex << id;
        EXPECT_EQ(member->m_MemberId, id) << name;
        ++id;
    }
}
