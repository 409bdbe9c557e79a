/*
 * A group owns a counted list of CFuncGroupElem and an identifier. IdName goes through the helpers
 * it shares with its elements. A set, add or remove on Elems is passed on into the element the
 * path picks. One chunk archives the identifier, the word, a version and the element list, and the
 * destructor releases every element.
 */
#include "anim/FuncGroup.h"

#include "anim/FuncNodList.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberSteps.h"

MW_REGISTER_CLASS(CFuncGroup, CMwNod)

namespace
{
// IdName has no field, so reads and writes both go through the handlers.
constexpr u32 ByHandler = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
// Elems is read from its field; set, add and remove go through handlers that pass the path into an
// element.
constexpr u32 ListByHandler = MwAccess_Read | MwAccess_VirtualSet | MwAccess_VirtualAdd | MwAccess_VirtualSub;
// Written with each group; a value read from a file overwrites only the local copy and is never
// used.
constexpr u32 Version = 10;
} // namespace

struct CFuncGroup::SMwMembers
{
    using C = CFuncGroup;
    static inline CMwMemberInfo IdName =
        MwMemberValue(EMwType_String, MemberIdName, "IdName", MW_NO_FIELD, "Id", ByHandler);
    static inline CMwMemberInfoContainer Elems = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_FastBuffer), MemberElems, "Elems", MW_FIELD(C, m_Elems),
        "Elems", ListByHandler, MwToolFlags_Default, MwAccess_Read, "Elem", &CFuncGroupElem::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&IdName, &Elems};
};
MW_REGISTER_MEMBERS(CFuncGroup, CFuncGroup::SMwMembers::Table)

CFuncGroup::~CFuncGroup()
{
    // Each element is released because the list holds a count on it.
    FuncReleaseAll(m_Elems);
}

void CFuncGroup::AddFuncGroupElem(CFuncGroupElem* elem)
{
    if (!elem)
        return;
    // The element is named before it is appended, so its new name is checked only against the
    // elements already listed.
    FuncGiveUniqueName(*elem->GetMwIdPtr(), "NewFuncGroupElem", m_Elems);
    FuncAppendCounted(m_Elems, elem);
}

u32 CFuncGroup::RemoveFuncGroupElem(u32 index)
{
    return FuncRemoveCounted(m_Elems, index);
}

u32 CFuncGroup::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ChunkGroup)
        return CMwNod::ArchiveChunk(ar, chunkId);
    m_Id.Archive(ar);
    ar.ArchiveNat32(&m_Word);
    // A local copy, so reading a file never changes the constant.
    u32 version = Version;
    ar.ArchiveNat32(&version);
    FuncArchiveCountedList(ar, m_Elems, "Function group elements");
    return 0;
}

u32 CFuncGroup::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    if (MwCurrentMemberId(path) == MemberIdName)
        return FuncGetIdText(*this, m_IdText, path, out);
    return CMwNod::VirtualGet(path, out);
}

u32 CFuncGroup::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) == MemberIdName)
        return FuncSetIdText(*this, path, value);
    if (MwCurrentMemberId(path) == MemberElems)
        return FuncIntoCountedList(m_Elems, path, [&](CMwNod& elem) { return elem.ParamSet(path, value); });
    return CMwNod::VirtualSet(path, value);
}

u32 CFuncGroup::VirtualAdd(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) == MemberElems)
        return FuncIntoCountedList(m_Elems, path, [&](CMwNod& elem) { return elem.ParamAdd(path, value); });
    return CMwNod::VirtualAdd(path, value);
}

u32 CFuncGroup::VirtualSub(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) == MemberElems)
        return FuncIntoCountedList(m_Elems, path, [&](CMwNod& elem) { return elem.ParamSub(path, value); });
    return CMwNod::VirtualSub(path, value);
}
