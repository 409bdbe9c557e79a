// Member descriptors: the reflection record of one member of an engine class,
// the type codes, the access flags and the value holder of reflected reads.
//
// Declaring a member table next to a class:
//
//   // MwExample.h, in the class body (after MW_DECLARE_CLASS):
//   //     MW_DECLARE_MEMBERS();
//   // gives a nested struct SMwMembers, which may name private fields.
//
//   // MwExample.cpp, after MW_REGISTER_CLASS(CMwExample, CMwNod):
//   struct CMwExample::SMwMembers
//   {
//       static inline CMwMemberInfoClass Owner = MwMemberClass(
//           ClassId, "Owner", MW_FIELD(CMwExample, m_Owner), "Owner",
//           MwAccess_Read | MwAccess_VirtualSet, MwToolFlags_Default, &CMwNod::s_MwClassInfo);
//       static inline CMwMemberInfoAction Called = MwMemberAction(
//           ClassId + 1, "CalledAction", MW_ACTION(CMwExample, CalledAction), "Called Action",
//           MwAccess_Write, MwToolFlags_Default);
//       static inline CMwMemberInfo* Table[] = {&Owner, &Called};
//   };
//   MW_REGISTER_MEMBERS(CMwExample, CMwExample::SMwMembers::Table)
//
// Entry i of a table must carry member id = class id + i, written
// `ClassId + i` (the id itself stands once, in MW_DECLARE_CLASS). MW_FIELD reaches a
// field through a generated accessor (never offsetof on a polymorphic class);
// the byte offset is kept in the record for information, -1 for no field.
// Classes whose reflected fields are public may define their descriptors at
// namespace scope instead of in SMwMembers.
#pragma once

#include "foundation/base/MwTypes.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

class CMwNod;
class CMwParam;
class CMwClassInfo;
class CMwMemberPath;

// ---------------------------------------------------------------------------
// Type codes (54). The value types, then for each container base b the codes
// b + 1 (exact array), b + 2 (fast buffer), b + 3 (bucket buffer).
enum EMwTypeCode : u32
{
    EMwType_Action = 0,
    EMwType_Bool = 1,
    EMwType_Class = 5,
    EMwType_Color = 9,
    EMwType_Enum = 13,
    EMwType_Integer = 14,
    EMwType_IntegerRange = 18,
    EMwType_Iso4 = 19,
    EMwType_Iso3 = 23,
    EMwType_Natural = 27,
    EMwType_NaturalRange = 31,
    EMwType_Pointer = 32,
    EMwType_Real = 36,
    EMwType_RealRange = 40,
    EMwType_String = 41,
    EMwType_Vec2 = 45,
    EMwType_Vec3 = 49,
    EMwType_Proc = 53,
    EMwType_Count = 54,
};

// Container forms: offset of a container code from its element's base code.
enum EMwContainerForm : u32
{
    EMwForm_None = 0,
    EMwForm_ExactArray = 1,
    EMwForm_FastBuffer = 2,
    EMwForm_BucketBuffer = 3,
};

// The container code of a base code and a form (EMwType_Class + FastBuffer = 7).
constexpr u32 MwContainerCode(u32 baseCode, EMwContainerForm form)
{
    return baseCode + static_cast<u32>(form);
}

// The twelve base codes that have container codes.
inline constexpr u32 g_MwContainerBaseCodes[12] = {1, 5, 9, 14, 19, 23, 27, 32, 36, 41, 45, 49};

// The form of a type code: EMwForm_None for the value types and for codes >= 54.
constexpr EMwContainerForm MwContainerForm(u32 code)
{
    for (u32 base : g_MwContainerBaseCodes)
        if (code > base && code <= base + 3)
            return static_cast<EMwContainerForm>(code - base);
    return EMwForm_None;
}

// The element (base) code of a container code; the code itself otherwise.
constexpr u32 MwContainerBaseCode(u32 code)
{
    return code - static_cast<u32>(MwContainerForm(code));
}

// ---------------------------------------------------------------------------
// Access flags (a descriptor's flags; the same bits form a container's element flags).
enum : u32
{
    MwAccess_Read = 0x01,       // may be read
    MwAccess_Write = 0x02,      // may be assigned (an action or procedure: called)
    MwAccess_Add = 0x04,        // elements may be added
    MwAccess_Sub = 0x08,        // elements may be removed
    MwAccess_VirtualGet = 0x10, // reads go to CMwNod::VirtualGet
    MwAccess_VirtualSet = 0x20, // assignments (calls) go to CMwNod::VirtualSet
    MwAccess_VirtualAdd = 0x40, // adds go to CMwNod::VirtualAdd
    MwAccess_VirtualSub = 0x80, // removals go to CMwNod::VirtualSub
    MwAccess_Rights = 0x0F,
    MwAccess_Routing = 0xF0,
};

