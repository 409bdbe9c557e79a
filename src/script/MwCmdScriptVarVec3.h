// CMwCmdScriptVarVec3: the extern variable node of a Vec3 (components 0 to 2, the length at -1) variable, its member
// `Vec3` (see MwCmdScriptVar.h).
#pragma once

#include "script/MwCmdScriptVar.h"

class CMwCmdScriptVarVec3 : public CMwCmdScriptVar
{
    MW_DECLARE_CLASS(CMwCmdScriptVarVec3, MwScriptClassId::CMwCmdScriptVarVec3)
    MW_DECLARE_MEMBERS();

public:
    CMwCmdScriptVarVec3() = default;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override
    {
        return GetTyped(path, out, ClassId, BlockVariable_Vec3);
    }
    u32 VirtualSet(CMwMemberPath* path, const void* value) override
    {
        return SetTyped(path, value, ClassId, BlockVariable_Vec3);
    }
};
