#include "foundation/MwParamString.h"

MW_REGISTER_CLASS(CMwParamString, 0x01015000, CMwParam)

u32 CMwParamString::GetSubNod(CMwNod*, CMwMemberPath*, CMwNod** out)
{
    *out = nullptr;
    return 0;
}
