// CMwParam: the parameter types. One singleton per type code (54 codes: 18
// value types and 36 container codes) reads, assigns, adds to, removes from,
// converts to and from text and walks into a value of its type; a member
// descriptor (CMwMemberInfo) is bound to the singleton of its type code by
// CMwClassInfo::InitAll.
//
// The operations here are the base behaviour: nothing done, result 0. Each
// parameter class overrides those its type supports.
#pragma once

#include "foundation/MwClassInfo.h"
#include "foundation/MwMemberInfo.h"
#include "foundation/MwNod.h"
#include "foundation/MwTypes.h"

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
    MW_DECLARE_CLASS(CMwParam)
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
    virtual u32 FromText(CMwValueHolder* out, const CFastString& text, const CMwMemberInfo* member, u32* format);
    // 12: replaces text by the value's text form. Base: nothing.
    virtual void ToText(CFastString& text, const void* value, const CMwMemberInfo* member, u32* format);
    // 13: stores 3 and 4 and returns a (nothing in the engine calls it).
    virtual u32* ReservedPair(u32* a, u32* b);
    // 14: calls back once per sub-member from number start on. Base: nothing.
    virtual void ForEachSubMember(CMwNod* nod, CMwMemberPath* in, CMwMemberPath* out, void* object,
                                  MwSubMemberCallback callback, u32 user, u32 start);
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
