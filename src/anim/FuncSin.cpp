/*
 * Registers the sine node. In is settable through the member path, while Out can only be read or
 * written directly. A set on In stores it and recomputes Out with std::sin, so a direct write to
 * Out lasts only until In is set again.
 */
#include "anim/FuncSin.h"

#include "foundation/param/MwMemberPath.h"

#include <cmath>

MW_REGISTER_CLASS(CFuncSin, CFunc)

struct CFuncSin::SMwMembers
{
    using C = CFuncSin;
    static inline CMwMemberInfo In = MwMemberValue(EMwType_Real, MemberIn, "In", MW_FIELD(C, m_In), "In",
                                                   MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet);
    static inline CMwMemberInfo Out = MwMemberValue(EMwType_Real, MemberOut, "Out", MW_FIELD(C, m_Out), "Out",
                                                    MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfo* const Table[] = {&In, &Out};
};
MW_REGISTER_MEMBERS(CFuncSin, CFuncSin::SMwMembers::Table)

void CFuncSin::SetIn(f32 in)
{
    m_In = in;
    m_Out = std::sin(in);
}

u32 CFuncSin::VirtualSet(CMwMemberPath* path, const void* value)
{
    // A null path, or one on any other member, falls to CFunc::VirtualSet.
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    if (!member || member->m_MemberId != MemberIn)
        return CFunc::VirtualSet(path, value);
    if (!value)
        return MwParam_NullOrRange;
    // A null value is refused before anything changes. Otherwise the member is popped and the
    // value is read as an f32.
    path->Pop(nullptr);
    SetIn(*static_cast<const f32*>(value));
    return MwParam_Ok;
}
