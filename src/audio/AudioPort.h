// CAudioPort: the audio engine's one port, the single place through which
// the program makes sound. Scene objects, boats, menus and game code play
// and stop sounds, moods and music through it; the audio resources get their
// playing object (CAudioSound for a CPlugSound) through the audio hook it
// installs (CPlugAudio::AudioObjectHook); it holds the listener, the master
// sound and music volumes, the sounds now playing and the musics running.
//
// This class is the device-independent part: CAudioPortDx8 opens the sound
// device, makes the sound objects and runs the per-frame update. Volumes are
// in hundredths of a decibel (0 full level, -10000 silent).
//
// The managed scene lies above this module: zones, portals and the listener
// are plain nodes here, reached through CAudioZoneAccess (AudioZoneAccess.h).
// The listener's position and side axis (for the pan of software 3D sounds)
// are read from its location through that access: the side axis is the first
// column of the location's rotation.
//
// References: the engine holds the port; the port holds its sound objects
// (all-sounds list) and the playing ones through counted references. It is a
// dependant (not a holder) of every resource that has a playing object and of
// the listener, so that their release reaches it (OnDependencyReleased).
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmVec3.h"

class CAudioMusic;
class CAudioSound;
class CAudioSoundMood;
class CMwCmdFastCall;
class CPlugAudio;
class CPlugInteractiveMusic;
class CPlugMusic;
class CPlugMusicType;
class CPlugSound;
class CPlugSoundMood;
class CSystemWindow;

class CAudioPort : public CMwNod
{
    MW_DECLARE_CLASS(CAudioPort, 0x10001000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_SwitchOn = ClassId,
        Member_SwitchOff,
        Member_IsActive,
        Member_PlayingSounds,
        Member_Listener,
        Member_SoundVolume,
        Member_MusicVolume,
        Member_Quality3d,
        Member_SoundMaxLifeTime,
        Member_Play,
        Member_Stop,
    };

    enum EQuality3d : u32
    {
        EQuality3d_NoHrtf = 0,
        EQuality3d_HrtfLight = 1,
        EQuality3d_HrtfFull = 2,
    };

    // Ranges of the volume members.
    static constexpr s32 MinVolume = -10000;
    static constexpr s32 MaxVolume = 0;
    static constexpr s32 MaxMusicVolume = 1000;
    // The fades of the music operations.
    static constexpr f32 FadeAlpha = 7.0f;
    static constexpr f32 FadeBeta = 25.0f;

    // Lists empty, no listener, not ready, not active, volumes 0, Quality3d
    // 0, SoundMaxLifeTime 5.0, frequency factor 1.0; the update command made
    // (render buffer) but not installed.
    CAudioPort();
    // Releases the update command, the base Shutdown.
    ~CAudioPort() override;

    // ---- Virtual operations, in slot order ----
    virtual void GetSoundVolume(s32& out);
    virtual void SetSoundVolume(s32 volume);
    virtual void GetMusicVolume(s32& out);
    virtual void SetMusicVolume(s32 volume);
    virtual void GetListenerOrientation(GmVec3& front, GmVec3& top);
    virtual void SetListenerOrientation(const GmVec3& front, const GmVec3& top, bool immediate);
    virtual void GetListenerPosition(GmVec3& out);
    virtual void SetListenerPosition(const GmVec3& position, bool immediate);
    virtual void GetListenerVelocity(GmVec3& out);
    virtual void SetListenerVelocity(const GmVec3& velocity, u32 unused);
    // Base part: Shutdown first when ready, then the audio hook.
    virtual void Init(CSystemWindow* window);
    // Base part: SwitchOff, every sound object destroyed, the hook removed,
    // no listener.
    virtual void Shutdown();
    virtual void Update();
    // Whether the sound is heard from the listener's zone (its own zone, or
    // one portal away through a portal sound passes). Nothing without a
    // listener: IsAudible is left as it is.
    virtual void UpdateAudibility(CPlugSound* sound, CMwNod* zone);
    virtual void NewSound(CPlugSound* sound);
    virtual void NewMusic(CPlugMusicType* music);
    // Makes the mood's playing object (CAudioSoundMood), bound to the mood,
    // unless it has one; the port keeps it until the mood is released.
    virtual void NewSoundMood(CPlugSoundMood* mood);

