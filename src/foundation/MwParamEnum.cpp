/*
 * Stores an enum parameter as a u32 index into the member descriptor's value names. Get hands out
 * the field's own address, Set copies a u32, Add and Sub use unsigned wrapping arithmetic, and
 * ToText turns the index into its name. Each virtual Get, Set, Add, Sub and ToText only forwards
 * to the matching static Value* operation, so both routes give the same result. None of them reads
 * the member path, and the four value operations return 0.
 */
#include "foundation/MwParamEnum.h"

#include "foundation/FastString.h"

MW_REGISTER_CLASS(CMwParamEnum, 0x0100D000, CMwParam)

u32 CMwParamEnum::ValueGet(void* slot, CMwMemberPath*, CMwValueHolder* out)
{
    // No copy is made. out receives the field's own address, so later writes to the field show
    // through it. A null out is allowed and only skips that step.
    if (out)
        out->m_Value = slot;
    return 0;
}

u32 CMwParamEnum::ValueSet(void* slot, CMwMemberPath*, const void* value)
{
    *static_cast<u32*>(slot) = *static_cast<u32 const*>(value);
    return 0;
}

u32 CMwParamEnum::ValueAdd(void* slot, CMwMemberPath*, const void* value)
{
    *static_cast<u32*>(slot) += *static_cast<const u32*>(value);
    return 0;
}

u32 CMwParamEnum::ValueSub(void* slot, CMwMemberPath*, const void* value)
{
    *static_cast<u32*>(slot) -= *static_cast<const u32*>(value);
    return 0;
}

// The name of entry v of the descriptor's value names; an index the
// descriptor does not name (or no enum descriptor) gives the out-of-range text.
void CMwParamEnum::ValueToText(CFastString& text, const void* value, const CMwMemberInfo* member, u32*)
{
    const u32 index = *static_cast<const u32*>(value);
    const CMwMemberInfoEnum* info = member ? member->AsEnum() : nullptr;
    // All four checks must pass. With m_ValueCount 3, index 3 gives the out-of-range text, and so
    // does index 2 when its name pointer is null.
    if (info && info->m_ValueNames && index < info->m_ValueCount && info->m_ValueNames[index])
        text.Set(info->m_ValueNames[index]);
    else
        text.Set("Index hors limite!!");
}

u32 CMwParamEnum::Get(void* field, CMwMemberPath* path, CMwValueHolder* out)
{
    return ValueGet(field, path, out);
}

u32 CMwParamEnum::Set(void* field, CMwMemberPath* path, const void* value)
{
    return ValueSet(field, path, value);
}

u32 CMwParamEnum::Add(void* field, CMwMemberPath* path, const void* value)
{
    return ValueAdd(field, path, value);
}

u32 CMwParamEnum::Sub(void* field, CMwMemberPath* path, const void* value)
{
    return ValueSub(field, path, value);
}

u32 CMwParamEnum::GetSubNod(CMwNod*, CMwMemberPath*, CMwNod** out)
{
    *out = nullptr;
    return 0;
}

void CMwParamEnum::ToText(CFastString& text, const void* value, const CMwMemberInfo* member, u32* format)
{
    ValueToText(text, value, member, format);
}