// Usual tool-flags word of the member tables (carried, never read here).
inline constexpr u32 MwToolFlags_Default = 0x3F80;

// Direction bytes of procedure arguments.
enum : u8
{
    MwArg_In = 0x01,
    MwArg_Out = 0x02,
    MwArg_InOut = 0x03,
};

// ---------------------------------------------------------------------------
// Handlers and field accessors.
using MwFieldAccessor = void* (*)(CMwNod* nod);
using MwActionHandler = void (*)(CMwNod* nod);
using MwProcHandler = void (*)(CMwNod* nod, CMwMemberPath* path);

template <class>
struct TMwMemberPointerClass;
template <class T, class C>
struct TMwMemberPointerClass<T C::*>
{
    using Type = C;
    using Member = T;
};

// Address of the field Field (a pointer to data member of C or of a base of C)
// inside nod, a node of class C.
template <class C, auto Field>
void* MwFieldAccess(CMwNod* nod)
{
    using T = typename TMwMemberPointerClass<decltype(Field)>::Member;
    T C::*field = Field;
    return static_cast<void*>(&(static_cast<C*>(nod)->*field));
}

// Byte offset of a field in an object of class C, from the pointer to data
// member itself: on the Itanium C++ ABI (g++ and clang on Linux) such a
// pointer holds the offset. Only kept in the descriptor; fields are reached
// through MwFieldAccess.
template <class C, auto Field>
s32 MwFieldOffset()
{
    using T = typename TMwMemberPointerClass<decltype(Field)>::Member;
    T C::*field = Field;
    static_assert(sizeof(field) == sizeof(std::ptrdiff_t),
                  "data member pointer is expected to hold an offset");
    std::ptrdiff_t offset = 0;
    std::memcpy(&offset, &field, sizeof(offset));
    return static_cast<s32>(offset);
}

// Calls a method without argument on the node (result, if any, dropped).
template <auto Method>
void MwActionCall(CMwNod* nod)
{
    using C = typename TMwMemberPointerClass<decltype(Method)>::Type;
    (static_cast<C*>(nod)->*Method)();
}

// Calls a method taking the member path on the node (result, if any, dropped).
template <auto Method>
void MwProcCall(CMwNod* nod, CMwMemberPath* path)
{
    using C = typename TMwMemberPointerClass<decltype(Method)>::Type;
    (static_cast<C*>(nod)->*Method)(path);
}

// Where a member's value lives: offset (-1: none), accessor, field name.
struct SMwFieldRef
{
    s32 m_Offset;
    MwFieldAccessor m_Accessor;
    const char* m_FieldName;
};

struct SMwActionRef
{
    MwActionHandler m_Handler;
    const char* m_HandlerName;
};

struct SMwProcRef
{
    MwProcHandler m_Handler;
    const char* m_HandlerName;
};

// A field reached through MW_FIELD: where it lives, and its C++ type T, so that
// the member builders refuse at compile time a field whose size is not that of
// the value its type code reads and writes (a one-byte bool behind a 32-bit
// boolean member would have its neighbours read and overwritten).
template <class T>
struct TMwFieldRef
{
    SMwFieldRef m_Ref;
};

template <class C, auto Field>
TMwFieldRef<typename TMwMemberPointerClass<decltype(Field)>::Member> MwFieldRef(const char* fieldName)
{
    return {SMwFieldRef{MwFieldOffset<C, Field>(), &MwFieldAccess<C, Field>, fieldName}};
}

// A member whose value is the leading Part of a larger field, said so where the
// member is declared: the red, green and blue (f32[3]) of a four-float colour.
template <class Part, class C, auto Field>
TMwFieldRef<Part> MwFieldHeadRef(const char* fieldName)
{
    using T = typename TMwMemberPointerClass<decltype(Field)>::Member;
    static_assert(sizeof(Part) <= sizeof(T) && alignof(T) % alignof(Part) == 0,
                  "the part is the leading bytes of the field");
    return {SMwFieldRef{MwFieldOffset<C, Field>(), &MwFieldAccess<C, Field>, fieldName}};
}

