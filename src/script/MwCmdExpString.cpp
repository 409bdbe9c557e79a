// CMwCmdExpString: value operations of String expressions.
#include "script/MwCmdExpString.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberInfo.h"

// Registers the class under CMwCmdExp.
MW_REGISTER_CLASS(CMwCmdExpString, CMwCmdExp)

struct CMwCmdExpString::SMwMembers
{
    // Exposes m_String read-only as a String member whose member id is ClassId.
    static inline CMwMemberInfo String = MwMemberValue(
        EMwType_String, ClassId, "String", MW_FIELD(CMwCmdExpString, m_String), "String", MwAccess_Read);
    static inline CMwMemberInfo* const Table[] = {&String};
};
MW_REGISTER_MEMBERS(CMwCmdExpString, CMwCmdExpString::SMwMembers::Table)

u32 CMwCmdExpString::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Other chunks go straight to CMwNod, not to CMwCmdExp.
    if (chunkId != ClassId)
        return CMwNod::ArchiveChunk(ar, chunkId);
    ar.ArchiveString(&m_String);
    return 0;
}

u32 CMwCmdExpString::IsEqual(const CMwCmdExp* other) const
{
    // Only a String expression, or a class derived from it, whose text Compare finds identical
    // counts as equal; a null other gives 0.
    return other && other->IsKindOf(ClassId) &&
           static_cast<const CMwCmdExpString*>(other)->m_String.Compare(m_String) == 0;
}

void CMwCmdExpString::SetValue(const void* value)
{
    // A null value leaves the text unchanged.
    if (value)
        m_String.SetString(*static_cast<const CFastString*>(value));
}

void CMwCmdExpString::GetParamValue(CMwValueHolder* holder)
{
    // The holder addresses the scratch copy, so the caller reads a snapshot that later changes to
    // m_String do not alter until the next call.
    m_Scratch.SetString(m_String);
    holder->m_Value = &m_Scratch;
}

void CMwCmdExpString::ToString(CFastString& text)
{
    text.SetString(m_String);
}
