// CMwCmdAffectParam: the member assignment. It runs its source expression,
// then resolves its target, a member-access record, and sets the final
// member of the node reached through reflection (Assign, one typed subclass
// per value type; nothing here). The member must grant the write right
// (0x02) and be of the source's type, else nothing is set and the record
// logs once; a rejected set is silent.
//
// Chunks: 0x01033000 (read only) and 0x01033001 (current): the target record
// in its older or current form, the source (required), the number kind and
// the spare word.
#pragma once

#include "script/MwCmdExp.h"
#include "script/MwCmdInst.h"
#include "script/MwCmdParamAccess.h"

class CMwCmdAffectParam : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdAffectParam, MwScriptClassId::CMwCmdAffectParam)
    MW_CHUNK_LIST(CMwCmdInst, {MwScriptClassId::CMwCmdAffectParam, MwChunk_Read},
                  {MwScriptClassId::CMwCmdAffectParam + 1, MwChunk_ReadWrite})
public:
    // How a Num value is handed to the member.
    enum : u32
    {
        NumberKind_Integer = 0,
        NumberKind_Natural = 1,
        NumberKind_Real = 2,
        NumberKind_None = 0xFFFFFFFF,
    };

    CMwCmdAffectParam() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // The source first, then the target resolved, then Assign.
    void Run() override;
    void SetParentBlock(CMwCmdBlock* block) override;
    void SetThisNod(CMwNod* nod) override;
    void GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const override;
    void DropScriptChildren() override;

    // Sets the member from the evaluated source; nothing here.
    virtual void Assign();
    virtual u32 GetSourceClassId() const { return CMwCmdExp::ClassId; }

    CMwCmdParamAccess m_Target{this};
    CMwNodRef<CMwCmdExp> m_Source;
    u32 m_NumberKind = NumberKind_None; // used by the Num assignment only
    u32 m_Spare = 0;                    // kept through files, used by nothing

protected:
    // Both chunks carry the source with the target record.
    const char* GetMissingPart() const override { return m_Target.GetMissingRecord(); }
    // The source when present and of the source class; else null.
    CMwCmdExp* GetSource() const;
    // The set of the final member of the resolved node, when it grants the
    // write right and the value of that expression kind fits it.
    void SetMember(s32 expKind, const void* value);

private:
    void ArchiveBody(CClassicArchive& ar, u32 chunkId, bool current);
};
