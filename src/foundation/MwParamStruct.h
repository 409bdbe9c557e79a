// Base of the parameter types of values made of several floats (colour,
// 2- and 3-vectors, iso4, iso3). Each works on the whole value or on one
// component chosen by an index element in the member path, and describes its
// components with a member table of its own. Not a type code of its own.
//
// The component steps shared by the five types live here: an element left on
// the path must be an index element (1 otherwise) naming a component of the
// value (2 otherwise, nothing changed); the index -1 names the length of a
// vector and is only read.
#pragma once

#include "foundation/MwParam.h"

class CMwParamStruct : public CMwParam
{
    MW_DECLARE_CLASS(CMwParamStruct)
public:
    CMwParamStruct() = default;

    // A value, not a node: stores null.
    u32 GetSubNod(CMwNod* nod, CMwMemberPath* path, CMwNod** out) override;

    // What the element at the cursor names.
    static constexpr u32 WholeValue = 0xFFFFFFFEu;      // no element left
    static constexpr u32 LengthComponent = 0xFFFFFFFFu; // index -1 of a vector

    // Takes the component element at the cursor: *component = WholeValue when
    // the path has no element left, else the index (LengthComponent only when
    // lengthAllowed). 1 when the element is not an index, 2 when the index
    // names no component; the element is left in place then.
    static u32 TakeComponent(CMwMemberPath* path, u32 count, bool lengthAllowed, u32* component);

    // Get on a run of count floats: the whole value, a component's address, or
    // for a vector (isVector) the length in out's scratch.
    static u32 StructGet(f32* floats, u32 count, bool isVector, CMwMemberPath* path, CMwValueHolder* out);

    enum class EComponentOp
    {
        Set,
        Add,
        Sub,
    };
    // Set / Add / Sub of the f32 at value on the component the path names.
    // *whole is true when the path names the whole value: nothing is done and
    // the caller applies its whole-value operation.
    static u32 StructComponentOp(EComponentOp op, f32* floats, u32 count, CMwMemberPath* path, const void* value,
                                 bool* whole);

    // One index element per component from number start on (the length is not
    // enumerated); nod is not used.
    static void ForEachComponent(u32 count, CMwMemberPath* in, CMwMemberPath* out, void* object,
                                 MwSubMemberCallback callback, u32 user, u32 start);
};

// Descriptor of one float component of a struct type (code 36, no field,
// empty field name, tool flags 0x380).
constexpr CMwMemberInfo MwStructComponent(u32 memberId, const char* name, const char* label, u32 flags)
{
    return MwMemberValue(EMwType_Real, memberId, name, MW_NO_FIELD, label, flags, 0x380);
}
