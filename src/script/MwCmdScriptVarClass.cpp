// CMwCmdScriptVarClass: registration and the member table.
#include "script/MwCmdScriptVarClass.h"

MW_REGISTER_CLASS(CMwCmdScriptVarClass, CMwCmdScriptVar)

struct CMwCmdScriptVarClass::SMwMembers
{
    // Add and Sub let a path below the member reach VirtualAdd and VirtualSub, which forward into
    // the held node.
    static constexpr u32 FlagsClass =
        MwAccess_Read | MwAccess_Write | MwAccess_Add | MwAccess_Sub | MwAccess_Routing;
    // The member id is the class id, and its class info is CMwNod's, so the member takes a node of
    // any class.
    static inline CMwMemberInfoClass Member = MwMemberClass(
        ClassId, "Class", MW_NO_FIELD, "Class", FlagsClass, MwToolFlags_Default, &CMwNod::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Member};
};
MW_REGISTER_MEMBERS(CMwCmdScriptVarClass, CMwCmdScriptVarClass::SMwMembers::Table)
