// CMwCmdScriptVarIso4: the extern variable node of an Iso4 (components 0 to 11) variable, its member
// `Iso4` (see MwCmdScriptVar.h).
#pragma once

#include "script/MwCmdScriptVar.h"

class CMwCmdScriptVarIso4 : public CMwCmdScriptVar
{
    MW_DECLARE_CLASS(CMwCmdScriptVarIso4, MwScriptClassId::CMwCmdScriptVarIso4)
    MW_DECLARE_MEMBERS();

public:
    CMwCmdScriptVarIso4() = default;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override
    {
        return GetTyped(path, out, ClassId, BlockVariable_Iso4);
    }
    u32 VirtualSet(CMwMemberPath* path, const void* value) override
    {
        return SetTyped(path, value, ClassId, BlockVariable_Iso4);
    }
};
