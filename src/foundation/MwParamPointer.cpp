/*
 * Gives the pointer type its Set, which copies one pointer-sized value from value into the field.
 */
#include "foundation/MwParamPointer.h"

MW_REGISTER_CLASS(CMwParamPointer, 0x01012000, CMwParam)

u32 CMwParamPointer::ValueSet(void* slot, CMwMemberPath*, const void* value)
{
    *static_cast<void**>(slot) = *static_cast<void* const*>(value);
    return 0;
}
