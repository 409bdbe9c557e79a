// CMwNodReal: a node with one real member, Real, that stands for a float held
// elsewhere. The node made by the class's factory binds no float: until one
// is bound, reading or assigning Real is refused (2).
#pragma once

#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"

class CMwNodReal : public CMwNod
{
    MW_DECLARE_CLASS(CMwNodReal, 0x0101D000)
    MW_DECLARE_MEMBERS();

public:
    static constexpr u32 RealMemberId = ClassId;

    CMwNodReal();
    explicit CMwNodReal(f32* real);

    // Real: out points at the bound float / the bound float takes the value.
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // Binds the float that Real stands for (null unbinds).
    void Bind(f32* real) { m_Real = real; }
    f32* GetBound() const { return m_Real; }

private:
    f32* m_Real;
};
