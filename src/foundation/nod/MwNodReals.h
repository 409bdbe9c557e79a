// CMwNodReals: a node with nine real members, Real1 .. Real9, each read and
// written through its own pointer to a float. All nine point at the node's
// own value, so a new node's nine members read and write that one value.
#pragma once

#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwPointedValues.h"

class CMwNodReals : public CMwNod
{
    MW_DECLARE_CLASS(CMwNodReals, 0x0101E000)
    MW_DECLARE_MEMBERS();

public:
    static constexpr u32 FirstMemberId = ClassId;
    static constexpr u32 RealCount = 9;

    CMwNodReals() = default;

    // Real1 .. Real9: out points at the member's float / its float takes the value.
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    f32 GetValue() const { return m_Reals.GetOwn(); }

private:
    // The node's value, then the nine pointers (all on that value).
    TMwPointedValues<f32, FirstMemberId, RealCount> m_Reals;
};
