// CMwCmdScriptVarString: the extern variable node of a String (created empty by a read when missing) variable, its member
// `String` (see MwCmdScriptVar.h).
#pragma once

#include "script/MwCmdScriptVar.h"

class CMwCmdScriptVarString : public CMwCmdScriptVar
{
    MW_DECLARE_CLASS(CMwCmdScriptVarString, MwScriptClassId::CMwCmdScriptVarString)
    MW_DECLARE_MEMBERS();

public:
    CMwCmdScriptVarString() = default;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override
    {
        return GetTyped(path, out, ClassId, BlockVariable_String);
    }
    u32 VirtualSet(CMwMemberPath* path, const void* value) override
    {
        return SetTyped(path, value, ClassId, BlockVariable_String);
    }
};
