// CMotionPlaySound: the trigger track whose keys hold sounds. The sound keys
// (CFuncKeysSound) live above this module: the track tests them by their
// class id (FuncKeysSoundClassId) and reads key i's sound as a node
// (CFuncKeys::GetKeyNod). Playing a key hands its sound to PlaySound, which
// does nothing here: this track holds sound keys without a place to play
// them (CMotionPlaySoundMobil plays them at its owner).
#pragma once

#include "anim/MotionPlay.h"

class CMotionPlaySound : public CMotionPlay
{
    MW_DECLARE_CLASS(CMotionPlaySound, 0x0802E000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMotionPlay, {ClassId, MwChunk_ReadWrite})

public:
    // The class of the sound keys.
    static constexpr u32 FuncKeysSoundClassId = 0x05013000;
    static constexpr u32 MemberKeysSound = ClassId;
    static constexpr u32 MemberSoundToRecord = ClassId + 1;
    // A reference to the sound keys (read through SetKeysSound).
    static constexpr u32 ChunkKeys = ClassId;

    CMotionPlaySound() = default;
    ~CMotionPlaySound() override;

    CFuncKeys* GetKeys() const override;
    // The sound of key i to PlaySound; a key without a sound plays nothing.
    void PlayKey(u32 key) override;
    // ---- Operation added to the trigger track's ----
    // Nothing here.
    virtual void PlaySound(CMwNod* sound);

    // Holds the keys (counted) in place of the old ones; setting none first
    // uninstalls the track. Keys of another class than the sound keys are
    // refused (nothing changes).
    void SetKeysSound(CFuncKeys* keys);
    CFuncKeys* GetKeysSound() const { return m_KeysSound; }

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // KeysSound takes sound keys or none (another node is refused), a longer
    // path goes on to the keys; SoundToRecord takes anything and keeps none.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

protected:
    // New empty sound keys through their class record; null when the class
    // is not linked.
    static CFuncKeys* NewSoundKeys();

private:
    CMwNod* m_SoundToRecord = nullptr; // always empty
    CFuncKeys* m_KeysSound = nullptr;  // counted (MwStoreRef)
};
