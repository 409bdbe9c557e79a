// CFuncKeysCmd: one command node per key, read by the command-keys track.
#pragma once

#include "anim/FuncKeys.h"
#include "foundation/cmd/MwCmd.h"

class CFuncKeysCmd : public CFuncKeys
{
    MW_DECLARE_CLASS(CFuncKeysCmd, 0x05008000)
    MW_CHUNK_LIST(CFuncKeys, {ClassId, MwChunk_ReadWrite})

public:
    static constexpr u32 ChunkValues = ClassId;

    CFuncKeysCmd() = default;

    // u32 count, then the references; a reference that is not a command fails the read.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // The command of key i; null past the values or for a null reference.
    CMwCmd* GetCmd(u32 key) const;

    CExactArray<CMwNodRef<CMwCmd>>& GetCmds() { return m_Cmds; }

private:
    CExactArray<CMwNodRef<CMwCmd>> m_Cmds;
};
