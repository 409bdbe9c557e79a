#include "foundation/MwParamPointer.h"

#include "foundation/FastString.h"

MW_REGISTER_CLASS(CMwParamPointer, 0x01012000, CMwParam)

u32 CMwParamPointer::ValueGet(void* slot, CMwMemberPath*, CMwValueHolder* out)
{
    if (out)
        out->m_Value = slot;
    return 0;
}

u32 CMwParamPointer::ValueSet(void* slot, CMwMemberPath*, const void* value)
{
    *static_cast<void**>(slot) = *static_cast<void* const*>(value);
    return 0;
}

u32 CMwParamPointer::ValueAdd(void*, CMwMemberPath*, const void*)
{
    return 0;
}

u32 CMwParamPointer::ValueSub(void*, CMwMemberPath*, const void*)
{
    return 0;
}

u32 CMwParamPointer::Get(void* field, CMwMemberPath* path, CMwValueHolder* out)
{
    return ValueGet(field, path, out);
}

u32 CMwParamPointer::Set(void* field, CMwMemberPath* path, const void* value)
{
    return ValueSet(field, path, value);
}

u32 CMwParamPointer::Add(void* field, CMwMemberPath* path, const void* value)
{
    return ValueAdd(field, path, value);
}

u32 CMwParamPointer::Sub(void* field, CMwMemberPath* path, const void* value)
{
    return ValueSub(field, path, value);
}

u32 CMwParamPointer::GetSubNod(CMwNod*, CMwMemberPath*, CMwNod** out)
{
    *out = nullptr;
    return 0;
}
