// Base of the parameter types of values made of several floats (colour,
// 2- and 3-vectors, iso4, iso3). Each works on the whole value or on one
// component chosen by an index element in the member path, and describes its
// components with a member table of its own. Not a type code of its own.
#pragma once

#include "foundation/MwParam.h"

class CMwParamStruct : public CMwParam
{
    MW_DECLARE_CLASS(CMwParamStruct)
public:
    CMwParamStruct() = default;

    // A value, not a node: stores null.
    u32 GetSubNod(CMwNod* nod, CMwMemberPath* path, CMwNod** out) override;
};

// Descriptor of one float component of a struct type (code 36, no field,
// empty field name, tool flags 0x380).
constexpr CMwMemberInfo MwStructComponent(u32 memberId, const char* name, const char* label, u32 flags)
{
    return MwMemberValue(EMwType_Real, memberId, name, MW_NO_FIELD, label, flags, 0x380);
}
