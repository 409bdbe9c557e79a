// CMwCmdScriptVarEnum: the extern variable node of an Enum (read by address) variable, its member
// `Enum` (see MwCmdScriptVar.h).
#pragma once

#include "script/MwCmdScriptVar.h"

class CMwCmdScriptVarEnum : public CMwCmdScriptVar
{
    MW_DECLARE_CLASS(CMwCmdScriptVarEnum, MwScriptClassId::CMwCmdScriptVarEnum)
    MW_DECLARE_MEMBERS();

public:
    CMwCmdScriptVarEnum() = default;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override
    {
        return GetTyped(path, out, ClassId, BlockVariable_Enum);
    }
    u32 VirtualSet(CMwMemberPath* path, const void* value) override
    {
        return SetTyped(path, value, ClassId, BlockVariable_Enum);
    }
};
