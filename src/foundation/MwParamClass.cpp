/*
 * Registers the node-reference parameter type and defines its ReservedPair, which writes 2 to both
 * outputs.
 */
#include "foundation/MwParamClass.h"

MW_REGISTER_CLASS(CMwParamClass, 0x01007000, CMwParam)

u32* CMwParamClass::ReservedPair(u32* a, u32* b)
{
    *a = 2;
    *b = 2;
    return a;
}
