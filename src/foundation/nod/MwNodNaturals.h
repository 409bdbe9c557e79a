// CMwNodNaturals: a node that shows nine external counters through
// reflection. Members Natural1 .. Natural9 read and write the u32 their
// pointer points at; every pointer starts on one shared zero word of the node.
// Whoever wants to show counters points the pointers at them (PointAt).
#pragma once

#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwPointedValues.h"

class CMwNodNaturals : public CMwNod
{
    MW_DECLARE_CLASS(CMwNodNaturals, 0x0101F000)
    MW_DECLARE_MEMBERS();

public:
    static constexpr u32 FirstMemberId = ClassId;
    static constexpr u32 NaturalCount = 9;

    CMwNodNaturals() = default;

    // Natural1 .. Natural9: out points at the member's u32 / its u32 takes the value.
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // Points member index (0..8) at a counter; null points it back at the
    // shared word. An index beyond 8 is ignored.
    void PointAt(u32 index, u32* counter) { m_Naturals.PointAt(index, counter); }
    u32 GetSharedWord() const { return m_Naturals.GetOwn(); }

private:
    // The shared word (0 at first), then the nine pointers.
    TMwPointedValues<u32, FirstMemberId, NaturalCount> m_Naturals;
};