#define MW_FIELD(Class, Field)            (::MwFieldRef<Class, &Class::Field>(#Field))
#define MW_FIELD_HEAD(Class, Field, Part) (::MwFieldHeadRef<Part, Class, &Class::Field>(#Field))
#define MW_NO_FIELD                       (::SMwFieldRef{-1, nullptr, ""})
#define MW_ACTION(Class, Method)          (::SMwActionRef{&::MwActionCall<&Class::Method>, #Method})
#define MW_PROC(Class, Method)            (::SMwProcRef{&::MwProcCall<&Class::Method>, #Method})
// An action or procedure handled by the node's VirtualSet (flag 0x20).
#define MW_VIRTUAL_HANDLER_ACTION (::SMwActionRef{nullptr, ""})
#define MW_VIRTUAL_HANDLER_PROC   (::SMwProcRef{nullptr, ""})

// Inside a class declaration: a nested struct whose static descriptors may name
// the class's private fields and methods. Define it in the class's .cpp.
// Leaves the access at public.
#define MW_DECLARE_MEMBERS() \
public:                      \
    struct SMwMembers

struct CMwMemberInfoAction;
struct CMwMemberInfoClass;
struct CMwMemberInfoEnum;
struct CMwMemberInfoIntegerRange;
struct CMwMemberInfoNaturalRange;
struct CMwMemberInfoRealRange;
struct CMwMemberInfoVec2;
struct CMwMemberInfoVec3;
struct CMwMemberInfoContainer;
struct CMwMemberInfoProc;

// ---------------------------------------------------------------------------
// The descriptor record common to every type code.
struct CMwMemberInfo
{
    u32 m_TypeCode;                  // 0..53
    u32 m_MemberId;                  // class id + member index
    CMwParam* m_Param;               // bound at start-up to the singleton of m_TypeCode
    s32 m_Offset;                    // byte offset of the field; -1 when there is none
    MwFieldAccessor m_FieldAccessor; // reaches the field; null when there is none
    const char* m_Name;              // name in paths, scripts and data
    const char* m_FieldName;         // field or handler name; "" when neither
    const char* m_Label;             // words for display
    u32 m_Flags;                     // access flags
    u32 m_ToolFlags;                 // carried, never read by reflection

    // The member's field inside nod; null when the member has no field.
    void* GetField(CMwNod* nod) const { return m_FieldAccessor ? m_FieldAccessor(nod) : nullptr; }
    bool HasField() const { return m_FieldAccessor != nullptr; }

    // Typed views of the type data; null when the type code does not match.
    const CMwMemberInfoAction* AsAction() const;
    const CMwMemberInfoClass* AsClass() const;
    const CMwMemberInfoEnum* AsEnum() const;
    const CMwMemberInfoIntegerRange* AsIntegerRange() const;
    const CMwMemberInfoNaturalRange* AsNaturalRange() const;
    const CMwMemberInfoRealRange* AsRealRange() const;
    const CMwMemberInfoVec2* AsVec2() const;
    const CMwMemberInfoVec3* AsVec3() const;
    const CMwMemberInfoContainer* AsContainer() const;
    const CMwMemberInfoProc* AsProc() const;

private:
    // This record as the descriptor type Info when the type code matches.
    template <class Info>
    const Info* AsWhen(bool matches) const
    {
        return matches ? static_cast<const Info*>(this) : nullptr;
    }

public:
    // The descriptor of a member id: the class record of (id & ~0xFFF), entry
    // (id & 0xFFF) of its member table. Null for an unregistered class (the
    // registry logs it) or an index at or beyond the class's member count.
    static CMwMemberInfo* FromMemberId(u32 memberId);
};

// Type 0: handler run with the node as its object; null when VirtualSet handles it.
struct CMwMemberInfoAction : CMwMemberInfo
{
    MwActionHandler m_Handler;
};

// Type 5: declared class of the referenced node.
struct CMwMemberInfoClass : CMwMemberInfo
{
    const CMwClassInfo* m_ClassInfo;
};

// Type 13: value i is named m_ValueNames[i].
struct CMwMemberInfoEnum : CMwMemberInfo
{
    const char* m_TypeName; // usually "", else a scope prefix such as "EGxBlendFactor::"
    u32 m_ValueCount;
    const char* const* m_ValueNames;
};

