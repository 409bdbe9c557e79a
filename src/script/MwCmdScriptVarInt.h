// CMwCmdScriptVarInt: the extern variable node of an Integer variable, its member
// `Int` (see MwCmdScriptVar.h).
#pragma once

#include "script/MwCmdScriptVar.h"

class CMwCmdScriptVarInt : public CMwCmdScriptVar
{
    MW_DECLARE_CLASS(CMwCmdScriptVarInt, MwScriptClassId::CMwCmdScriptVarInt)
    MW_DECLARE_MEMBERS();

public:
    CMwCmdScriptVarInt() = default;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override
    {
        return GetTyped(path, out, ClassId, BlockVariable_Integer);
    }
    u32 VirtualSet(CMwMemberPath* path, const void* value) override
    {
        return SetTyped(path, value, ClassId, BlockVariable_Integer);
    }
};
