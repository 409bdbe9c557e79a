/*
 * Archives the per-key command references through the reference-array helper, hands every other
 * chunk to CFuncKeys, and answers the command of one key.
 */
#include "anim/FuncKeysCmd.h"

#include "anim/FuncKeysArchive.h"

MW_REGISTER_CLASS(CFuncKeysCmd, CFuncKeys)

u32 CFuncKeysCmd::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ChunkValues)
        return CFuncKeys::ArchiveChunk(ar, chunkId);
    FuncArchiveRefArray(ar, m_Cmds, "Command keys");
    return 0;
}

CMwCmd* CFuncKeysCmd::GetCmd(u32 key) const
{
    const CMwNodRef<CMwCmd>* ref = FuncArrayAt(m_Cmds, key);
    return ref ? ref->Get() : nullptr;
}
