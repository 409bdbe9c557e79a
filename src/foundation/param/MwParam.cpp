/*
 * Keeps one parameter-type object per type code and gives CMwParam's base operations, each of
 * which does nothing and answers 0 or false. The table g_ParamTypes is filled by CreateParamTypes,
 * either from a static initialiser or on the first MwParamFromTypeCode call, whichever comes
 * first. DestroyParamTypes empties it once, through std::atexit or a direct call. After
 * destruction the table is never refilled, so lookups answer null.
 */
#include "foundation/param/MwParam.h"

#include "foundation/param/MwParamAction.h"
#include "foundation/param/MwParamBool.h"
#include "foundation/param/MwParamClass.h"
#include "foundation/param/MwParamColor.h"
#include "foundation/param/MwParamContainer.h"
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

#include <cstdlib>
#include <new>
#include <utility>

MW_REGISTER_CLASS(CMwParam, CMwNod)

bool CMwParam::IsExactArray() const
{
    return false;
}
bool CMwParam::IsFastBuffer() const
{
    return false;
}
bool CMwParam::IsBucketBuffer() const
{
    return false;
}
// The base Get, Set, Add, Sub and GetSubNod read none of their arguments and answer 0.
u32 CMwParam::Get(void*, CMwMemberPath*, CMwValueHolder*)
{
    return 0;
}
u32 CMwParam::Set(void*, CMwMemberPath*, const void*)
{
    return 0;
}
u32 CMwParam::Add(void*, CMwMemberPath*, const void*)
{
    return 0;
}
u32 CMwParam::Sub(void*, CMwMemberPath*, const void*)
{
    return 0;
}
u32 CMwParam::GetSubNod(CMwNod*, CMwMemberPath*, CMwNod**)
{
    return 0;
}
bool CMwParam::HasToText() const
{
    return false;
}
bool CMwParam::HasFromText() const
{
    return false;
}
u32 CMwParam::FromText(CMwValueHolder*, const CFastString&, const CMwMemberInfo*, u32*)
{
    return 0;
}
void CMwParam::ToText(CFastString&, const void*, const CMwMemberInfo*, u32*) {}

// Writes 3 through a and 4 through b and returns a, so both pointers must be valid.
u32* CMwParam::ReservedPair(u32* a, u32* b)
{
    *a = 3;
    *b = 4;
    return a;
}

void CMwParam::ForEachSubMember(CMwNod*, CMwMemberPath*, CMwMemberPath*, void*, MwSubMemberCallback, u32, u32)
{
}

// ---------------------------------------------------------------------------
// The 54 singletons.

