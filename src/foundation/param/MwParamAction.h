// Parameter type of actions (code 0): every operation does nothing; the member
// dispatch runs the action's handler on assignment.
#pragma once

#include "foundation/param/MwParam.h"

class CMwParamAction : public TMwParamValue<CMwParamAction>
{
    MW_DECLARE_CLASS(CMwParamAction, 0x01009000)
public:
    CMwParamAction() = default;

    // Operations on one stored value (see MwParamValueOps.h): an action holds
    // none, so reading gives nothing either; the rest keep the defaults.
    static u32 ValueGet(void*, CMwMemberPath*, CMwValueHolder*) { return 0; }
};
