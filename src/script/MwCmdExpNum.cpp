// CMwCmdExpNum: value operations of numeric expressions.
#include "script/MwCmdExpNum.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberInfo.h"

#include <cstring>

MW_REGISTER_CLASS(CMwCmdExpNum, CMwCmdExp)

struct CMwCmdExpNum::SMwMembers
{
    // m_Type is reflected as the read-only Integer member Type. The value bytes are not a member.
    static inline CMwMemberInfo Type = MwMemberValue(EMwType_Integer, ClassId, "Type",
                                                     MW_FIELD(CMwCmdExpNum, m_Type), "Type", MwAccess_Read);
    static inline CMwMemberInfo* const Table[] = {&Type};
};
MW_REGISTER_MEMBERS(CMwCmdExpNum, CMwCmdExpNum::SMwMembers::Table)

u32 CMwCmdExpNum::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Chunk IDs other than the Num chunk go to CMwNod.
    if (chunkId != ClassId)
        return CMwNod::ArchiveChunk(ar, chunkId);
    // The type is archived first because it decides how the 4 value bytes are archived.
    ar.ArchiveNat32(&m_Type);
    // A type that is neither Integer nor Real archives no value bytes at all.
    if (m_Type == Type_Integer)
    {
        // A local copy lets the same code write the current value or, when reading, store what was
        // read.
        s32 value = GetInteger();
        ar.ArchiveInt32(&value);
        m_Value = static_cast<u32>(value);
    }
    else if (m_Type == Type_Real)
    {
        f32 value = GetRealBits();
        ar.ArchiveReal(&value);
        // bit_cast keeps the float's exact bits, so -0.0 and NaN bits survive a round trip.
        m_Value = std::bit_cast<u32>(value);
    }
    return 0;
}

u32 CMwCmdExpNum::IsEqual(const CMwCmdExp* other) const
{
    // Only a Num expression of the same type can be equal.
    if (!other || !other->IsKindOf(ClassId))
        return 0;
    const CMwCmdExpNum* num = static_cast<const CMwCmdExpNum*>(other);
    if (num->m_Type != m_Type)
        return 0;
    // Integers compare by their bits. Reals compare as floats, so 0.0 equals -0.0 and NaN equals
    // nothing, not even itself.
    if (m_Type == Type_Integer)
        return num->m_Value == m_Value;
    return num->GetRealBits() == GetRealBits();
}

void CMwCmdExpNum::SetValue(const void* value)
{
    // A null source leaves the value unchanged. m_Type is never changed here, so the copied bytes
    // are read by the current type.
    if (value)
        std::memcpy(&m_Value, value, sizeof(m_Value));
}

// The value is copied into the holder's scratch space, and the holder points at that copy rather
// than at m_Value.
void CMwCmdExpNum::GetParamValue(CMwValueHolder* holder)
{
    *holder->Scratch<u32>() = m_Value;
    holder->m_Value = holder->Scratch<u32>();
}

void CMwCmdExpNum::ToString(CFastString& text)
{
    // Every type except Integer prints through SetReal with the float's bits.
    if (m_Type == Type_Integer)
        text.SetInteger(GetInteger(), true);
    else
        text.SetReal(GetRealBits(), 3);
}
