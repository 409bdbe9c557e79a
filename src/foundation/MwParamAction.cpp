#include "foundation/MwParamAction.h"

MW_REGISTER_CLASS(CMwParamAction, 0x01009000, CMwParam)

u32 CMwParamAction::GetSubNod(CMwNod*, CMwMemberPath*, CMwNod** out)
{
    *out = nullptr;
    return 0;
}
