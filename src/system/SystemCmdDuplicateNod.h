// CSystemCmdDuplicateNod: script expression whose value is a copy of the
// value of its source expression; the script's main block keeps the copy.
#pragma once

#include "foundation/nod/MwNod.h"
#include "script/MwCmdScriptClasses.h"

class CSystemCmdDuplicateNod : public CMwCmdExpClass
{
    MW_DECLARE_CLASS(CSystemCmdDuplicateNod, 0x0B00F000)
    MW_CHUNK_LIST(CMwCmdExpClass, {0x0B00F000, MwChunk_ReadWrite})
public:
    CSystemCmdDuplicateNod() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // Runs the source; a null value or a failed copy leaves the value null
    // and logs a script warning.
    void Run() override;
    void SetParentBlock(CMwCmdBlock* block) override;
    void SetThisNod(CMwNod* nod) override;
    void GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const override;
    void DropScriptChildren() override { m_Source.Reset(); }

    CMwCmdExpClass* GetSource() const { return static_cast<CMwCmdExpClass*>(m_Source.Get()); }
    void SetSource(CMwCmdExpClass* source) { m_Source = source; }

private:
    CMwNodRef<CMwCmdScript> m_Source; // a CMwCmdExpClass
};
