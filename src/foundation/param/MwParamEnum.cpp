#include "foundation/param/MwParamEnum.h"

#include "foundation/base/FastString.h"

MW_REGISTER_CLASS(CMwParamEnum, CMwParam)

// The name of entry v of the descriptor's value names; an index the
// descriptor does not name (or no enum descriptor) gives the out-of-range text.
void CMwParamEnum::ValueToText(CFastString& text, const void* value, const CMwMemberInfo* member, u32*)
{
    const u32 index = *static_cast<const u32*>(value);
    const CMwMemberInfoEnum* info = member ? member->AsEnum() : nullptr;
    if (info && info->m_ValueNames && index < info->m_ValueCount && info->m_ValueNames[index])
        text.Set(info->m_ValueNames[index]);
    else
        text.Set("Index hors limite!!");
}
