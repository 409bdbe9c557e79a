#include "foundation/MwParamReal.h"

MW_REGISTER_CLASS(CMwParamReal, 0x01013000, CMwParam)

u32 CMwParamReal::GetSubNod(CMwNod*, CMwMemberPath*, CMwNod** out)
{
    *out = nullptr;
    return 0;
}
