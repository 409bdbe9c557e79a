// Element operations of the value parameter types, for code that holds values
// of those types somewhere other than a member field (the container types keep
// them in arrays) and must treat each one exactly as the type's own parameter
// type treats a member.
//
// A "slot" is the address of one stored value (a field or a container
// element). The path's cursor stands on the element after the value (a struct
// component, the rest of a path into a referenced node) or below 0 when the
// value is the last thing the path names. The results are those of the member
// dispatch: 0 done, 1 an element of the wrong kind where one is taken, 2 a
// null node on the way or an index out of range (nothing is changed then).
//
//   TMwValueOps<Code>          compile-time view, Code one of the 18 value codes
//     ::Param                  the parameter class (CMwParamNatural...)
//     ::Value                  the value as stored (u32, s32, f32, CMwNod*, void*,
//                              CFastString, SMwColor, GmVec2, GmVec3, GmIso4, GmIso3;
//                              void for actions and procedures)
//     ::Get(slot, path, out)   out->m_Value = the value (its address; the node
//                              pointer itself for node references; a component's
//                              address or the length in out's scratch for structs)
//     ::Set(slot, path, value) value: address of a Value (a node reference: the
//                              node pointer itself)
//     ::Add(slot, path, value) OR / + / append / component-wise / PreMultiply
//     ::Sub(slot, path, value) AND / - / nothing / component-wise / PreMultiplyInverse
//     ::SubNod(slot)           the node a node reference holds; null for every other type
//     ::HasToText, ::HasFromText, ::ToText(text, value, member, format),
//     ::FromText(out, text, member, format)   the text forms; FromText answers 1
//                              when the text was read as a number (or is a string),
//                              0 otherwise (the value is stored either way)
//
//   MwValueOpsFromCode(code)   the same operations as a table of function
//                              pointers (SMwValueOps), for code that knows the type
//                              code only at run time; null for a container code or
//                              a code >= 54.
//
// Per type:
//   bool     u32: Set copies, Add ORs, Sub ANDs; text "True"/"False" (any non-zero is true)
//   enum     u32: Set copies, Add/Sub u32 + / -; text: the descriptor's value name,
//            "Index hors limite!!" when out of its range
//   integer  s32, wrapping + / -; text SetInteger(grouping, width); from text: C decimal
//   natural  u32, wrapping + / -; text SetNatural(grouping, width, zero pad, hex);
//            from text: ToIntegerOrHex(hex)
//   real     f32 + / -; text "%.3g"; from text: ToReal
//   string   CFastString: Set SetString, Add Append, Sub nothing; text: the string itself
//   pointer  void*: Set copies; Add/Sub nothing
//   node     CMwNod*: with elements left the rest of the path goes to the referenced
//            node's ParamGet/Set/Add/Sub (2 when it is null); with none left Get gives
//            the pointer, Set stores it (no reference counted), Add/Sub nothing
//   colour, 2-vector, 3-vector, iso4, iso3: whole value, or one component chosen by an
//            index element (1 when the element is not an index, 2 when the index is out
//            of range); index -1 is the length of a vector, for Get only
//   action, procedure: nothing on a slot (their work is done by the dispatch)
#pragma once

#include "foundation/param/MwParam.h"
#include "foundation/param/MwParamAction.h"
#include "foundation/param/MwParamBool.h"
#include "foundation/param/MwParamClass.h"
#include "foundation/param/MwParamColor.h"
#include "foundation/param/MwParamEnum.h"
#include "foundation/param/MwParamInteger.h"
#include "foundation/param/MwParamIntegerRange.h"
#include "foundation/param/MwParamIso3.h"
#include "foundation/param/MwParamIso4.h"
#include "foundation/param/MwParamNatural.h"
#include "foundation/param/MwParamNaturalRange.h"
#include "foundation/param/MwParamPointer.h"
#include "foundation/param/MwParamProc.h"
#include "foundation/param/MwParamReal.h"
#include "foundation/param/MwParamRealRange.h"
#include "foundation/param/MwParamString.h"
#include "foundation/param/MwParamVec2.h"
#include "foundation/param/MwParamVec3.h"

// Run-time table of the element operations of one value type code.
struct SMwValueOps
{
    u32 m_TypeCode;
    bool m_HasToText;
    bool m_HasFromText;
    u32 (*m_Get)(void* slot, CMwMemberPath* path, CMwValueHolder* out);
    u32 (*m_Set)(void* slot, CMwMemberPath* path, const void* value);
    u32 (*m_Add)(void* slot, CMwMemberPath* path, const void* value);
    u32 (*m_Sub)(void* slot, CMwMemberPath* path, const void* value);
    CMwNod* (*m_SubNod)(const void* slot);
    void (*m_ToText)(CFastString& text, const void* value, const CMwMemberInfo* member, u32* format);
    u32 (*m_FromText)(CMwValueHolder* out, const CFastString& text, const CMwMemberInfo* member, u32* format);
};

