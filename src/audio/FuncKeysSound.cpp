/*
 * Maps each key of a sound-keys function to a sound node and answers the node, duration and name
 * queries through GetSound, so a missing sound gives null, 0.0 or false, and setting the duration
 * of a missing sound does nothing.
 */
#include "audio/FuncKeysSound.h"

#include "anim/FuncKeysArchive.h"

MW_REGISTER_CLASS(CFuncKeysSound, CFuncKeys)

u32 CFuncKeysSound::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Other chunks go to the base keys class. This chunk carries only the sound references, and a
    // read replaces the whole m_Sounds array.
    if (chunkId != ChunkValues)
        return CFuncKeys::ArchiveChunk(ar, chunkId);
    FuncArchiveRefArray(ar, m_Sounds, "Sound keys");
    return 0;
}

CPlugSound* CFuncKeysSound::GetSound(u32 key) const
{
    const CMwNodRef<CPlugSound>* ref = FuncArrayAt(m_Sounds, key);
    return ref ? ref->Get() : nullptr;
}

CMwNod* CFuncKeysSound::GetKeyNod(u32 key) const
{
    return GetSound(key);
}

bool CFuncKeysSound::HasKeyDurations() const
{
    return true;
}

f32 CFuncKeysSound::GetKeyDuration(u32 key) const
{
    CPlugSound* sound = GetSound(key);
    return sound ? sound->GetDuration() : 0.0f;
}

void CFuncKeysSound::SetKeyDuration(u32 key, f32 seconds)
{
    if (CPlugSound* sound = GetSound(key))
        sound->SetDuration(seconds);
}

bool CFuncKeysSound::GetKeyName(u32 key, CFastString& out) const
{
    const CPlugSound* sound = GetSound(key);
    return sound && sound->GetSampleFileName(out);
}
