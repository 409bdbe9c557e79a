// CAudioSoundMood: the playing counterpart of a sound mood (CPlugSoundMood).
// One current ambient sound plays at a time; a new one replaces it at once
// or waits in a queue to follow it seamlessly; event sounds play over it.
// The mood plays its sounds' own audio objects (CAudioSound) directly.
//
// The port makes the object (CAudioPort::NewSoundMood) and owns it; the
// object listens to its mood resource's requests (CPlugSoundMood::Change_*,
// whose payload is the address of a variable holding the sound concerned).
//
// The queue: while it is not empty, a per-frame command (update buffer)
// watches the current sound's play cursor and switches to the first queued
// sound 40 ms of sound before the current one ends (the margin is the
// sample's average bytes a second x 0.04, truncated), right after a looping
// current sound wraps to its start, or, for a streamed current sound once its
// end has been read, when the cursor is at its end offset less the margin.
//
// The last cursor seen starts again at 0 whenever the current sound changes.
//
// A sound without its audio object (or without sample data) is skipped: the
// requests ignore it, and the queue waits while the current sound has none
// (or while there is no current sound).
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"

class CAudioPort;
class CAudioSound;
class CMwCmdFastCall;
class CPlugSound;
class CPlugSoundMood;

class CAudioSoundMood : public CMwNod
{
    MW_DECLARE_CLASS(CAudioSoundMood, 0x10005000)
public:
    CAudioSoundMood();
    // Leaves the resource's listeners, then Clear.
    ~CAudioSoundMood() override;

    // Keeps the port and the mood; the port becomes a dependant of the mood,
    // the mood's NativeSoundMood this object, and the object one of the
    // mood's listeners.
    void Init(CAudioPort* port, CPlugSoundMood* mood);
    // Leaves the mood's listeners and forgets it (its NativeSoundMood is
    // cleared when it still names this object).
    void Unbind();
    // Forgets the mood without a word to it (the mood is being destroyed).
    void ForgetMood() { m_Mood = nullptr; }

    // With no current sound, the first of the mood's MoodSounds becomes
    // current (nothing when that list is empty); the current sound plays.
    void Play();
    // The current sound pauses.
    void Pause();
    // The current sound stops and is let go; the queue is emptied and its
    // command dropped.
    void Clear();

    // The step of the queue command.
    void QueueStep();

    CPlugSoundMood* GetMood() const { return m_Mood; }
    CAudioPort* GetPort() const { return m_Port; }
    CPlugSound* GetCurrentSound() const { return m_Current.Get(); }
    u32 GetQueueCount() const { return m_Queue.GetCount(); }
    CPlugSound* GetQueuedSound(u32 index) const { return m_Queue[index].Get(); }
    bool IsQueueCommandInstalled() const;
    u32 GetLastPlayPosition() const { return m_LastPosition; }

    // The audio object of a sound (none when it has none).
    static CAudioSound* SoundObjectOf(const CPlugSound* sound);

    void OnNodChanged(const u32* memberId, CMwNod* sender, const void* value) override;

private:
    // The sound becomes current and plays; the previous current sound is
    // stopped first when stopCurrent, and let go in any case.
    void Replace(CPlugSound* sound, bool stopCurrent);
    void StopCurrent();
    void Enqueue(CPlugSound* sound);
    void DropQueueCommand();

    CPlugSoundMood* m_Mood = nullptr; // not counted: its release reaches the port, which deletes this
    CAudioPort* m_Port = nullptr;     // not counted: the port owns this object
    CMwNodRef<CPlugSound> m_Current;
    CFastBuffer<CMwNodRef<CPlugSound>> m_Queue;
    CMwNodRef<CMwCmdFastCall> m_QueueCmd;
    u32 m_LastPosition = 0;
};
