// CMwCmdScriptVarFloat: the extern variable node of a Real variable, its member
// `Float` (see MwCmdScriptVar.h).
#pragma once

#include "script/MwCmdScriptVar.h"

class CMwCmdScriptVarFloat : public CMwCmdScriptVar
{
    MW_DECLARE_CLASS(CMwCmdScriptVarFloat, MwScriptClassId::CMwCmdScriptVarFloat)
    MW_DECLARE_MEMBERS();

public:
    CMwCmdScriptVarFloat() = default;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override
    {
        return GetTyped(path, out, ClassId, BlockVariable_Real);
    }
    u32 VirtualSet(CMwMemberPath* path, const void* value) override
    {
        return SetTyped(path, value, ClassId, BlockVariable_Real);
    }
};
