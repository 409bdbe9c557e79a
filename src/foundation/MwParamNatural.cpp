#include "foundation/MwParamNatural.h"

MW_REGISTER_CLASS(CMwParamNatural, 0x01010000, CMwParam)

u32 CMwParamNatural::GetSubNod(CMwNod*, CMwMemberPath*, CMwNod** out)
{
    *out = nullptr;
    return 0;
}
