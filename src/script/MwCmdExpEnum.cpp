// CMwCmdExpEnum: value operations of Enum expressions.
#include "script/MwCmdExpEnum.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberInfo.h"
#include "script/MwScriptArchive.h"

#include <cstring>

MW_REGISTER_CLASS(CMwCmdExpEnum, CMwCmdExp)

u32 CMwCmdExpEnum::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CMwNod::ArchiveChunk(ar, chunkId);
    // Value first, then the member id; on reading, both come from the file.
    ar.ArchiveNat32(&m_Value);
    // Without a member, 0 is written.
    u32 memberId = m_Enum ? m_Enum->m_MemberId : 0;
    ar.ArchiveNat32(&memberId);
    if (!ar.IsWriting())
    {
        const CMwMemberInfo* member = CMwMemberInfo::FromMemberId(memberId);
        m_Enum = member ? member->AsEnum() : nullptr;
        // An unknown id, or one naming a member that is not enumerated, leaves m_Enum null and
        // fails the read.
        if (!m_Enum)
            ScriptReadFail(this, chunkId, "the member id names no enumerated member");
    }
    return 0;
}

u32 CMwCmdExpEnum::IsEqual(const CMwCmdExp* other) const
{
    // Only the index is compared, so values of two different enumerated members with equal indices
    // are equal.
    return other && other->IsKindOf(ClassId) && static_cast<const CMwCmdExpEnum*>(other)->m_Value == m_Value;
}

void CMwCmdExpEnum::SetValue(const void* value)
{
    if (value)
        std::memcpy(&m_Value, value, sizeof(m_Value));
}

void CMwCmdExpEnum::GetParamValue(CMwValueHolder* holder)
{
    *holder->Scratch<u32>() = m_Value;
    // The holder points at its own scratch copy, not at m_Value.
    holder->m_Value = holder->Scratch<u32>();
}

void CMwCmdExpEnum::ToString(CFastString& text)
{
    if (m_Enum && m_Value < m_Enum->m_ValueCount && m_Enum->m_ValueNames)
        text.Set(m_Enum->m_ValueNames[m_Value]);
    else
        text.Clear();
}
