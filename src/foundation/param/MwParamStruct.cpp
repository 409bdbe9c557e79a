/*
 * Holds the float-run steps shared by the struct types. TakeComponent reads the path element at
 * the cursor and picks the whole value, one component or the length. StructGet, StructComponentOp
 * and StructSet build on it. The typed template applies the whole-value case itself when
 * StructComponentOp reports it, and ForEachComponent builds the sub-member paths.
 */
#include "foundation/param/MwParamStruct.h"

#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwParamValueOps.h"

#include <cmath>
#include <cstring>

MW_REGISTER_CLASS(CMwParamStruct, CMwParam)

u32 CMwParamStruct::GetSubNod(CMwNod*, CMwMemberPath*, CMwNod** out)
{
    *out = nullptr;
    return 0;
}

u32 CMwParamStruct::TakeComponent(CMwMemberPath* path, u32 count, bool lengthAllowed, u32* component)
{
    // No path, or a cursor below 0, means the operation applies to the whole value.
    if (!path || path->GetCursor() < 0)
    {
        *component = WholeValue;
        return MwParam_Ok;
    }
    const u32 position = static_cast<u32>(path->GetCursor());
    if (path->GetKind(position) != MwPathKind_Index)
        return MwParam_NotFound;
    const uptr index = path->GetValue(position);
    // Both 0xFFFFFFFF and an all-ones uptr count as the length, so index -1 is recognised whether
    // it was stored with 32 bits or pointer width.
    const bool isLength = index == LengthComponent || index == ~uptr{0};
    // For count 3: index 2 passes, index 3 answers 2, and -1 answers 2 unless lengthAllowed.
    if (isLength ? !lengthAllowed : index >= count)
        return MwParam_NullOrRange;
    // The element is popped only after the checks, so a rejected element stays on the path.
    path->Pop(nullptr);
    *component = isLength ? LengthComponent : static_cast<u32>(index);
    return MwParam_Ok;
}

u32 CMwParamStruct::StructGet(f32* floats, u32 count, bool isVector, CMwMemberPath* path, CMwValueHolder* out)
{
    u32 component = 0;
    const u32 result = TakeComponent(path, count, isVector, &component);
    if (result != 0)
        return result;
    if (!out)
        return 0;
    if (component == WholeValue)
    {
        out->m_Value = floats;
    }
    else if (component == LengthComponent)
    {
        // Summed and rooted in double, stored as f32.
        double sum = 0.0;
        // Example: for (3, 4, 0) the sum is 25 and the stored length is 5.
        for (u32 i = 0; i < count; ++i)
            sum += static_cast<double>(floats[i]) * static_cast<double>(floats[i]);
        f32* length = out->Scratch<f32>();
        *length = static_cast<f32>(std::sqrt(sum));
        out->m_Value = length;
    }
    else
    {
        // This is the address of the stored float itself, not a copy in scratch.
        out->m_Value = &floats[component];
    }
    return 0;
}

u32 CMwParamStruct::StructComponentOp(EComponentOp op, f32* floats, u32 count, CMwMemberPath* path,
                                      const void* value, bool* whole)
{
    u32 component = 0;
    *whole = false;
    const u32 result = TakeComponent(path, count, false, &component);
    if (result != 0)
        return result;
    if (component == WholeValue)
    {
        *whole = true;
        return 0;
    }
    // value is read as one f32 only once a single component is named; in the whole case it is left
    // for the caller's record-sized operation.
    const f32 operand = *static_cast<const f32*>(value);
    switch (op)
    {
    case EComponentOp::Set:
        floats[component] = operand;
        break;
    case EComponentOp::Add:
        floats[component] += operand;
        break;
    case EComponentOp::Sub:
        floats[component] -= operand;
        break;
    }
    return 0;
}

u32 CMwParamStruct::StructSet(f32* floats, u32 count, CMwMemberPath* path, const void* value)
{
    bool whole = false;
    const u32 result = StructComponentOp(EComponentOp::Set, floats, count, path, value, &whole);
    // On a failed TakeComponent, whole stays false, so nothing is copied.
    if (whole)
        std::memcpy(floats, value, count * sizeof(f32));
    return result;
}

void CMwParamStruct::ForEachComponent(u32 count, CMwMemberPath* in, CMwMemberPath* out, void* object,
                                      MwSubMemberCallback callback, u32 user, u32 start)
{
    if (!in || !out || !callback)
        return;
    // out is in's elements and one index element, even when no component is
    // left from start on.
    MwPathSetExtended(out, in, start, MwPathKind_Index);
    for (u32 i = 0; start + i < count; ++i)
    {
        MwPathSetLastValue(out, start + i);
        out->ResetCursor();
        // A callback answer of 0 ends the walk early.
        if (callback(object, out, user) == 0)
            return;
    }
}
