// CMwCmdScriptVarVec2: registration and the member table.
#include "script/MwCmdScriptVarVec2.h"

MW_REGISTER_CLASS(CMwCmdScriptVarVec2, CMwCmdScriptVar)

struct CMwCmdScriptVarVec2::SMwMembers
{
    // Read and write both go through VirtualGet and VirtualSet, so the member has no field
    // (MW_NO_FIELD).
    static constexpr u32 Flags = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
    // The member id is the class id; the overrides pass BlockVariable_Vec2, so only a Vec2
    // variable fits.
    static inline CMwMemberInfoVec2 Member = MwMemberVec2(ClassId, "Vec2", MW_NO_FIELD, "Vec2", Flags);
    static inline CMwMemberInfo* const Table[] = {&Member};
};
MW_REGISTER_MEMBERS(CMwCmdScriptVarVec2, CMwCmdScriptVarVec2::SMwMembers::Table)