// Type 18.
struct CMwMemberInfoIntegerRange : CMwMemberInfo
{
    s32 m_Min;
    s32 m_Max;
};

// Type 31.
struct CMwMemberInfoNaturalRange : CMwMemberInfo
{
    u32 m_Min;
    u32 m_Max;
};

// Type 40.
struct CMwMemberInfoRealRange : CMwMemberInfo
{
    f32 m_Min;
    f32 m_Max;
};

// Type 45: names of the two components.
struct CMwMemberInfoVec2 : CMwMemberInfo
{
    const char* m_ComponentNames[2];
};

// Type 49: names of the three components.
struct CMwMemberInfoVec3 : CMwMemberInfo
{
    const char* m_ComponentNames[3];
};

// Container codes (base + 1..3): description of one element.
struct CMwMemberInfoContainer : CMwMemberInfo
{
    u32 m_ElemFlags;                     // access bits of one element
    const char* m_ElemName;              // "Nod", "String"...
    u32 m_ElemTypeCode;                  // the base code
    const CMwClassInfo* m_ElemClassInfo; // declared class of node elements; null for values
};

// Type 53. An argument type is a type code (< 54: a value), a class id (index
// bits 0: a node of that class) or a member id (index bits != 0: an enum named
// by that member). Direction bytes: MwArg_In, MwArg_Out, MwArg_InOut.
struct CMwMemberInfoProc : CMwMemberInfo
{
    MwProcHandler m_Handler; // null when VirtualSet handles it
    u32 m_ArgCount;
    const u32* m_ArgTypes;
    const char* const* m_ArgNames;
    const u8* m_ArgDirections;
};

// ---------------------------------------------------------------------------
// Field sizes of the type codes.

// Bytes of the value that a member of value type code reads and writes in its
// field; 0 for the codes that keep no value in a field (actions, procedures,
// containers, codes >= 54). MwParamValueOps.cpp checks it against the value types.
constexpr u32 MwFieldValueSize(u32 code)
{
    switch (code)
    {
    case EMwType_Bool:
    case EMwType_Enum:
    case EMwType_Integer:
    case EMwType_IntegerRange:
    case EMwType_Natural:
    case EMwType_NaturalRange:
    case EMwType_Real:
    case EMwType_RealRange:
        return 4;
    case EMwType_Class:
    case EMwType_Pointer:
        return sizeof(void*);
    case EMwType_Color:
    case EMwType_Vec3:
        return 12;
    case EMwType_Vec2:
        return 8;
    case EMwType_Iso4:
        return 48;
    case EMwType_Iso3:
        return 24;
    case EMwType_String:
        return 3 * sizeof(void*); // the string: its table pointer, a count and its characters
    default:
        return 0;
    }
}

template <typename T>
class CExactArray;
template <typename T>
class CFastBuffer;
template <class T>
class CFastBucketBuffer;

// The form of a container field and the size of its elements ({None, 0} for a
// field that is none of the three containers).
struct SMwContainerShape
{
    EMwContainerForm m_Form;
    u32 m_ElementSize;
};
template <class E>
constexpr SMwContainerShape MwContainerShapeOf(const CExactArray<E>*)
{
    return {EMwForm_ExactArray, sizeof(E)};
}
template <class E>
constexpr SMwContainerShape MwContainerShapeOf(const CFastBuffer<E>*)
{
    return {EMwForm_FastBuffer, sizeof(E)};
}
template <class E>
constexpr SMwContainerShape MwContainerShapeOf(const CFastBucketBuffer<E>*)
{
    return {EMwForm_BucketBuffer, sizeof(E)};
}
constexpr SMwContainerShape MwContainerShapeOf(const void*)
{
    return {EMwForm_None, 0};
}

// Whether a field of type T holds exactly what a member of the type code reads
// and writes: a value of its size, or a container of its form whose elements
// have the size of the element code's values.
template <class T>
constexpr bool MwFieldFits(u32 code)
{
    const EMwContainerForm form = MwContainerForm(code);
    if (form != EMwForm_None)
    {
        const SMwContainerShape shape = MwContainerShapeOf(static_cast<const T*>(nullptr));
        return shape.m_Form == form && shape.m_ElementSize == MwFieldValueSize(MwContainerBaseCode(code));
    }
    const u32 size = MwFieldValueSize(code);
    return size != 0 && sizeof(T) == size;
}

