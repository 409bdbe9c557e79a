// CMwCmdScriptVarInt: registration and the member table.
#include "script/MwCmdScriptVarInt.h"

MW_REGISTER_CLASS(CMwCmdScriptVarInt, CMwCmdScriptVar)

struct CMwCmdScriptVarInt::SMwMembers
{
    // Read and write both go through VirtualGet and VirtualSet, so the member has no field
    // (MW_NO_FIELD) of its own.
    static constexpr u32 Flags = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
    // The member id is the class id; the overrides pass BlockVariable_Integer, so only an Integer
    // variable fits this member.
    static inline CMwMemberInfo Member =
        MwMemberValue(EMwType_Integer, ClassId, "Int", MW_NO_FIELD, "Int", Flags);
    static inline CMwMemberInfo* const Table[] = {&Member};
};
MW_REGISTER_MEMBERS(CMwCmdScriptVarInt, CMwCmdScriptVarInt::SMwMembers::Table)