    // ---- Convenience reads (no device call) ----
    s32 GetSoundVolume()
    {
        s32 v = m_SoundVolume;
        GetSoundVolume(v);
        return v;
    }
    // The last applied listener values (as given).
    const GmVec3& GetListenerPosition() const { return m_ListenerPosition; }
    const GmVec3& GetListenerFront() const { return m_ListenerFront; }
    const GmVec3& GetListenerTop() const { return m_ListenerTop; }

    CSystemWindow* GetWindow() const { return m_Window; }
    bool IsReady() const { return m_IsReady != 0; }
    bool IsActive() const { return m_IsActive != 0; }
    u32 GetQuality3d() const { return m_Quality3d; }
    void SetQuality3d(u32 quality) { m_Quality3d = quality; }
    f32 GetSoundMaxLifeTime() const { return m_SoundMaxLifeTime; }
    CMwCmdFastCall* GetUpdateCommand() const { return m_UpdateCmd.Get(); }

    // Activates the port (installs the update) when inactive; SwitchOff the reverse.
    void SwitchOn();
    void SwitchOff();

    // ---- Sounds ----
    // Needs ready, active, an audio object and sample data: logs and does
    // nothing when the sound plays already; else sets its zone and plays it.
    // True when the sound is playing afterwards.
    bool PlaySound(CPlugSound* sound, CMwNod* zone);
    void StopSound(CPlugSound* sound);
    void PauseSound(CPlugSound* sound);
    void StopSoundAndInstances(CPlugSound* sound);
    bool IsSoundPlaying(CPlugSound* sound) const;
    // The sound's AcquireInstance; warns when the sound is itself an instance.
    bool AcquireSoundInstance(CPlugSound* sound, CPlugSound*& instance);

    // ---- Music and moods ----
    void PlayMusic(CPlugMusicType* music);
    void StopMusic(CPlugMusicType* music);
    void PauseMusic(CPlugMusicType* music);
    void FadeInMusic(CPlugMusicType* music);
    void FadeOutMusic(CPlugMusicType* music);
    bool IsMusicPlaying(CPlugMusicType* music) const;
    void PlayInteractiveMusic(CPlugInteractiveMusic* music);
    void PauseInteractiveMusic(CPlugInteractiveMusic* music);
    void StopInteractiveMusic(CPlugInteractiveMusic* music);
    void PlaySoundMood(CPlugSoundMood* mood);
    void StopSoundMood(CPlugSoundMood* mood);

    // ---- Listener ----
    // The listener point object (a CHmsListener) or none; the port becomes
    // its dependant and one of its listeners, switches it on and activates
    // its zone's reverb.
    void SetListener(CMwNod* listener);
    void RemoveListener(CMwNod* listener);
    CMwNod* GetListener() const { return m_Listener; }

    // ---- Ducking and frequency ----
    void BeginDucking(const CFastBuffer<CPlugAudio*>& exempt, f32 factor);
    void EndDucking();
    bool IsDucking() const { return m_IsDucking != 0; }
    // The volume v of resource while ducking: (v + 10000) x factor - 10000,
    // truncated toward zero, unless the resource is exempt; v otherwise.
    s32 DuckedVolume(const CPlugAudio* resource, s32 v) const;
    void SetFrequencyFactor(f32 factor);
    f32 GetFrequencyFactor() const { return m_FrequencyFactor; }

