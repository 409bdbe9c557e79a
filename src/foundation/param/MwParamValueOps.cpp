// Run-time table of the value types' element operations and the paths of the
// sub-member walks.
#include "foundation/param/MwParamValueOps.h"

#include "foundation/param/MwMemberPath.h"

#include <type_traits>

// The field sizes that the member builders check are those of the stored values.
template <u32 Code>
constexpr bool FieldSizeIsValueSize()
{
    using Value = typename TMwValueType<Code>::Value;
    if constexpr (std::is_void_v<Value>)
        return MwFieldValueSize(Code) == 0;
    else
        return MwFieldValueSize(Code) == sizeof(Value);
}
static_assert(FieldSizeIsValueSize<EMwType_Action>() && FieldSizeIsValueSize<EMwType_Bool>() &&
                  FieldSizeIsValueSize<EMwType_Class>() && FieldSizeIsValueSize<EMwType_Color>() &&
                  FieldSizeIsValueSize<EMwType_Enum>() && FieldSizeIsValueSize<EMwType_Integer>() &&
                  FieldSizeIsValueSize<EMwType_IntegerRange>() && FieldSizeIsValueSize<EMwType_Iso4>() &&
                  FieldSizeIsValueSize<EMwType_Iso3>() && FieldSizeIsValueSize<EMwType_Natural>() &&
                  FieldSizeIsValueSize<EMwType_NaturalRange>() && FieldSizeIsValueSize<EMwType_Pointer>() &&
                  FieldSizeIsValueSize<EMwType_Real>() && FieldSizeIsValueSize<EMwType_RealRange>() &&
                  FieldSizeIsValueSize<EMwType_String>() && FieldSizeIsValueSize<EMwType_Vec2>() &&
                  FieldSizeIsValueSize<EMwType_Vec3>() && FieldSizeIsValueSize<EMwType_Proc>(),
              "MwFieldValueSize differs from a value type's size");

const SMwValueOps* MwValueOpsFromCode(u32 code)
{
    switch (code)
    {
    case EMwType_Action:
        return &TMwValueOps<EMwType_Action>::s_Table;
    case EMwType_Bool:
        return &TMwValueOps<EMwType_Bool>::s_Table;
    case EMwType_Class:
        return &TMwValueOps<EMwType_Class>::s_Table;
    case EMwType_Color:
        return &TMwValueOps<EMwType_Color>::s_Table;
    case EMwType_Enum:
        return &TMwValueOps<EMwType_Enum>::s_Table;
    case EMwType_Integer:
        return &TMwValueOps<EMwType_Integer>::s_Table;
    case EMwType_IntegerRange:
        return &TMwValueOps<EMwType_IntegerRange>::s_Table;
    case EMwType_Iso4:
        return &TMwValueOps<EMwType_Iso4>::s_Table;
    case EMwType_Iso3:
        return &TMwValueOps<EMwType_Iso3>::s_Table;
    case EMwType_Natural:
        return &TMwValueOps<EMwType_Natural>::s_Table;
    case EMwType_NaturalRange:
        return &TMwValueOps<EMwType_NaturalRange>::s_Table;
    case EMwType_Pointer:
        return &TMwValueOps<EMwType_Pointer>::s_Table;
    case EMwType_Real:
        return &TMwValueOps<EMwType_Real>::s_Table;
    case EMwType_RealRange:
        return &TMwValueOps<EMwType_RealRange>::s_Table;
    case EMwType_String:
        return &TMwValueOps<EMwType_String>::s_Table;
    case EMwType_Vec2:
        return &TMwValueOps<EMwType_Vec2>::s_Table;
    case EMwType_Vec3:
        return &TMwValueOps<EMwType_Vec3>::s_Table;
    case EMwType_Proc:
        return &TMwValueOps<EMwType_Proc>::s_Table;
    default:
        return nullptr;
    }
}

void MwPathSetExtended(CMwMemberPath* out, const CMwMemberPath* in, uptr value, u32 kind)
{
    const u32 count = in->GetCount();
    if (out->GetCapacity() < count + 1)
    {
        out->Reserve(0);
        out->Reserve(count + 1);
    }
    while (out->GetCount() > 0)
        out->RemoveLast();
    // Appended from the first element (position count - 1) to the last.
    for (u32 position = count; position-- > 0;)
        out->Append(in->GetValue(position), in->GetKind(position));
    out->Append(value, kind);
    out->ResetCursor();
}

void MwPathSetLastValue(CMwMemberPath* out, uptr value)
{
    out->SetLast(value);
}
