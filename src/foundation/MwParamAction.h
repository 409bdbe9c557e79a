// Parameter type of actions (code 0): every operation does nothing; the member
// dispatch runs the action's handler on assignment.
#pragma once

#include "foundation/MwParam.h"

class CMwParamAction : public CMwParam
{
    MW_DECLARE_CLASS(CMwParamAction)
public:
    CMwParamAction() = default;

    // A value, not a node: stores null.
    u32 GetSubNod(CMwNod* nod, CMwMemberPath* path, CMwNod** out) override;

    // Operations on one stored value (see MwParamValueOps.h): an action holds none.
    static constexpr bool s_HasToText = false;
    static constexpr bool s_HasFromText = false;
    static u32 ValueGet(void*, CMwMemberPath*, CMwValueHolder*) { return 0; }
    static u32 ValueSet(void*, CMwMemberPath*, const void*) { return 0; }
    static u32 ValueAdd(void*, CMwMemberPath*, const void*) { return 0; }
    static u32 ValueSub(void*, CMwMemberPath*, const void*) { return 0; }
    static CMwNod* ValueSubNod(const void*) { return nullptr; }
    static void ValueToText(CFastString&, const void*, const CMwMemberInfo*, u32*) {}
    static u32 ValueFromText(CMwValueHolder*, const CFastString&, const CMwMemberInfo*, u32*) { return 0; }
};