    // ---- Lists ----
    u32 GetPlayingSoundCount() const { return m_PlayingSounds.GetCount(); }
    CAudioSound* GetPlayingSound(u32 index) const { return m_PlayingSounds[index].Get(); }
    s32 FindPlayingSound(const CAudioSound* sound) const;
    // Appends a sound that starts playing; takes one out, order kept.
    void AddPlayingSound(CAudioSound* sound);
    void RemovePlayingSound(CAudioSound* sound);
    u32 GetMoodObjectCount() const { return m_Moods.GetCount(); }
    u32 GetSoundObjectCount() const { return m_AllSounds.GetCount(); }
    u32 GetMusicCount() const { return m_Musics.GetCount(); }
    CAudioMusic* GetMusic(u32 index) const { return m_Musics[index].Get(); }
    s32 FindMusic(const CAudioMusic* music) const;
    // Appends a music that starts playing (once); takes one out, order kept.
    void AddMusic(CAudioMusic* music);
    void RemoveMusic(CAudioMusic* music);
    // The music objects the port made and owns (running or not).
    u32 GetMusicObjectCount() const { return m_AllMusics.GetCount(); }

    // The audio hook: the object of a loaded resource, made by the port that
    // installed the hook.
    static s32 CreateAudioObject(CPlugAudio* resource);

    // ---- CMwNod ----
    void OnDependencyDestroyed(CMwNod* nod) override;
    void OnDependencyReleased(CMwNod* nod) override;
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    void OnNodChanged(const u32* memberId, CMwNod* sender, const void* value) override;

protected:
    // The audio object of a sound, as this port made it (none otherwise).
    static CAudioSound* SoundObjectOf(const CPlugSound* sound);
    void AddSoundObject(CAudioSound* sound);
    void DeleteSoundObject(CPlugSound* sound);
    // The audio object of a music resource, as this port made it (none otherwise).
    static CAudioMusic* MusicObjectOf(const CPlugMusicType* music);
    // Keeps a new music object (it has bound itself to its resource).
    void AddMusicObject(CAudioMusic* music);
    // Stops the resource's music object, takes it out of the music list,
    // clears the resource's NativeMusic and lets go of the object.
    void DeleteMusicObject(CPlugMusicType* music);
    // Applies the clamped volume to every playing sound (ducking's start and end).
    void ReapplyPlayingVolumes();
    // The mood's object cleared, unbound and deleted.
    void DeleteMoodObject(CPlugSoundMood* mood);

    CSystemWindow* m_Window = nullptr; // not counted
    u32 m_IsReady = 0;
    u32 m_IsActive = 0;
    CFastBuffer<CMwNodRef<CAudioSound>> m_PlayingSounds;
    CMwNod* m_Listener = nullptr; // not counted: the port is its dependant
    s32 m_SoundVolume = 0;
    s32 m_MusicVolume = 0;
    u32 m_Quality3d = EQuality3d_NoHrtf;
    f32 m_SoundMaxLifeTime = 5.0f;
    // Every sound and music object the port made (owned), and the musics running.
    CFastBuffer<CMwNodRef<CAudioSound>> m_AllSounds;
    CFastBuffer<CMwNodRef<CAudioMusic>> m_AllMusics;
    CFastBuffer<CMwNodRef<CAudioMusic>> m_Musics;
    CMwNodRef<CMwCmdFastCall> m_UpdateCmd;
    // Every mood object the port made (owned).
    CFastBuffer<CMwNodRef<CAudioSoundMood>> m_Moods;
    // Ducking.
    CFastBuffer<CPlugAudio*> m_DuckExempt;
    f32 m_DuckFactor = 1.0f;
    u32 m_IsDucking = 0;
    f32 m_FrequencyFactor = 1.0f;
    // The last listener values applied (as given).
    GmVec3 m_ListenerPosition{0.f, 0.f, 0.f};
    GmVec3 m_ListenerVelocity{0.f, 0.f, 0.f};
    GmVec3 m_ListenerFront{0.f, 0.f, 1.f};
    GmVec3 m_ListenerTop{0.f, 1.f, 0.f};
};
