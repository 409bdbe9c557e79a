#include "foundation/MwParamInteger.h"

MW_REGISTER_CLASS(CMwParamInteger, 0x0100E000, CMwParam)

u32 CMwParamInteger::GetSubNod(CMwNod*, CMwMemberPath*, CMwNod** out)
{
    *out = nullptr;
    return 0;
}
