// CAudioPort: the audio engine's one output port. Least form until the audio
// runtime replaces it: no device is opened and nothing is heard, but the
// port keeps the state its callers rely on. It is inactive until SwitchOn;
// while inactive it refuses sounds and ignores music and moods. A sound it
// plays in a zone is registered there through the zone-sound hook (below),
// so that the zone's effects reach it.
//
// The hooks: the managed scene lies above the audio module, so the port
// cannot name a zone. The port calls a process-wide function of (zone node,
// sound) instead, null by default (nothing registered); the managed-scene
// engine installs the zone's AddSound there when it starts. Its second hook
// hears what the listener node tells its listeners (member id and value):
// the managed scene switches the zones' reverbs there when the listener
// crosses a portal.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "geometry/GmVec3.h"

class CPlugInteractiveMusic;
class CPlugMusic;
class CPlugSound;
class CPlugSoundMood;
class CSystemWindow;

class CAudioPort : public CMwNod
{
    MW_DECLARE_CLASS(CAudioPort, 0x10001000)
public:
    // Registers a sound played in a zone with that zone.
    using ZoneSoundHook = void (*)(CMwNod* zone, CPlugSound* sound);
    static void SetZoneSoundHook(ZoneSoundHook hook);
    static ZoneSoundHook GetZoneSoundHook();
    // What the listener node notifies, handed on as it is.
    using ListenerNoticeHook = void (*)(u32 memberId, const void* value);
    static void SetListenerNoticeHook(ListenerNoticeHook hook);
    static ListenerNoticeHook GetListenerNoticeHook();

    explicit CAudioPort(CSystemWindow* window);
    ~CAudioPort() override;

    CSystemWindow* GetWindow() const { return m_Window; }

    // Activates the port when inactive; SwitchOff deactivates it.
    void SwitchOn();
    void SwitchOff();
    bool IsActive() const { return m_IsActive != 0; }

    // The sound volume in hundredths of a decibel, MinVolume (silent) to
    // MaxVolume; values outside are clamped.
    static constexpr s32 MinVolume = -10000;
    static constexpr s32 MaxVolume = 0;
    s32 GetSoundVolume() const { return m_SoundVolume; }
    void SetSoundVolume(s32 volume);

    // ---- Listener ----
    // The point object the sound is heard from (watched: its death clears
    // it; its notices go to the listener-notice hook); one at a time.
    void SetListener(CMwNod* listener);
    // Clears the listener when it is that one.
    void RemoveListener(CMwNod* listener);
    CMwNod* GetListener() const { return m_Listener; }
    void OnDependencyDestroyed(CMwNod* nod) override;
    void OnNodChanged(const u32* memberId, CMwNod* sender, const void* value) override;
    // The listener's place and axes; a change below ListenerEpsilon on every
    // component is ignored.
    void SetListenerPosition(const GmVec3& position, bool immediate);
    void SetListenerOrientation(const GmVec3& front, const GmVec3& top, bool immediate);
    const GmVec3& GetListenerPosition() const { return m_ListenerPosition; }
    const GmVec3& GetListenerFront() const { return m_ListenerFront; }
    const GmVec3& GetListenerTop() const { return m_ListenerTop; }
    static constexpr f32 ListenerEpsilon = 1e-4f;

    // ---- Sounds ----
    // Refused (false) while inactive or without sound. Otherwise the sound
    // is playing (once, however often it is played) and, given a zone, is
    // registered in it through the hook.
    bool PlaySound(CPlugSound* sound, CMwNod* zone);
    void StopSound(CPlugSound* sound);
    bool IsSoundPlaying(CPlugSound* sound) const;
    // A free playable instance of the sound: without voices of its own, the
    // port answers the sound itself (false and none without sound).
    bool AcquireSoundInstance(CPlugSound* sound, CPlugSound*& instance);

    // ---- Music and moods: nothing while inactive ----
    void PlayMusic(CPlugMusic* music);
    void PauseMusic(CPlugMusic* music);
    void StopMusic(CPlugMusic* music);
    void PlaySoundMood(CPlugSoundMood* mood);
    void StopSoundMood(CPlugSoundMood* mood);
    void PlayInteractiveMusic(CPlugInteractiveMusic* music);
    void PauseInteractiveMusic(CPlugInteractiveMusic* music);
    void StopInteractiveMusic(CPlugInteractiveMusic* music);

    // The music playing (none when stopped or paused), whether it is paused,
    // and the same for the interactive music; whether a mood plays.
    CPlugMusic* GetPlayingMusic() const { return m_Music.Playing(); }
    bool IsMusicPaused() const { return m_Music.m_Paused != 0; }
    CPlugInteractiveMusic* GetPlayingInteractiveMusic() const { return m_InteractiveMusic.Playing(); }
    bool IsSoundMoodPlaying(CPlugSoundMood* mood) const;

private:
    // One music the port plays: playing, paused or stopped (none).
    template <class T>
    struct STrack
    {
        CMwNodRef<T> m_Music;
        u32 m_Paused = 0;

        T* Playing() const { return m_Paused ? nullptr : m_Music.Get(); }
        void Play(T* music)
        {
            m_Music = music;
            m_Paused = 0;
        }
        void Pause(T* music)
        {
            if (music && music == m_Music.Get())
                m_Paused = 1;
        }
        void Stop(T* music)
        {
            if (music && music == m_Music.Get())
                Play(nullptr);
        }
    };

    static s32 IndexOf(const CFastBuffer<CMwNodRef<CMwNod>>& list, const CMwNod* nod);

    CSystemWindow* m_Window;      // not counted
    CMwNod* m_Listener = nullptr; // not counted: the port is its dependant
    GmVec3 m_ListenerPosition{0.f, 0.f, 0.f};
    GmVec3 m_ListenerFront{0.f, 0.f, 1.f};
    GmVec3 m_ListenerTop{0.f, 1.f, 0.f};
    u32 m_IsActive = 0;
    s32 m_SoundVolume = MaxVolume;
    CFastBuffer<CMwNodRef<CMwNod>> m_PlayingSounds;
    CFastBuffer<CMwNodRef<CMwNod>> m_PlayingMoods;
    STrack<CPlugMusic> m_Music;
    STrack<CPlugInteractiveMusic> m_InteractiveMusic;
};
