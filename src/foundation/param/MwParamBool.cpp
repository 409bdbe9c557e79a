/*
 * Gives booleans their own Add as a bitwise OR and Sub as a bitwise AND, plus a text form; Set
 * stays TMwParamWord's word copy.
 */
#include "foundation/param/MwParamBool.h"

#include "foundation/base/FastString.h"

MW_REGISTER_CLASS(CMwParamBool, CMwParam)

u32 CMwParamBool::ValueAdd(void* slot, CMwMemberPath*, const void* value)
{
    *static_cast<u32*>(slot) |= *static_cast<const u32*>(value);
    return 0;
}

// The AND keeps shared bits: subtracting 2 from 3 leaves 2, still true.
u32 CMwParamBool::ValueSub(void* slot, CMwMemberPath*, const void* value)
{
    *static_cast<u32*>(slot) &= *static_cast<const u32*>(value);
    return 0;
}

void CMwParamBool::ValueToText(CFastString& text, const void* value, const CMwMemberInfo*, u32*)
{
    // Any nonzero word, such as 2, gives "True".
    text.Set(*static_cast<const u32*>(value) != 0 ? "True" : "False");
}
