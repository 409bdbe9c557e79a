/*
 * Gives the struct base a GetSubNod that stores null and returns 0.
 */
#include "foundation/MwParamStruct.h"

MW_REGISTER_CLASS(CMwParamStruct, 0x01008000, CMwParam)

u32 CMwParamStruct::GetSubNod(CMwNod*, CMwMemberPath*, CMwNod** out)
{
    *out = nullptr;
    return 0;
}
