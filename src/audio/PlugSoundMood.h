// CPlugSoundMood: an ambience. Its mood sounds are looping background sounds
// of which one plays at a time; its event sounds are one-shot sounds played
// over them. Each list holds the mood's own copies of the sounds given to
// it (or the sounds read with it), one reference each.
//
// Requests (play a mood sound now, queue one, stop, play or stop an event)
// become change notices to the listeners (the mood's playing object): the
// codes below are numbers of their own, not member ids, and their payload is
// the address of a variable that holds the sound concerned. Whoever holds the
// mood sets its members PlayMood, QueueMood and PlayEvent; reading them
// yields none.
//
// The mood's effect chain is read from a file that has one but never written.
#pragma once

#include "audio/PlugAudio.h"
#include "audio/PlugSound.h"
#include "foundation/base/ExactArray.h"
#include "foundation/nod/MwId.h"

class CPlugSoundMood : public CPlugAudio
{
    MW_DECLARE_CLASS(CPlugSoundMood, 0x0901B000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_PlayMood = ClassId,
        Member_QueueMood,
        Member_PlayEvent,
        Member_MoodSounds,
        Member_EventSounds,
        Member_NativeSoundMood,
    };

    // Change codes sent to the listeners.
    enum : u32
    {
        Change_PlayMood = ClassId,      // play this mood sound now (payload: the sound)
        Change_QueueMood = ClassId + 1, // play it after the current one (the sound)
        Change_StopMood = ClassId + 2,  // stop the current mood sound (no payload)
        Change_PlayEvent = ClassId + 3, // play this event sound (the sound)
        Change_StopEvent = ClassId + 4, // stop this event sound (the sound)
    };

    enum : u32
    {
        Chunk_Sounds = ClassId,
        Chunk_Id = ClassId + 1,
    };

    CPlugSoundMood() = default;
    // Releases the sounds of both lists.
    ~CPlugSoundMood() override;

    MwId* GetMwIdPtr() override { return &m_Id; }
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;
    // Chunk list: CMwNod's, 0x0901B000 and 0x0901B001. CPlugAudio's chunk is
    // read when met, never written.
    u32 GetChunkCount() const override;
    u32 GetChunkId(u32 index) const override;
    u32 GetChunkFlags(u32 chunkId) const override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // Asks the hook for the mood's playing object.
    void OnLoaded() override;

    // ---- Requests ----
    void PlayMood(CPlugSound* sound);
    void QueueMood(CPlugSound* sound);
    void StopMood();
    void PlayEvent(CPlugSound* sound);
    void StopEvent(CPlugSound* sound);

    // ---- The lists ----
    // Appends a copy of the sound (made through the system layer, looping
    // for a mood sound, not for an event sound, 2D), unless the sound has no
    // sample file or a sound of the list has the same one. The mood keeps
    // no reference to the given sound.
    void AddMoodSound(CPlugSound* sound);
    void AddEventSound(CPlugSound* sound);
    // Release the sound at the index (the others keep their order); nothing
    // at or past the count.
    void RemoveMoodSoundAt(u32 index);
    void RemoveEventSoundAt(u32 index);
    // The first sound of the list with that id, or none.
    CPlugSound* FindMoodSound(const MwId& id) const;
    CPlugSound* FindEventSound(const MwId& id) const;
    const CExactArray<CPlugSound*>& GetMoodSounds() const { return m_MoodSounds; }
    const CExactArray<CPlugSound*>& GetEventSounds() const { return m_EventSounds; }

    // The playing object stores itself here (no reference).
    CMwNod* GetNativeSoundMood() const { return m_NativeSoundMood; }
    void SetNativeSoundMood(CMwNod* nod) { m_NativeSoundMood = nod; }

private:
    void AddCopy(CExactArray<CPlugSound*>& list, CPlugSound* sound, bool looping);
    void Request(u32 code, CPlugSound* sound);

    MwId m_Id;
    // Each entry holds one reference (the reflected view reads them as nodes).
    CExactArray<CPlugSound*> m_MoodSounds;
    CExactArray<CPlugSound*> m_EventSounds;
    CMwNod* m_NativeSoundMood = nullptr;
};
