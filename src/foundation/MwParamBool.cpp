#include "foundation/MwParamBool.h"

MW_REGISTER_CLASS(CMwParamBool, 0x0100C000, CMwParam)

u32 CMwParamBool::GetSubNod(CMwNod*, CMwMemberPath*, CMwNod** out)
{
    *out = nullptr;
    return 0;
}
