// CMwCmdExpBool: value operations of Bool expressions.
#include "script/MwCmdExpBool.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberInfo.h"

#include <cstring>

// Registers the class under the bare expression base.
MW_REGISTER_CLASS(CMwCmdExpBool, CMwCmdExp)

struct CMwCmdExpBool::SMwMembers
{
    // The value is reflected as a read-only Bool member under the class's own id.
    static inline CMwMemberInfo Bool =
        MwMemberValue(EMwType_Bool, ClassId, "Bool", MW_FIELD(CMwCmdExpBool, m_Bool), "Bool", MwAccess_Read);
    static inline CMwMemberInfo* const Table[] = {&Bool};
};
MW_REGISTER_MEMBERS(CMwCmdExpBool, CMwCmdExpBool::SMwMembers::Table)

u32 CMwCmdExpBool::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CMwNod::ArchiveChunk(ar, chunkId);
    // The same 4-byte field is read or written, whichever way the archive runs.
    ar.ArchiveBool(&m_Bool);
    return 0;
}

u32 CMwCmdExpBool::IsEqual(const CMwCmdExp* other) const
{
    // A null operand, or one that is not a Bool expression, gives 0. The raw u32 values are
    // compared, so 1 and 2 count as unequal.
    return other && other->IsKindOf(ClassId) && static_cast<const CMwCmdExpBool*>(other)->m_Bool == m_Bool;
}

void CMwCmdExpBool::SetValue(const void* value)
{
    // A null address leaves the value unchanged; otherwise 4 bytes are copied as they stand.
    if (value)
        std::memcpy(&m_Bool, value, sizeof(m_Bool));
}

// The value is copied into the holder's scratch, and the holder points at that copy rather than at
// m_Bool.
void CMwCmdExpBool::GetParamValue(CMwValueHolder* holder)
{
    *holder->Scratch<u32>() = m_Bool;
    holder->m_Value = holder->Scratch<u32>();
}

void CMwCmdExpBool::ToString(CFastString& text)
{
    // Any nonzero value prints as "True".
    text.Set(m_Bool ? "True" : "False");
}
