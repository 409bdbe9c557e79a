// Parameter types of the 36 container codes: for each element (base) code b
// of the twelve that have containers, b + 1 is an exact array of values of
// type b, b + 2 a fast buffer and b + 3 a bucket buffer. One class template
// serves them all. They are not registered classes: they answer CMwParam's
// record, class id (0x01006000) and kind tests.
#pragma once

#include "foundation/MwParam.h"

template <u32 BaseCode, EMwContainerForm Form>
class CMwParamContainer : public CMwParam
{
    static_assert(MwContainerForm(BaseCode + Form) == Form && MwContainerBaseCode(BaseCode + Form) == BaseCode,
                  "not a container code");

public:
    static constexpr u32 s_BaseCode = BaseCode;
    static constexpr u32 s_TypeCode = BaseCode + Form;

    CMwParamContainer() = default;

    bool IsExactArray() const override { return Form == EMwForm_ExactArray; }
    bool IsFastBuffer() const override { return Form == EMwForm_FastBuffer; }
    bool IsBucketBuffer() const override { return Form == EMwForm_BucketBuffer; }
};
