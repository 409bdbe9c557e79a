// Fuzz target: a member path read from outside bytes, then walked on a
// CMwExample (the first of a fresh chain of four) with each dispatch
// operation: ParamGet, ParamSet (with the value just read when there was
// one), ParamAdd, ParamSub and ParamCheckPath. The first byte chooses the
// form (bit 0: text); the rest is the stream. A damaged path must fail its
// read with CClassicBufferException; a walk must answer a result code.
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/FastString.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwExample.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNodReals.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwParamColor.h"
#include "geometry/GmIso3.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec2.h"
#include "geometry/GmVec3.h"
#include "platform/MessageBox.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace
{
void InitOnce()
{
    CMwClassInfo::InitAll();
    // The example's actions show boxes: keep them off stderr.
    SetPlatformMessageBoxHook([](const char*, const char*, EPlatformMessageBoxIcon) {});
}

bool IsStructCode(u32 code)
{
    return code == EMwType_Color || code == EMwType_Iso4 || code == EMwType_Iso3 || code == EMwType_Vec2 ||
           code == EMwType_Vec3;
}

// What the walk of a path ends on: the type code of the value the parameter
// types will take (a float when a struct component is named), or a container
// itself (its element code; a removal then takes an index).
struct STarget
{
    u32 m_Code = 0xFFFFFFFFu;
    bool m_Component = false;
    bool m_ContainerEnd = false;
};

STarget FindTarget(const CMwMemberPath& path)
{
    s64 i = static_cast<s64>(path.GetCount()) - 1;
    while (i >= 0)
    {
        if (path.GetKind(static_cast<u32>(i)) != MwPathKind_Member)
            return {};
        const CMwMemberInfo* member =
            reinterpret_cast<const CMwMemberInfo*>(path.GetValue(static_cast<u32>(i)));
        if (!member)
            return {};
        u32 code = member->m_TypeCode;
        --i;
        if (MwContainerForm(code) != EMwForm_None)
        {
            code = MwContainerBaseCode(code);
            if (i < 0)
                return {code, false, true};
            --i; // the element that selects an entry
        }
        if (code == EMwType_Class && i >= 0)
            continue; // the walk goes on in the node
        if (IsStructCode(code) && i >= 0)
            return {code, true, false};
        return {code, false, false};
    }
    return {};
}

// One value of each type, to assign, add and remove.
struct SValues
{
    u32 m_Natural = 1;
    s32 m_Integer = -3;
    f32 m_Real = 0.5f;
    SMwColor m_Color = {0.25f, 0.5f, 0.75f};
    GmVec2 m_Vec2 = {1.0f, 2.0f};
    GmVec3 m_Vec3 = {1.0f, 2.0f, 3.0f};
    GmIso4 m_Iso4 = {};
    GmIso3 m_Iso3 = {};
    CFastString m_String = CFastString("fuzz");
    void* m_Pointer = nullptr;
    u32 m_RemoveIndex = 0;
    CMwNod* m_Nod = nullptr;

    const void* For(const STarget& target, bool removal) const
    {
        if (target.m_Component)
            return &m_Real;
        if (target.m_ContainerEnd && removal)
            return &m_RemoveIndex;
        switch (target.m_Code)
        {
        case EMwType_Bool:
        case EMwType_Enum:
        case EMwType_Natural:
        case EMwType_NaturalRange:
            return &m_Natural;
        case EMwType_Integer:
        case EMwType_IntegerRange:
            return &m_Integer;
        case EMwType_Real:
        case EMwType_RealRange:
            return &m_Real;
        case EMwType_Color:
            return &m_Color;
        case EMwType_Iso4:
            return &m_Iso4;
        case EMwType_Iso3:
            return &m_Iso3;
        case EMwType_Vec2:
            return &m_Vec2;
        case EMwType_Vec3:
            return &m_Vec3;
        case EMwType_String:
            return &m_String;
        case EMwType_Pointer:
            return &m_Pointer;
        case EMwType_Class:
            return m_Nod; // a node reference's value is the node itself
        default:
            return nullptr; // actions, procedures
        }
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x100000)
        return 0;
    InitOnce();

    auto stream = std::make_unique<CClassicBufferMemory>();
    stream->Write(data + 1, static_cast<u32>(size - 1));
    CClassicArchive archive;
    archive.OpenRead(std::move(stream), true);
    archive.SetText((data[0] & 1) != 0);

    CMwMemberPath path;
    try
    {
        path.Archive(archive);
    }
    catch (const CClassicBufferException&)
    {
        if (path.GetCount() != 0)
            __builtin_trap(); // a refused read leaves nothing behind
        return 0;
    }

    CFastString text;
    path.ToText(text);
    (void)path.IsIndexOnly();
    (void)path.TestAccessFlags(0xFF);

    // The value node outlives the example, which may point at it.
    CMwNodRef<CMwNodReals> reals(new CMwNodReals);
    SValues values;
    values.m_Iso4.SetIdentity();
    values.m_Iso3.SetIdentity();
    values.m_Nod = reals.Get();
    values.m_RemoveIndex = data[0] >> 1;
    {
        CMwExample::SetCounter(3);
        CMwNodRef<CMwExample> example(new CMwExample);
        const STarget target = FindTarget(path);

        path.ResetCursor();
        CMwValueHolder out;
        const u32 got = example->ParamGet(&path, &out);

        path.ResetCursor();
        const void* value = got == 0 && out.m_Value ? out.m_Value : values.For(target, false);
        (void)example->ParamSet(&path, value);

        path.ResetCursor();
        (void)example->ParamAdd(&path, values.For(target, false));
        path.ResetCursor();
        (void)example->ParamSub(&path, values.For(target, true));
        path.ResetCursor();
        (void)example->ParamCheckPath(&path);
    }
    return 0;
}