// The parameter class and stored value of a value type code.
template <u32 Code>
struct TMwValueType;

#define MW_VALUE_TYPE(Code, ParamClass, ValueType) \
    template <>                                    \
    struct TMwValueType<Code>                      \
    {                                              \
        using Param = ParamClass;                  \
        using Value = ValueType;                   \
    };
MW_VALUE_TYPE(EMwType_Action, CMwParamAction, void)
MW_VALUE_TYPE(EMwType_Bool, CMwParamBool, u32)
MW_VALUE_TYPE(EMwType_Class, CMwParamClass, CMwNod*)
MW_VALUE_TYPE(EMwType_Color, CMwParamColor, SMwColor)
MW_VALUE_TYPE(EMwType_Enum, CMwParamEnum, u32)
MW_VALUE_TYPE(EMwType_Integer, CMwParamInteger, s32)
MW_VALUE_TYPE(EMwType_IntegerRange, CMwParamIntegerRange, s32)
MW_VALUE_TYPE(EMwType_Iso4, CMwParamIso4, GmIso4)
MW_VALUE_TYPE(EMwType_Iso3, CMwParamIso3, GmIso3)
MW_VALUE_TYPE(EMwType_Natural, CMwParamNatural, u32)
MW_VALUE_TYPE(EMwType_NaturalRange, CMwParamNaturalRange, u32)
MW_VALUE_TYPE(EMwType_Pointer, CMwParamPointer, void*)
MW_VALUE_TYPE(EMwType_Real, CMwParamReal, f32)
MW_VALUE_TYPE(EMwType_RealRange, CMwParamRealRange, f32)
MW_VALUE_TYPE(EMwType_String, CMwParamString, CFastString)
MW_VALUE_TYPE(EMwType_Vec2, CMwParamVec2, GmVec2)
MW_VALUE_TYPE(EMwType_Vec3, CMwParamVec3, GmVec3)
MW_VALUE_TYPE(EMwType_Proc, CMwParamProc, void)
#undef MW_VALUE_TYPE

// Compile-time element operations of a value type code (see the top of the file).
template <u32 Code>
struct TMwValueOps
{
    using Param = typename TMwValueType<Code>::Param;
    using Value = typename TMwValueType<Code>::Value;
    static constexpr u32 s_TypeCode = Code;
    static constexpr bool HasToText = Param::s_HasToText;
    static constexpr bool HasFromText = Param::s_HasFromText;

    static u32 Get(void* slot, CMwMemberPath* path, CMwValueHolder* out)
    {
        return Param::ValueGet(slot, path, out);
    }
    static u32 Set(void* slot, CMwMemberPath* path, const void* value)
    {
        return Param::ValueSet(slot, path, value);
    }
    static u32 Add(void* slot, CMwMemberPath* path, const void* value)
    {
        return Param::ValueAdd(slot, path, value);
    }
    static u32 Sub(void* slot, CMwMemberPath* path, const void* value)
    {
        return Param::ValueSub(slot, path, value);
    }
    static CMwNod* SubNod(const void* slot) { return Param::ValueSubNod(slot); }
    static void ToText(CFastString& text, const void* value, const CMwMemberInfo* member, u32* format)
    {
        Param::ValueToText(text, value, member, format);
    }
    static u32 FromText(CMwValueHolder* out, const CFastString& text, const CMwMemberInfo* member,
                        u32* format)
    {
        return Param::ValueFromText(out, text, member, format);
    }

    static constexpr SMwValueOps s_Table = {Code, HasToText, HasFromText, &Get,    &Set,
                                            &Add, &Sub,      &SubNod,     &ToText, &FromText};
};

// The operations of a value type code at run time; null for a container code
// or a code >= 54.
const SMwValueOps* MwValueOpsFromCode(u32 code);

// ---------------------------------------------------------------------------
// Paths of the sub-member walks (ForEachSubMember of the node references,
// structs, procedures and containers).

// out becomes in's elements followed by one more element (value, kind); its
// capacity is raised to in's count + 1 when smaller; cursor on its first element.
void MwPathSetExtended(CMwMemberPath* out, const CMwMemberPath* in, uptr value, u32 kind);
// Replaces the value of out's last element (kept kind).
void MwPathSetLastValue(CMwMemberPath* out, uptr value);