namespace
{

// Zero-initialised before any dynamic initialiser runs, so that a lookup from
// another file's static initialiser finds a consistent (empty) state.
struct SParamTypes
{
    // Indexed by type code; a slot stays null when NewParamType knows no class for that code.
    CMwParam* m_Types[EMwType_Count];
    // Set before the table is filled and never cleared, so creation runs at most once even after
    // destruction.
    bool m_Created;
    // Makes a second DestroyParamTypes call a no-op that answers 0.
    bool m_Destroyed;
};
constinit SParamTypes g_ParamTypes = {};

// Any form other than exact array and fast buffer gives a bucket buffer.
template <u32 Base>
CMwParam* NewContainerType(u32 form)
{
    switch (form)
    {
    case EMwForm_ExactArray:
        return new CMwParamExactArray<Base>;
    case EMwForm_FastBuffer:
        return new CMwParamFastBuffer<Base>;
    default:
        return new CMwParamBucketBuffer<Base>;
    }
}

// The parameter type of one code: the class's constructor chain runs after
// CMwParam's (range types through their base type, struct types through
// CMwParamStruct), leaving each object with its own class's operations.
CMwParam* NewParamType(u32 code)
{
    switch (code)
    {
    case EMwType_Action:
        return new CMwParamAction;
    case EMwType_Bool:
        return new CMwParamBool;
    case EMwType_Class:
        return new CMwParamClass;
    case EMwType_Color:
        return new CMwParamColor;
    case EMwType_Enum:
        return new CMwParamEnum;
    case EMwType_Integer:
        return new CMwParamInteger;
    case EMwType_IntegerRange:
        return new CMwParamIntegerRange;
    case EMwType_Iso4:
        return new CMwParamIso4;
    case EMwType_Iso3:
        return new CMwParamIso3;
    case EMwType_Natural:
        return new CMwParamNatural;
    case EMwType_NaturalRange:
        return new CMwParamNaturalRange;
    case EMwType_Pointer:
        return new CMwParamPointer;
    case EMwType_Real:
        return new CMwParamReal;
    case EMwType_RealRange:
        return new CMwParamRealRange;
    case EMwType_String:
        return new CMwParamString;
    case EMwType_Vec2:
        return new CMwParamVec2;
    case EMwType_Vec3:
        return new CMwParamVec3;
    case EMwType_Proc:
        return new CMwParamProc;
    default:
        break;
    }
    // Codes that are not plain types are read as containers: a form and a base code; an unlisted
    // base code gives null.
    const u32 form = MwContainerForm(code);
    switch (MwContainerBaseCode(code))
    {
    case EMwType_Bool:
        return NewContainerType<EMwType_Bool>(form);
    case EMwType_Class:
        return NewContainerType<EMwType_Class>(form);
    case EMwType_Color:
        return NewContainerType<EMwType_Color>(form);
    case EMwType_Integer:
        return NewContainerType<EMwType_Integer>(form);
    case EMwType_Iso4:
        return NewContainerType<EMwType_Iso4>(form);
    case EMwType_Iso3:
        return NewContainerType<EMwType_Iso3>(form);
    case EMwType_Natural:
        return NewContainerType<EMwType_Natural>(form);
    case EMwType_Pointer:
        return NewContainerType<EMwType_Pointer>(form);
    case EMwType_Real:
        return NewContainerType<EMwType_Real>(form);
    case EMwType_String:
        return NewContainerType<EMwType_String>(form);
    case EMwType_Vec2:
        return NewContainerType<EMwType_Vec2>(form);
    case EMwType_Vec3:
        return NewContainerType<EMwType_Vec3>(form);
    default:
        return nullptr;
    }
}

void DestroyParamTypesAtExit()
{
    DestroyParamTypes();
}

// Creates the singletons while the static initialisers run.
struct SParamTypesCreator
{
    // Static objects in other files may be initialised before this one; MwParamFromTypeCode covers
    // that case by creating the table itself.
    SParamTypesCreator() { CreateParamTypes(); }
} g_ParamTypesCreator;

} // namespace

void CreateParamTypes()
{
    if (g_ParamTypes.m_Created)
        return;
    // Set before the loop, so a lookup made while the objects are being built does not start
    // creation again; it sees only the slots filled so far.
    g_ParamTypes.m_Created = true;
    for (u32 code = 0; code < EMwType_Count; ++code)
        g_ParamTypes.m_Types[code] = NewParamType(code);
    // Registered once, together with the single creation.
    std::atexit(&DestroyParamTypesAtExit);
}

u32 DestroyParamTypes()
{
    if (!g_ParamTypes.m_Created || g_ParamTypes.m_Destroyed)
        return 0;
    g_ParamTypes.m_Destroyed = true;
    u32 destroyed = 0;
    // Walks from the highest code down to 0. The post-decrement test avoids unsigned wrap: with a
    // count of 3 it visits 2, 1, 0 and stops.
    for (u32 code = EMwType_Count; code-- > 0;)
    {
        // The slot is cleared before the delete, so a lookup made during destruction finds null
        // rather than a dying object.
        CMwParam* type = std::exchange(g_ParamTypes.m_Types[code], nullptr);
        if (type)
        {
            delete type;
            ++destroyed;
        }
    }
    // The number of objects deleted; 0 when the table was never created or was already destroyed.
    return destroyed;
}

CMwParam* MwParamFromTypeCode(u32 code)
{
    // Codes at or beyond the count have no slot and give null.
    if (code >= EMwType_Count)
        return nullptr;
    if (!g_ParamTypes.m_Created)
        CreateParamTypes();
    return g_ParamTypes.m_Types[code];
}
