// CMwCmdExp: registration and the neutral value operations of a bare
// expression (no value).
#include "script/MwCmdExp.h"

MW_REGISTER_ABSTRACT(CMwCmdExp, CMwCmdScript)

u32 CMwCmdExp::IsEqual(const CMwCmdExp*) const
{
    return 0;
}

void* CMwCmdExp::GetValuePtr()
{
    return nullptr;
}

void CMwCmdExp::WriteBack() {}

void CMwCmdExp::SetValue(const void*) {}

void* CMwCmdExp::GetValueRef()
{
    return GetValuePtr();
}

u32 CMwCmdExp::IsReadOnly() const
{
    return 1;
}

void CMwCmdExp::GetParamValue(CMwValueHolder*) {}

void CMwCmdExp::ToString(CFastString&) {}
