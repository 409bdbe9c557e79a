/*
 * An element holds only its identifier, archived as a single chunk. Its IdName member is served by
 * two free functions that CFuncGroup also uses. A read writes the name into the node's own text
 * and hands out a pointer to it, and a set renames the node.
 */
#include "anim/FuncGroupElem.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberSteps.h"

MW_REGISTER_CLASS(CFuncGroupElem, CMwNod)

namespace
{
constexpr u32 GroupElemByHandler = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
}

struct CFuncGroupElem::SMwMembers
{
    static inline CMwMemberInfo IdName =
        MwMemberValue(EMwType_String, MemberIdName, "IdName", MW_NO_FIELD, "Id", GroupElemByHandler);
    static inline CMwMemberInfo* const Table[] = {&IdName};
};
MW_REGISTER_MEMBERS(CFuncGroupElem, CFuncGroupElem::SMwMembers::Table)

u32 FuncGetIdText(CMwNod& nod, CFastString& text, CMwMemberPath* path, CMwValueHolder* out)
{
    const MwId* id = nod.GetMwIdPtr();
    // With no identifier, text keeps whatever it held before.
    if (id)
        id->GetNameInto(text);
    // The member step is popped, and out gets a pointer to text, which lives in the node, so it
    // stays valid as long as the node does.
    path->Pop(nullptr);
    if (out)
        out->m_Value = &text;
    return MwParam_Ok;
}

u32 FuncSetIdText(CMwNod& nod, CMwMemberPath* path, const void* value)
{
    // value must point to a CFastString.
    if (!value)
        return MwParam_NullOrRange;
    path->Pop(nullptr);
    // Renames through the node's own SetIdName.
    nod.SetIdName(static_cast<const CFastString*>(value)->GetText());
    return MwParam_Ok;
}

u32 CFuncGroupElem::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ChunkId)
        return CMwNod::ArchiveChunk(ar, chunkId);
    m_Id.Archive(ar);
    return 0;
}

u32 CFuncGroupElem::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    if (MwCurrentMemberId(path) == MemberIdName)
        return FuncGetIdText(*this, m_IdText, path, out);
    return CMwNod::VirtualGet(path, out);
}

u32 CFuncGroupElem::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) == MemberIdName)
        return FuncSetIdText(*this, path, value);
    return CMwNod::VirtualSet(path, value);
}
