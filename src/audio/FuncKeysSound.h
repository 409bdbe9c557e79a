// CFuncKeysSound: one sound per key, read by the sound-keys tracks. Its keys
// have durations (the sounds' lengths) and names (the sounds' file names). A
// reference that is not a sound fails the chunk read; a null one, or a key
// beyond the sounds, answers as a missing sound (duration 0.0, no name).
#pragma once

#include "anim/FuncKeys.h"
#include "audio/PlugSound.h"

class CFuncKeysSound : public CFuncKeys
{
    MW_DECLARE_CLASS(CFuncKeysSound, 0x05013000)
    MW_CHUNK_LIST(CFuncKeys, {ClassId, MwChunk_ReadWrite})

public:
    static constexpr u32 ChunkValues = ClassId;

    CFuncKeysSound() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    bool HasKeyDurations() const override;
    f32 GetKeyDuration(u32 key) const override;
    void SetKeyDuration(u32 key, f32 seconds) override;
    bool GetKeyName(u32 key, CFastString& out) const override;
    // The sound of key i, as GetSound answers it.
    CMwNod* GetKeyNod(u32 key) const override;

    // The sound of key i; null past the sounds or for a null reference.
    CPlugSound* GetSound(u32 key) const;

    CExactArray<CMwNodRef<CPlugSound>>& GetSounds() { return m_Sounds; }

private:
    CExactArray<CMwNodRef<CPlugSound>> m_Sounds;
};
