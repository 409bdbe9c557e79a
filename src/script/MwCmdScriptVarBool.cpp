// CMwCmdScriptVarBool: registration and the member table.
#include "script/MwCmdScriptVarBool.h"

MW_REGISTER_CLASS(CMwCmdScriptVarBool, CMwCmdScriptVar)

struct CMwCmdScriptVarBool::SMwMembers
{
    // Read and write both go through VirtualGet and VirtualSet, so the member has no field
    // (MW_NO_FIELD) and each access reaches the bound variable.
    static constexpr u32 Flags = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
    // The member id is the class id, which the header's overrides pass to GetTyped and SetTyped as
    // memberId.
    static inline CMwMemberInfo Member =
        MwMemberValue(EMwType_Bool, ClassId, "Bool", MW_NO_FIELD, "Bool", Flags);
    static inline CMwMemberInfo* const Table[] = {&Member};
};
MW_REGISTER_MEMBERS(CMwCmdScriptVarBool, CMwCmdScriptVarBool::SMwMembers::Table)
