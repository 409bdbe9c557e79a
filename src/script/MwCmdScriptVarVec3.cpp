// CMwCmdScriptVarVec3: registration and the member table.
#include "script/MwCmdScriptVarVec3.h"

MW_REGISTER_CLASS(CMwCmdScriptVarVec3, CMwCmdScriptVar)

struct CMwCmdScriptVarVec3::SMwMembers
{
    // Read and write both go through VirtualGet and VirtualSet, so the member has no field
    // (MW_NO_FIELD).
    static constexpr u32 Flags = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
    // The member id is the class id; the overrides pass BlockVariable_Vec3, so only a Vec3
    // variable fits.
    static inline CMwMemberInfoVec3 Member = MwMemberVec3(ClassId, "Vec3", MW_NO_FIELD, "Vec3", Flags);
    static inline CMwMemberInfo* const Table[] = {&Member};
};
MW_REGISTER_MEMBERS(CMwCmdScriptVarVec3, CMwCmdScriptVarVec3::SMwMembers::Table)
