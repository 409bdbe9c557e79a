// CSystemCmdLoadNod: script expression whose value is the node loaded from a
// file named relative to the game-data folder; the script's main block keeps
// the node alive.
#pragma once

#include "foundation/base/FastString.h"
#include "script/MwCmdScriptClasses.h"

class CSystemCmdLoadNod : public CMwCmdExpClass
{
    MW_DECLARE_CLASS(CSystemCmdLoadNod, 0x0B00D000)
    MW_CHUNK_LIST(CMwCmdExpClass, {0x0B00D000, MwChunk_ReadWrite})
public:
    CSystemCmdLoadNod() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // Loads the file; a failure leaves the value null and logs a script warning.
    void Run() override;

    const CFastString& GetFileName() const { return m_FileName; }
    void SetFileName(const char* name) { m_FileName.Set(name); }

private:
    CFastString m_FileName;
};