// Named so that the compiler's message says what is wrong: never defined as
// constexpr, so reaching it while a member table is compiled is an error.
inline void MwFieldSizeDiffersFromItsMemberType() {}

// The type code of a member whose field has type T, given as a constant: a
// code whose value does not fit T does not compile.
template <class T>
struct SMwFieldTypeCode
{
    consteval SMwFieldTypeCode(u32 code) : m_Code(code)
    {
        if (!MwFieldFits<T>(code))
            MwFieldSizeDiffersFromItsMemberType();
    }
    u32 m_Code;
};
template <class T>
using TMwFieldTypeCode = typename std::type_identity<SMwFieldTypeCode<T>>::type;

// The field reference of a member of the constant type code Code: a typed field
// whose type does not fit Code does not compile.
template <u32 Code>
constexpr const SMwFieldRef& MwCheckedField(const SMwFieldRef& field)
{
    return field;
}
template <u32 Code, class T>
constexpr const SMwFieldRef& MwCheckedField(const TMwFieldRef<T>& field)
{
    static_assert(MwFieldFits<T>(Code), "the field's size differs from that of its member's value type");
    return field.m_Ref;
}

// ---------------------------------------------------------------------------
// Builders for the member tables (member id, name, where, label, flags, tool
// flags, then the type data).
constexpr CMwMemberInfo MwMemberBase(u32 typeCode, u32 memberId, const char* name, const SMwFieldRef& field,
                                     const char* label, u32 flags, u32 toolFlags)
{
    return CMwMemberInfo{typeCode, memberId,          nullptr, field.m_Offset, field.m_Accessor,
                         name,     field.m_FieldName, label,   flags,          toolFlags};
}

// A member of a value type without type data (bool, color, integer, iso4, iso3,
// natural, pointer, real, string).
constexpr CMwMemberInfo MwMemberValue(u32 typeCode, u32 memberId, const char* name, const SMwFieldRef& field,
                                      const char* label, u32 flags, u32 toolFlags = MwToolFlags_Default)
{
    return MwMemberBase(typeCode, memberId, name, field, label, flags, toolFlags);
}

// The same on a field named by MW_FIELD: the type code is a constant that fits the field.
template <class T>
constexpr CMwMemberInfo MwMemberValue(TMwFieldTypeCode<T> typeCode, u32 memberId, const char* name,
                                      const TMwFieldRef<T>& field, const char* label, u32 flags,
                                      u32 toolFlags = MwToolFlags_Default)
{
    return MwMemberBase(typeCode.m_Code, memberId, name, field.m_Ref, label, flags, toolFlags);
}

constexpr CMwMemberInfoAction MwMemberAction(u32 memberId, const char* name, const SMwActionRef& handler,
                                             const char* label, u32 flags,
                                             u32 toolFlags = MwToolFlags_Default)
{
    CMwMemberInfoAction info{};
    static_cast<CMwMemberInfo&>(info) =
        MwMemberBase(EMwType_Action, memberId, name, SMwFieldRef{-1, nullptr, handler.m_HandlerName}, label,
                     flags, toolFlags);
    info.m_Handler = handler.m_Handler;
    return info;
}

template <class FieldRef>
constexpr CMwMemberInfoClass MwMemberClass(u32 memberId, const char* name, const FieldRef& field,
                                           const char* label, u32 flags, u32 toolFlags,
                                           const CMwClassInfo* classInfo)
{
    CMwMemberInfoClass info{};
    static_cast<CMwMemberInfo&>(info) = MwMemberBase(
        EMwType_Class, memberId, name, MwCheckedField<EMwType_Class>(field), label, flags, toolFlags);
    info.m_ClassInfo = classInfo;
    return info;
}

template <u32 N, class FieldRef>
constexpr CMwMemberInfoEnum MwMemberEnum(u32 memberId, const char* name, const FieldRef& field,
                                         const char* label, u32 flags, u32 toolFlags, const char* typeName,
                                         const char* const (&names)[N])
{
    CMwMemberInfoEnum info{};
    static_cast<CMwMemberInfo&>(info) = MwMemberBase(
        EMwType_Enum, memberId, name, MwCheckedField<EMwType_Enum>(field), label, flags, toolFlags);
    info.m_TypeName = typeName;
    info.m_ValueCount = N;
    info.m_ValueNames = names;
    return info;
}

