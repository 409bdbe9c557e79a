// CMwCmdScriptVarFloat: registration and the member table.
#include "script/MwCmdScriptVarFloat.h"

MW_REGISTER_CLASS(CMwCmdScriptVarFloat, CMwCmdScriptVar)

struct CMwCmdScriptVarFloat::SMwMembers
{
    // Read and write both go through VirtualGet and VirtualSet, so the member has no field
    // (MW_NO_FIELD) of its own.
    static constexpr u32 Flags = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
    // The reflected type is Real while the member is named Float; the overrides pass
    // BlockVariable_Real, so only a Real variable fits.
    static inline CMwMemberInfo Member =
        MwMemberValue(EMwType_Real, ClassId, "Float", MW_NO_FIELD, "Float", Flags);
    static inline CMwMemberInfo* const Table[] = {&Member};
};
MW_REGISTER_MEMBERS(CMwCmdScriptVarFloat, CMwCmdScriptVarFloat::SMwMembers::Table)
