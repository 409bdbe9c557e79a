// CMwCmdScriptVarIso4: registration and the member table.
#include "script/MwCmdScriptVarIso4.h"

MW_REGISTER_CLASS(CMwCmdScriptVarIso4, CMwCmdScriptVar)

struct CMwCmdScriptVarIso4::SMwMembers
{
    // Read and write both go through VirtualGet and VirtualSet, so the member has no field
    // (MW_NO_FIELD) of its own.
    static constexpr u32 Flags = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
    // The member id is the class id; the overrides pass BlockVariable_Iso4, so only an Iso4
    // variable fits this member.
    static inline CMwMemberInfo Member =
        MwMemberValue(EMwType_Iso4, ClassId, "Iso4", MW_NO_FIELD, "Iso4", Flags);
    static inline CMwMemberInfo* const Table[] = {&Member};
};
MW_REGISTER_MEMBERS(CMwCmdScriptVarIso4, CMwCmdScriptVarIso4::SMwMembers::Table)