// An enum with no value names.
template <class FieldRef>
constexpr CMwMemberInfoEnum MwMemberEnumEmpty(u32 memberId, const char* name, const FieldRef& field,
                                              const char* label, u32 flags, u32 toolFlags)
{
    CMwMemberInfoEnum info{};
    static_cast<CMwMemberInfo&>(info) = MwMemberBase(
        EMwType_Enum, memberId, name, MwCheckedField<EMwType_Enum>(field), label, flags, toolFlags);
    info.m_TypeName = "";
    info.m_ValueCount = 0;
    info.m_ValueNames = nullptr;
    return info;
}

// A range descriptor (integer, natural or real) with its bounds.
template <class Info, class Bound>
constexpr Info MwMemberRangeOf(u32 typeCode, u32 memberId, const char* name, const SMwFieldRef& field,
                               const char* label, u32 flags, u32 toolFlags, Bound min, Bound max)
{
    Info info{};
    static_cast<CMwMemberInfo&>(info) =
        MwMemberBase(typeCode, memberId, name, field, label, flags, toolFlags);
    info.m_Min = min;
    info.m_Max = max;
    return info;
}

template <class FieldRef>
constexpr CMwMemberInfoIntegerRange MwMemberIntegerRange(u32 memberId, const char* name,
                                                         const FieldRef& field, const char* label, u32 flags,
                                                         u32 toolFlags, s32 min, s32 max)
{
    return MwMemberRangeOf<CMwMemberInfoIntegerRange>(EMwType_IntegerRange, memberId, name,
                                                      MwCheckedField<EMwType_IntegerRange>(field), label,
                                                      flags, toolFlags, min, max);
}

template <class FieldRef>
constexpr CMwMemberInfoNaturalRange MwMemberNaturalRange(u32 memberId, const char* name,
                                                         const FieldRef& field, const char* label, u32 flags,
                                                         u32 toolFlags, u32 min, u32 max)
{
    return MwMemberRangeOf<CMwMemberInfoNaturalRange>(EMwType_NaturalRange, memberId, name,
                                                      MwCheckedField<EMwType_NaturalRange>(field), label,
                                                      flags, toolFlags, min, max);
}

template <class FieldRef>
constexpr CMwMemberInfoRealRange MwMemberRealRange(u32 memberId, const char* name, const FieldRef& field,
                                                   const char* label, u32 flags, u32 toolFlags, f32 min,
                                                   f32 max)
{
    return MwMemberRangeOf<CMwMemberInfoRealRange>(EMwType_RealRange, memberId, name,
                                                   MwCheckedField<EMwType_RealRange>(field), label, flags,
                                                   toolFlags, min, max);
}

template <class FieldRef>
constexpr CMwMemberInfoVec2 MwMemberVec2(u32 memberId, const char* name, const FieldRef& field,
                                         const char* label, u32 flags, u32 toolFlags = MwToolFlags_Default)
{
    CMwMemberInfoVec2 info{};
    static_cast<CMwMemberInfo&>(info) = MwMemberBase(
        EMwType_Vec2, memberId, name, MwCheckedField<EMwType_Vec2>(field), label, flags, toolFlags);
    info.m_ComponentNames[0] = "x";
    info.m_ComponentNames[1] = "y";
    return info;
}

template <class FieldRef>
constexpr CMwMemberInfoVec3 MwMemberVec3(u32 memberId, const char* name, const FieldRef& field,
                                         const char* label, u32 flags, u32 toolFlags = MwToolFlags_Default)
{
    CMwMemberInfoVec3 info{};
    static_cast<CMwMemberInfo&>(info) = MwMemberBase(
        EMwType_Vec3, memberId, name, MwCheckedField<EMwType_Vec3>(field), label, flags, toolFlags);
    info.m_ComponentNames[0] = "x";
    info.m_ComponentNames[1] = "y";
    info.m_ComponentNames[2] = "z";
    return info;
}

// typeCode is a container code (base + 1..3); the element type code is its base.
constexpr CMwMemberInfoContainer MwMemberContainer(u32 typeCode, u32 memberId, const char* name,
                                                   const SMwFieldRef& field, const char* label, u32 flags,
                                                   u32 toolFlags, u32 elemFlags, const char* elemName,
                                                   const CMwClassInfo* elemClassInfo = nullptr)
{
    CMwMemberInfoContainer info{};
    static_cast<CMwMemberInfo&>(info) =
        MwMemberBase(typeCode, memberId, name, field, label, flags, toolFlags);
    info.m_ElemFlags = elemFlags;
    info.m_ElemName = elemName;
    info.m_ElemTypeCode = MwContainerBaseCode(typeCode);
    info.m_ElemClassInfo = elemClassInfo;
    return info;
}

