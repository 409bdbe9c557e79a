#include "foundation/MwParamPointer.h"

MW_REGISTER_CLASS(CMwParamPointer, 0x01012000, CMwParam)

u32 CMwParamPointer::GetSubNod(CMwNod*, CMwMemberPath*, CMwNod** out)
{
    *out = nullptr;
    return 0;
}
