#include "foundation/MwParamEnum.h"

MW_REGISTER_CLASS(CMwParamEnum, 0x0100D000, CMwParam)

u32 CMwParamEnum::GetSubNod(CMwNod*, CMwMemberPath*, CMwNod** out)
{
    *out = nullptr;
    return 0;
}
