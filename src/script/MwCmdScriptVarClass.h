// CMwCmdScriptVarClass: the extern variable node of a node (Class) variable, its member
// `Class` (see MwCmdScriptVar.h).
#pragma once

#include "script/MwCmdScriptVar.h"

class CMwCmdScriptVarClass : public CMwCmdScriptVar
{
    MW_DECLARE_CLASS(CMwCmdScriptVarClass, MwScriptClassId::CMwCmdScriptVarClass)
    MW_DECLARE_MEMBERS();

public:
    CMwCmdScriptVarClass() = default;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override
    {
        return GetTyped(path, out, ClassId, BlockVariable_Class);
    }
    u32 VirtualSet(CMwMemberPath* path, const void* value) override
    {
        return SetTyped(path, value, ClassId, BlockVariable_Class);
    }
    // Below the member, forwarded into the held node; answers 0.
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override
    {
        return ForwardTyped(path, value, ClassId, true);
    }
    u32 VirtualSub(CMwMemberPath* path, const void* value) override
    {
        return ForwardTyped(path, value, ClassId, false);
    }
};
