// CFuncSin: Out = sin(In) in single precision, computed when In is set;
// Out can also be written directly and keeps its value until the next set of In.
#pragma once

#include "anim/Func.h"
#include "foundation/param/MwMemberInfo.h"

class CFuncSin : public CFunc
{
    MW_DECLARE_CLASS(CFuncSin, 0x0500F000)
    MW_DECLARE_MEMBERS();

public:
    static constexpr u32 MemberIn = ClassId;
    static constexpr u32 MemberOut = ClassId + 1;

    CFuncSin() = default;

    // In: stores it and computes Out; other members go to CMwNod.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    void SetIn(f32 in);
    f32 GetIn() const { return m_In; }
    f32 GetOut() const { return m_Out; }

private:
    f32 m_In = 0.0f;
    f32 m_Out = 0.0f;
};
