// CMwCmdScriptVarBool: the extern variable node of a Bool variable, its member
// `Bool` (see MwCmdScriptVar.h).
#pragma once

#include "script/MwCmdScriptVar.h"

class CMwCmdScriptVarBool : public CMwCmdScriptVar
{
    MW_DECLARE_CLASS(CMwCmdScriptVarBool, MwScriptClassId::CMwCmdScriptVarBool)
    MW_DECLARE_MEMBERS();

public:
    CMwCmdScriptVarBool() = default;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override
    {
        return GetTyped(path, out, ClassId, BlockVariable_Bool);
    }
    u32 VirtualSet(CMwMemberPath* path, const void* value) override
    {
        return SetTyped(path, value, ClassId, BlockVariable_Bool);
    }
};
