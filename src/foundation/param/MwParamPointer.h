// Parameter type of untyped pointers (code 32): a pointer-sized value. Set
// copies it; Add and Sub do nothing; there is no text form.
#pragma once

#include "foundation/param/MwParam.h"

class CMwParamPointer : public TMwParamValue<CMwParamPointer>
{
    MW_DECLARE_CLASS(CMwParamPointer, 0x01012000)
public:
    CMwParamPointer() = default;

    // Operations on one stored value (see MwParamValueOps.h); the member
    // operations of TMwParamValue hand the field to them. Add and Sub keep
    // the defaults (nothing).
    static u32 ValueSet(void* slot, CMwMemberPath* path, const void* value);
};
