// CMwCmdScriptVarEnum: registration and the member table.
#include "script/MwCmdScriptVarEnum.h"

MW_REGISTER_CLASS(CMwCmdScriptVarEnum, CMwCmdScriptVar)

struct CMwCmdScriptVarEnum::SMwMembers
{
    // Read and write both go through VirtualGet and VirtualSet, so the member has no field
    // (MW_NO_FIELD) of its own.
    static constexpr u32 Flags = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
    // The member id is the class id, passed as memberId to GetTyped and SetTyped by the header's
    // overrides.
    static inline CMwMemberInfoEnum Member =
        MwMemberEnumEmpty(ClassId, "Enum", MW_NO_FIELD, "Enum", Flags, MwToolFlags_Default);
    static inline CMwMemberInfo* const Table[] = {&Member};
};
MW_REGISTER_MEMBERS(CMwCmdScriptVarEnum, CMwCmdScriptVarEnum::SMwMembers::Table)
