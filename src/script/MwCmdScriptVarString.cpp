// CMwCmdScriptVarString: registration and the member table.
#include "script/MwCmdScriptVarString.h"

MW_REGISTER_CLASS(CMwCmdScriptVarString, CMwCmdScriptVar)

struct CMwCmdScriptVarString::SMwMembers
{
    // Read and write both go through VirtualGet and VirtualSet, so the member has no field
    // (MW_NO_FIELD) of its own.
    static constexpr u32 Flags = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
    // The member id is the class id; the overrides pass BlockVariable_String, so only a String
    // variable fits this member.
    static inline CMwMemberInfo Member =
        MwMemberValue(EMwType_String, ClassId, "String", MW_NO_FIELD, "String", Flags);
    static inline CMwMemberInfo* const Table[] = {&Member};
};
MW_REGISTER_MEMBERS(CMwCmdScriptVarString, CMwCmdScriptVarString::SMwMembers::Table)
