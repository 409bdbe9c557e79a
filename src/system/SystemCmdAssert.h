// CSystemCmdAssert: script instruction stored with its expressions; running
// it does nothing.
#pragma once

#include "foundation/cmd/MwCmdScriptClasses.h"
#include "foundation/nod/MwNod.h"

class CSystemCmdAssert : public CMwCmdInst
{
    MW_DECLARE_CLASS(CSystemCmdAssert, 0x0B011000)
    MW_CHUNK_LIST(CMwCmdInst, {0x0B011000, MwChunk_ReadWrite})
public:
    CSystemCmdAssert() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void Run() override;
    void SetParentBlock(CMwCmdScript* block) override;
    void SetThisNod(CMwNod* nod) override;

    CMwCmdScript* GetFirst() const { return m_First.Get(); }
    CMwCmdScript* GetSecond() const { return m_Second.Get(); }
    void SetExpressions(CMwCmdExp* first, CMwCmdExp* second)
    {
        m_First = first;
        m_Second = second;
    }

private:
    CMwNodRef<CMwCmdScript> m_First;  // a CMwCmdExp
    CMwNodRef<CMwCmdScript> m_Second; // a CMwCmdExp or null
};
