// CAudioPortDx8: the port the audio engine makes. It opens the sound device
// (SoundStartup.h: the headless device for now), owns the primary buffer and
// its 3D listener, applies the master volumes, follows the listener, makes
// the sound objects (CAudioSoundDx8) and runs the per-frame update (render
// buffer 35, while switched on): the device's clock moves on by the frame
// time, the sounds that ended are dropped, the software 3D sounds get their
// distance volume and pan, the deferred listener settings are committed.
//
// Listener values are re-applied only when the squared change from the last
// applied value is at least ListenerThreshold; the first call always
// applies. The device's listener takes the front vector negated.
//
// Software 3D (Soft3d, Soft3dNoAttenuation) each frame, d the distance from
// the listener to the sound: above MaxDistance -10000; below MinDistance,
// or Soft3dNoAttenuation, the VolumeAttenuation; else
// -10000 x ((d - min) / (max - min))^2.5 truncated (-10000 when max = min),
// ducked as every sound volume while the port ducks.
// Pan of a mono Soft3d sound: with a the listener's side axis (the first
// column of its location's rotation, CAudioZoneAccess::GetListenerLocation)
// and c the cosine between a and the direction to the sound (a Directional
// sound: its Direction), -10000 x c^2 for c > 0, else +10000 x c^2, held to
// -10000..10000.
//
// The music system, its composer and the port's performance are this port's
// own: the performance's master volume is the device's music volume. The
// music system is the General MIDI sound font the MIDI musics load (found
// under SoundFontFolder); without one there is no MIDI music. NewMusic makes
// a CAudioMusicMidi for a music of a MIDI file, a CAudioMusicMp3 for one of
// an mp3 file, and a CAudioMusicInteractive for an interactive music when the
// music system and its composer are there.
#pragma once

#include "audio/AudioPort.h"
#include "platform/sound/SoundDevice.h"

#include <string>

class CAudioPortDx8 : public CAudioPort
{
    MW_DECLARE_CLASS(CAudioPortDx8, 0x10006000)
public:
    static constexpr f32 ListenerThreshold = 1e-10f;

    CAudioPortDx8();
    ~CAudioPortDx8() override;

    using CAudioPort::GetListenerPosition;
    using CAudioPort::GetSoundVolume;

    void GetSoundVolume(s32& out) override;
    void SetSoundVolume(s32 volume) override;
    void GetMusicVolume(s32& out) override;
    void SetMusicVolume(s32 volume) override;
    void GetListenerOrientation(GmVec3& front, GmVec3& top) override;
    void SetListenerOrientation(const GmVec3& front, const GmVec3& top, bool immediate) override;
    void GetListenerPosition(GmVec3& out) override;
    void SetListenerPosition(const GmVec3& position, bool immediate) override;
    void GetListenerVelocity(GmVec3& out) override;
    void SetListenerVelocity(const GmVec3& velocity, u32 unused) override;
    void Init(CSystemWindow* window) override;
    void Shutdown() override;
    void Update() override;
    void NewSound(CPlugSound* sound) override;
    void NewMusic(CPlugMusicType* music) override;

    // The device's capabilities, read again on every call.
    const SSoundCaps& GetCaps();
    ISoundDevice* GetDevice() const { return m_Device.Get(); }
    CSoundBuffer* GetPrimaryBuffer() const { return m_Primary.Get(); }
    bool HasMusicSystem() const { return m_HasMusicSystem; }
    bool HasComposer() const { return m_HasComposer; }
    const std::string& GetSoundFontPath() const { return m_SoundFontPath; }

    // Where the ports look for the General MIDI sound font (tests point it
    // elsewhere); the system's folder by default.
    static void SetSoundFontFolder(const char* folder);
    static const char* GetSoundFontFolder();

protected:
    // The music system: the sound font found. Its composer: the interactive
    // music's.
    virtual bool CreateMusicSystem();
    virtual bool CreateComposer() { return true; }

private:
    // A CAudioMusicInteractive for the interactive music, with the music
    // system and its composer, on the platform's interactive music backend.
    void NewInteractiveMusic(CPlugMusicType* music);
    void UpdateSoft3d(CAudioSound* sound, const GmVec3& listener, const GmIso4* location);

    CSoundRef<ISoundDevice> m_Device;
    CSoundRef<CSoundBuffer> m_Primary;
    CSoundRef<CSoundListener> m_Listener3d;
    SSoundCaps m_Caps{};
    std::string m_SoundFontPath;
    bool m_HasMusicSystem = false;
    bool m_HasComposer = false;
    bool m_HasPerformance = false;
    // Whether a listener value was applied since Init.
    bool m_HasPosition = false;
    bool m_HasVelocity = false;
    bool m_HasOrientation = false;
};
