// CFuncGroupElem: one named animation of a character's function group; its
// identifier is all it holds (the motion side makes a player of that name).
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"

class CFuncGroupElem : public CMwNod
{
    MW_DECLARE_CLASS(CFuncGroupElem, 0x0502F000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_ReadWrite})

public:
    // The identifier as text.
    static constexpr u32 MemberIdName = ClassId;
    // The identifier.
    static constexpr u32 ChunkId = ClassId;

    CFuncGroupElem() = default;

    MwId* GetMwIdPtr() override { return &m_Id; }
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    MwId GetId() const { return m_Id; }
    void SetId(MwId id) { m_Id = id; }

private:
    MwId m_Id;
    CFastString m_IdText; // the text IdName answers
};

// The identifier-as-text member of the function groups and their elements:
// a read answers the name (kept in text), a set renames the node (an empty
// text or "Unassigned": unassigned).
u32 FuncGetIdText(CMwNod& nod, CFastString& text, CMwMemberPath* path, CMwValueHolder* out);
u32 FuncSetIdText(CMwNod& nod, CMwMemberPath* path, const void* value);
