// CMwCmdExpClass: value operations of node expressions.
#include "script/MwCmdExpClass.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/nod/MwId.h"
#include "foundation/param/MwMemberInfo.h"

#include <cstring>

// Registers the class under the bare expression base.
MW_REGISTER_CLASS(CMwCmdExpClass, CMwCmdExp)

u32 CMwCmdExpClass::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // The own chunk holds only the expected class id; the node itself is never archived.
    if (chunkId != ClassId)
        return CMwNod::ArchiveChunk(ar, chunkId);
    ar.ArchiveNat32(&m_ExpectedClassId);
    return 0;
}

void CMwCmdExpClass::Run()
{
    // Running the literal always yields the null node, whatever value was set before.
    m_Value = nullptr;
}

u32 CMwCmdExpClass::IsEqual(const CMwCmdExp* other) const
{
    // The node pointers are compared as identities, so two null values are equal.
    return other && other->IsKindOf(ClassId) && static_cast<const CMwCmdExpClass*>(other)->m_Value == m_Value;
}

void CMwCmdExpClass::SetValue(const void* value)
{
    // Only the pointer bits are copied; no reference is taken on the node.
    if (value)
        std::memcpy(&m_Value, value, sizeof(m_Value));
}

// The holder receives a pointer to a scratch copy of the node pointer.
void CMwCmdExpClass::GetParamValue(CMwValueHolder* holder)
{
    *holder->Scratch<CMwNod*>() = m_Value;
    holder->m_Value = holder->Scratch<CMwNod*>();
}

void CMwCmdExpClass::ToString(CFastString& text)
{
    if (!m_Value)
    {
        text.Set("Null");
        return;
    }
    // A node with an identifier prints its name; one without prints "Nod".
    const MwId* id = m_Value->GetMwIdPtr();
    if (id)
        id->GetNameInto(text);
    else
        text.Set("Nod");
}
