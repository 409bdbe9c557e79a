// CMwCmdScriptVarVec2: the extern variable node of a Vec2 (components 0 and 1, the length at -1) variable, its member
// `Vec2` (see MwCmdScriptVar.h).
#pragma once

#include "script/MwCmdScriptVar.h"

class CMwCmdScriptVarVec2 : public CMwCmdScriptVar
{
    MW_DECLARE_CLASS(CMwCmdScriptVarVec2, MwScriptClassId::CMwCmdScriptVarVec2)
    MW_DECLARE_MEMBERS();

public:
    CMwCmdScriptVarVec2() = default;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override
    {
        return GetTyped(path, out, ClassId, BlockVariable_Vec2);
    }
    u32 VirtualSet(CMwMemberPath* path, const void* value) override
    {
        return SetTyped(path, value, ClassId, BlockVariable_Vec2);
    }
};
