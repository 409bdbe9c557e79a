/*
 * Registers the pointer type; Set copies the pointer value, never its target.
 */
#include "foundation/param/MwParamPointer.h"

MW_REGISTER_CLASS(CMwParamPointer, CMwParam)

u32 CMwParamPointer::ValueSet(void* slot, CMwMemberPath*, const void* value)
{
    *static_cast<void**>(slot) = *static_cast<void* const*>(value);
    return 0;
}