// The same on a field named by MW_FIELD: the type code is a constant that fits the field.
template <class T>
constexpr CMwMemberInfoContainer
MwMemberContainer(TMwFieldTypeCode<T> typeCode, u32 memberId, const char* name, const TMwFieldRef<T>& field,
                  const char* label, u32 flags, u32 toolFlags, u32 elemFlags, const char* elemName,
                  const CMwClassInfo* elemClassInfo = nullptr)
{
    CMwMemberInfoContainer info{};
    static_cast<CMwMemberInfo&>(info) =
        MwMemberBase(typeCode.m_Code, memberId, name, field.m_Ref, label, flags, toolFlags);
    info.m_ElemFlags = elemFlags;
    info.m_ElemName = elemName;
    info.m_ElemTypeCode = MwContainerBaseCode(typeCode.m_Code);
    info.m_ElemClassInfo = elemClassInfo;
    return info;
}

template <u32 N>
constexpr CMwMemberInfoProc MwMemberProc(u32 memberId, const char* name, const SMwProcRef& handler,
                                         const char* label, u32 flags, u32 toolFlags,
                                         const u32 (&argTypes)[N], const char* const (&argNames)[N],
                                         const u8 (&argDirections)[N])
{
    CMwMemberInfoProc info{};
    static_cast<CMwMemberInfo&>(info) =
        MwMemberBase(EMwType_Proc, memberId, name, SMwFieldRef{-1, nullptr, handler.m_HandlerName}, label,
                     flags, toolFlags);
    info.m_Handler = handler.m_Handler;
    info.m_ArgCount = N;
    info.m_ArgTypes = argTypes;
    info.m_ArgNames = argNames;
    info.m_ArgDirections = argDirections;
    return info;
}

// A procedure without arguments.
constexpr CMwMemberInfoProc MwMemberProcNoArg(u32 memberId, const char* name, const SMwProcRef& handler,
                                              const char* label, u32 flags,
                                              u32 toolFlags = MwToolFlags_Default)
{
    CMwMemberInfoProc info{};
    static_cast<CMwMemberInfo&>(info) =
        MwMemberBase(EMwType_Proc, memberId, name, SMwFieldRef{-1, nullptr, handler.m_HandlerName}, label,
                     flags, toolFlags);
    info.m_Handler = handler.m_Handler;
    return info;
}

// ---------------------------------------------------------------------------
// The typed views whose type code is one value: As<Kind>() of EMwType_<Kind>.
#define MW_MEMBER_INFO_VIEW(Kind)                                         \
    inline const CMwMemberInfo##Kind* CMwMemberInfo::As##Kind() const     \
    {                                                                     \
        return AsWhen<CMwMemberInfo##Kind>(m_TypeCode == EMwType_##Kind); \
    }
MW_MEMBER_INFO_VIEW(Action)
MW_MEMBER_INFO_VIEW(Class)
MW_MEMBER_INFO_VIEW(Enum)
MW_MEMBER_INFO_VIEW(IntegerRange)
MW_MEMBER_INFO_VIEW(NaturalRange)
MW_MEMBER_INFO_VIEW(RealRange)
MW_MEMBER_INFO_VIEW(Vec2)
MW_MEMBER_INFO_VIEW(Vec3)
MW_MEMBER_INFO_VIEW(Proc)
#undef MW_MEMBER_INFO_VIEW

inline const CMwMemberInfoContainer* CMwMemberInfo::AsContainer() const
{
    return AsWhen<CMwMemberInfoContainer>(MwContainerForm(m_TypeCode) != EMwForm_None);
}

// ---------------------------------------------------------------------------
// Result slot of a reflected read: m_Value points at the value, either a field
// or m_Scratch, where a getter or parser places a value that has no field.
struct CMwValueHolder
{
    const void* m_Value = nullptr;
    alignas(double) uptr m_Scratch[16] = {};

    // The scratch room seen as a T (a float, a GmIso4...), 16 words at most.
    template <class T>
    T* Scratch()
    {
        static_assert(sizeof(T) <= sizeof(m_Scratch), "value does not fit the scratch room");
        return reinterpret_cast<T*>(m_Scratch);
    }
};
