// CFuncGroup: a named group of a character's animations, a list of named
// elements (CFuncGroupElem), each held counted. The group also keeps a word
// of its file form (0 when made, no other use).
#pragma once

#include "anim/FuncGroupElem.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"

class CFuncGroup : public CMwNod
{
    MW_DECLARE_CLASS(CFuncGroup, 0x0502E000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_ReadWrite})

public:
    static constexpr u32 MemberIdName = ClassId;
    static constexpr u32 MemberElems = ClassId + 1;
    // The identifier, the word, the version 10 (ignored when read), then the
    // elements (u32 count, one reference each).
    static constexpr u32 ChunkGroup = ClassId;

    CFuncGroup() = default;
    // Releases the elements.
    ~CFuncGroup() override;

    MwId* GetMwIdPtr() override { return &m_Id; }
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    // Elems: a path into element i goes on in it; the list itself changes
    // through AddFuncGroupElem and RemoveFuncGroupElem only.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;

    // Appends the element (counted) after naming it apart from the listed
    // ones ("NewFuncGroupElem" when unassigned, then "%s_%2d"); nothing for
    // none.
    void AddFuncGroupElem(CFuncGroupElem* elem);
    // Releases element i and closes the gap; the new count.
    u32 RemoveFuncGroupElem(u32 index);

    u32 GetElemCount() const { return m_Elems.GetCount(); }
    CFuncGroupElem* GetElem(u32 index) const { return index < m_Elems.GetCount() ? m_Elems[index] : nullptr; }
    MwId GetId() const { return m_Id; }
    void SetId(MwId id) { m_Id = id; }
    u32 GetWord() const { return m_Word; }

private:
    CFastBuffer<CFuncGroupElem*> m_Elems; // each counted
    u32 m_Word = 0;
    MwId m_Id;
    CFastString m_IdText; // the text IdName answers
};
