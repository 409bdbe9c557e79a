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

#include "foundation/param/MwParam.h"

class CMwParamStruct : public CMwParam
{
    MW_DECLARE_CLASS(CMwParamStruct, 0x01008000)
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
    static u32 StructComponentOp(EComponentOp op, f32* floats, u32 count, CMwMemberPath* path,
                                 const void* value, bool* whole);
    // Set on a run of count floats: the whole value (count floats at value)
    // or the one component the path names (the f32 at value). The floats
    // change only when the answer is 0.
    static u32 StructSet(f32* floats, u32 count, CMwMemberPath* path, const void* value);

    // One index element per component from number start on (the length is not
    // enumerated); nod is not used.
    static void ForEachComponent(u32 count, CMwMemberPath* in, CMwMemberPath* out, void* object,
                                 MwSubMemberCallback callback, u32 user, u32 start);
};

// What a struct type's value is, for the operations on the whole of it.
enum class EMwStructKind
{
    Colour,    // component-wise Add and Sub
    Vector,    // component-wise Add and Sub; index -1 reads the length
    Transform, // Add composes (this = operand o this), Sub composes with the inverse
};

// The five struct types over one template: a value of Count floats stored as
// a ValueType record. Whole-value Set copies the record; Add and Sub follow
// Kind.
template <class Derived, class ValueType, u32 Count, EMwStructKind Kind>
class TMwParamStructOf : public TMwParamValue<Derived, CMwParamStruct>
{
    static_assert(sizeof(ValueType) == Count * sizeof(f32), "a struct value is a run of floats");

public:
    static constexpr u32 ComponentCount = Count;

    // One index element per component from number start on.
    void ForEachSubMember(CMwNod*, CMwMemberPath* in, CMwMemberPath* out, void* object,
                          MwSubMemberCallback callback, u32 user, u32 start) override
    {
        CMwParamStruct::ForEachComponent(Count, in, out, object, callback, user, start);
    }

    // Operations on one stored value (see MwParamValueOps.h): the whole value
    // with no element left, else the component named by the index element at
    // the cursor (see CMwParamStruct).
    static u32 ValueGet(void* slot, CMwMemberPath* path, CMwValueHolder* out)
    {
        return CMwParamStruct::StructGet(static_cast<f32*>(slot), Count, Kind == EMwStructKind::Vector, path,
                                         out);
    }
    static u32 ValueSet(void* slot, CMwMemberPath* path, const void* value)
    {
        return Apply(EComponentOp::Set, slot, path, value);
    }
    static u32 ValueAdd(void* slot, CMwMemberPath* path, const void* value)
    {
        return Apply(EComponentOp::Add, slot, path, value);
    }
    static u32 ValueSub(void* slot, CMwMemberPath* path, const void* value)
    {
        return Apply(EComponentOp::Sub, slot, path, value);
    }

private:
    using EComponentOp = CMwParamStruct::EComponentOp;

    static u32 Apply(EComponentOp op, void* slot, CMwMemberPath* path, const void* value)
    {
        bool whole = false;
        const u32 result =
            CMwParamStruct::StructComponentOp(op, static_cast<f32*>(slot), Count, path, value, &whole);
        if (!whole)
            return result;
        ValueType& target = *static_cast<ValueType*>(slot);
        const ValueType& operand = *static_cast<const ValueType*>(value);
        if (op == EComponentOp::Set)
            target = operand;
        else if constexpr (Kind == EMwStructKind::Transform)
        {
            if (op == EComponentOp::Add)
                target.PreMultiply(operand);
            else
                target.PreMultiplyInverse(operand);
        }
        else
        {
            f32* floats = static_cast<f32*>(slot);
            const f32* other = static_cast<const f32*>(value);
            for (u32 i = 0; i < Count; ++i)
                floats[i] = op == EComponentOp::Add ? floats[i] + other[i] : floats[i] - other[i];
        }
        return result;
    }
};

// Descriptor of one float component of a struct type (code 36, no field,
// empty field name, tool flags 0x380).
constexpr CMwMemberInfo MwStructComponent(u32 memberId, const char* name, const char* label, u32 flags)
{
    return MwMemberValue(EMwType_Real, memberId, name, MW_NO_FIELD, label, flags, 0x380);
}
