// CMwParam: the parameter types. One singleton per type code (54 codes: 18
// value types and 36 container codes) reads, assigns, adds to, removes from,
// converts to and from text and walks into a value of its type; a member
// descriptor (CMwMemberInfo) is bound to the singleton of its type code by
// CMwClassInfo::InitAll.
//
// The operations here are the base behaviour: nothing done, result 0. Each
// parameter class overrides those its type supports.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"

#include <type_traits>

class CFastString;
class CMwMemberPath;

// ForEachSubMember's callback: a zero result stops the walk.
using MwSubMemberCallback = u32 (*)(void* object, CMwMemberPath* path, u32 user);

// Bits of the format word of ToText / FromText.
enum : u32
{
    MwTextFormat_Grouping = 1u << 3,
    MwTextFormat_ZeroPad = 1u << 4,
    MwTextFormat_WidthShift = 5, // bits 5-12: minimum width
    MwTextFormat_WidthMask = 0xFFu << 5,
    MwTextFormat_Hex = 1u << 13,
};

class CMwParam : public CMwNod
{
    MW_DECLARE_CLASS(CMwParam, 0x01006000)
public:
    CMwParam() = default;

    // 1-3: the container form of a container code (exactly one holds for each).
    virtual bool IsExactArray() const;
    virtual bool IsFastBuffer() const;
    virtual bool IsBucketBuffer() const;
    // 4: points out->m_Value at the value. Base: 0, out untouched.
    virtual u32 Get(void* field, CMwMemberPath* path, CMwValueHolder* out);
    // 5: assigns. Base: 0, nothing done.
    virtual u32 Set(void* field, CMwMemberPath* path, const void* value);
    // 6: adds to a number, appends to a text, inserts into a container. Base: 0.
    virtual u32 Add(void* field, CMwMemberPath* path, const void* value);
    // 7: subtracts, removes from a container. Base: 0.
    virtual u32 Sub(void* field, CMwMemberPath* path, const void* value);
    // 8: the node that the member at the cursor refers to. Base: 0, out untouched.
    virtual u32 GetSubNod(CMwNod* nod, CMwMemberPath* path, CMwNod** out);
    // 9, 10. Base: false.
    virtual bool HasToText() const;
    virtual bool HasFromText() const;
    // 11: parses text into out's scratch. Base: nothing, 0.
    virtual u32 FromText(CMwValueHolder* out, const CFastString& text, const CMwMemberInfo* member,
                         u32* format);
    // 12: replaces text by the value's text form. Base: nothing.
    virtual void ToText(CFastString& text, const void* value, const CMwMemberInfo* member, u32* format);
    // 13: stores 3 and 4 and returns a (nothing in the engine calls it).
    virtual u32* ReservedPair(u32* a, u32* b);
    // 14: calls back once per sub-member from number start on. Base: nothing.
    virtual void ForEachSubMember(CMwNod* nod, CMwMemberPath* in, CMwMemberPath* out, void* object,
                                  MwSubMemberCallback callback, u32 user, u32 start);
};

// Base of the value parameter types. Each value type gives the operations on
// one stored value as statics (ValueGet, ValueSet, ValueAdd, ValueSub,
// ValueToText, ValueFromText, s_HasToText, s_HasFromText), which the container
// types also use on their elements (MwParamValueOps.h); here the member
// operations hand the field to them. A value is not a node: GetSubNod stores
// null. Base is CMwParam, or CMwParamStruct for the struct types.
template <class Derived, class Base = CMwParam>
class TMwParamValue : public Base
{
public:
    // Defaults of the operations on one stored value, for the types that do
    // not declare their own: Get points out.value at the value itself; Set,
    // Add and Sub do nothing; no node to walk into; no text form.
    static constexpr bool s_HasToText = false;
    static constexpr bool s_HasFromText = false;
    static u32 ValueGet(void* slot, CMwMemberPath*, CMwValueHolder* out)
    {
        if (out)
            out->m_Value = slot;
        return 0;
    }
    static u32 ValueSet(void*, CMwMemberPath*, const void*) { return 0; }
    static u32 ValueAdd(void*, CMwMemberPath*, const void*) { return 0; }
    static u32 ValueSub(void*, CMwMemberPath*, const void*) { return 0; }
    static CMwNod* ValueSubNod(const void*) { return nullptr; }
    static void ValueToText(CFastString&, const void*, const CMwMemberInfo*, u32*) {}
    static u32 ValueFromText(CMwValueHolder*, const CFastString&, const CMwMemberInfo*, u32*) { return 0; }

    // The member operations on the field.
    u32 Get(void* field, CMwMemberPath* path, CMwValueHolder* out) override
    {
        return Derived::ValueGet(field, path, out);
    }
    u32 Set(void* field, CMwMemberPath* path, const void* value) override
    {
        return Derived::ValueSet(field, path, value);
    }
    u32 Add(void* field, CMwMemberPath* path, const void* value) override
    {
        return Derived::ValueAdd(field, path, value);
    }
    u32 Sub(void* field, CMwMemberPath* path, const void* value) override
    {
        return Derived::ValueSub(field, path, value);
    }
    u32 GetSubNod(CMwNod*, CMwMemberPath*, CMwNod** out) override
    {
        *out = nullptr;
        return 0;
    }
    bool HasToText() const override { return Derived::s_HasToText; }
    bool HasFromText() const override { return Derived::s_HasFromText; }
    void ToText(CFastString& text, const void* value, const CMwMemberInfo* member, u32* format) override
    {
        Derived::ValueToText(text, value, member, format);
    }
    u32 FromText(CMwValueHolder* out, const CFastString& text, const CMwMemberInfo* member,
                 u32* format) override
    {
        return Derived::ValueFromText(out, text, member, format);
    }
};

// Base of the one-word value types (booleans, enums, integers, naturals,
// reals): Set copies the word, Add and Sub are + and - (32-bit integers wrap).
// Booleans declare their own Add and Sub.
template <class Derived, class Word>
class TMwParamWord : public TMwParamValue<Derived>
{
    static_assert(sizeof(Word) == 4, "a one-word value");

public:
    static u32 ValueSet(void* slot, CMwMemberPath*, const void* value)
    {
        *static_cast<Word*>(slot) = *static_cast<const Word*>(value);
        return 0;
    }
    static u32 ValueAdd(void* slot, CMwMemberPath*, const void* value)
    {
        Word& word = *static_cast<Word*>(slot);
        const Word operand = *static_cast<const Word*>(value);
        if constexpr (std::is_integral_v<Word>)
            word = static_cast<Word>(static_cast<u32>(word) + static_cast<u32>(operand));
        else
            word += operand;
        return 0;
    }
    static u32 ValueSub(void* slot, CMwMemberPath*, const void* value)
    {
        Word& word = *static_cast<Word*>(slot);
        const Word operand = *static_cast<const Word*>(value);
        if constexpr (std::is_integral_v<Word>)
            word = static_cast<Word>(static_cast<u32>(word) - static_cast<u32>(operand));
        else
            word -= operand;
        return 0;
    }
};

// Constructs the 54 singletons (once; later calls do nothing). Run by a static
// initialiser, and on first use by MwParamFromTypeCode, so the singletons
// exist before any registry pass whatever the order of static initialisers.
void CreateParamTypes();
// Destroys the singletons, 53 down to 0, once; returns how many it destroyed
// (54 the first time, 0 afterwards). Registered with the exit list.
u32 DestroyParamTypes();
// The singleton of a type code; null for a code >= 54 or after destruction.
CMwParam* MwParamFromTypeCode(u32 code);
