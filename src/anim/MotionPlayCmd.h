// CMotionPlayCmd: the trigger track whose keys hold commands. Playing a key
// installs its command, which then runs in its own buffer; a key whose
// command is a script's main block runs the script once on the track's owner
// instead (a script installed would run every frame until uninstalled), and
// any other script node plays nothing. A key without a command plays nothing.
#pragma once

#include "anim/FuncKeysCmd.h"
#include "anim/MotionPlay.h"

class CMotionPlayCmd : public CMotionPlay
{
    MW_DECLARE_CLASS(CMotionPlayCmd, 0x08032000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMotionPlay, {ClassId, MwChunk_ReadWrite})

public:
    static constexpr u32 MemberKeysCmd = ClassId;
    // A reference to the command keys (read through SetKeysCmd).
    static constexpr u32 ChunkKeys = ClassId;

    CMotionPlayCmd() = default;
    ~CMotionPlayCmd() override;

    // Makes empty command keys when the track has none, then stores the owner.
    void SetOwner(CMwNod* owner) override;
    CFuncKeys* GetKeys() const override;
    void PlayKey(u32 key) override;

    // Holds the keys (counted) in place of the old ones; setting none first
    // uninstalls the track.
    void SetKeysCmd(CFuncKeysCmd* keys);
    CFuncKeysCmd* GetKeysCmd() const { return m_KeysCmd; }

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // KeysCmd takes command keys or none (another node is refused); a longer
    // path goes on to the keys.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

private:
    CFuncKeysCmd* m_KeysCmd = nullptr; // counted (MwStoreRef)
};
