// CMwCmdExpNumParam: registration, the access kinds and container counts.
#include "script/MwCmdExpNumParam.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwParamContainer.h"

#include <cstring>

// Registers the class under CMwCmdExpNum, whose chunk this class answers with m_Type alone in
// ArchiveParentBody.
MW_REGISTER_CLASS(CMwCmdExpNumParam, CMwCmdExpNum)

namespace
{
// Views the container as the layout the form names, with Value as the element type TMwValueOps
// gives for the base code, and reads its element count; any form without a layout returns false
// and leaves count untouched.
template <u32 BaseCode>
bool CountOf(const void* container, EMwContainerForm form, u32& count)
{
    using Value = typename TMwValueOps<BaseCode>::Value;
    switch (form)
    {
    case EMwForm_ExactArray:
        count = static_cast<const CExactArray<Value>*>(container)->GetCount();
        return true;
    case EMwForm_FastBuffer:
        count = static_cast<const CFastBuffer<Value>*>(container)->GetCount();
        return true;
    case EMwForm_BucketBuffer:
        // The bucket buffer's count is the count of its m_Elements buffer.
        count = static_cast<const CFastBucketBuffer<Value>*>(container)->m_Elements.GetCount();
        return true;
    default:
        return false;
    }
}
} // namespace

bool ScriptContainerCount(const void* container, u32 code, u32& count)
{
    // The form part of the code picks the layout and the base part the element type, so both must
    // match how the member is stored for the casts in CountOf to hold.
    const EMwContainerForm form = MwContainerForm(code);
    // A null address, or a code that names no container, returns false and leaves count as the
    // caller set it.
    if (!container || form == EMwForm_None)
        return false;
    switch (MwContainerBaseCode(code))
    {
    case EMwType_Bool:
        return CountOf<EMwType_Bool>(container, form, count);
    case EMwType_Class:
        return CountOf<EMwType_Class>(container, form, count);
    case EMwType_Integer:
        return CountOf<EMwType_Integer>(container, form, count);
    case EMwType_Iso4:
        return CountOf<EMwType_Iso4>(container, form, count);
    case EMwType_Natural:
        return CountOf<EMwType_Natural>(container, form, count);
    case EMwType_Real:
        return CountOf<EMwType_Real>(container, form, count);
    case EMwType_String:
        return CountOf<EMwType_String>(container, form, count);
    case EMwType_Vec2:
        return CountOf<EMwType_Vec2>(container, form, count);
    case EMwType_Vec3:
        return CountOf<EMwType_Vec3>(container, form, count);
    default:
        return false; // colours, Iso3 transforms, pointers
    }
}

void CMwCmdExpNumParam::WriteBack()
{
    // The kinds are unsigned, so this admits exactly 0, 1 and 2; counts and unknown kinds have no
    // member value to write.
    if (m_AccessKind <= AccessKind_Real)
        m_Access.WriteBack();
}

void CMwCmdExpNumParam::TakeValue(const void* value)
{
    // A get that placed nothing leaves m_Value and m_Type as the previous run left them.
    if (!value)
        return;
    switch (m_AccessKind)
    {
    case AccessKind_Integer:
    case AccessKind_Natural:
        // The bytes are copied without conversion; for a Natural, 3000000000 becomes the Integer
        // -1294967296.
        std::memcpy(&m_Value, value, sizeof(m_Value));
        m_Type = Type_Integer;
        return;
    case AccessKind_Real:
        // The member's float bits land unchanged in m_Value, now tagged Real.
        std::memcpy(&m_Value, value, sizeof(m_Value));
        m_Type = Type_Real;
        return;
    default:
        break;
    }
    // Kinds 3 to 9 and above 12 stop here with the value unchanged.
    if (m_AccessKind < AccessKind_CountFirst || m_AccessKind > AccessKind_CountLast)
        return;
    // The layout comes from the type code of the member the path ends at.
    const CMwMemberPath* last = m_Access.GetLastPath();
    // When the path has no last member or the code names no countable container, m_Value keeps its
    // previous value; m_Type is never touched for a count.
    u32 count = 0;
    if (last && ScriptContainerCount(value, ScriptPathEndTypeCode(*last), count))
        m_Value = count;
}

void CMwCmdExpNumParam::ArchiveParentBody(CClassicArchive& ar)
{
    // The parent chunk of this class holds only the Num type tag.
    ar.ArchiveNat32(&m_Type);
}

void CMwCmdExpNumParam::ArchiveOwnTail(CClassicArchive& ar)
{
    // Follows the record in both own chunks.
    ar.ArchiveNat32(&m_AccessKind);
}
