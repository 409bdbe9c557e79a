// CAudioMusic: the playing object of a music resource (CPlugMusicType). It
// joins the port's music list when it plays and leaves it when it stops,
// pauses, computes its volume from the resource's Volume (ducked while the
// port ducks) and fades in and out. Abstract: the players (MIDI, mp3,
// interactive) give the device side through the seven virtual operations.
//
// Fades run one step a frame (a fast-call command in the update buffer, 22)
// and count frames, not seconds. With Alpha and Beta, a fade in starting at
// the floor (-4000) comes to the target in n = ceil(Beta ln((target - floor)
// / Alpha)) steps, each v = target - Alpha e^((n - step) / Beta) truncated
// toward zero; a fade out gives v = target - Alpha e^(step / Beta) until v
// reaches the floor, where the music stops. A resource whose Volume is at or
// below the floor has nothing to climb: a fade in sets the target at once,
// plays the music and ends.
//
// The music is bound to its resource (not counted: the resource's release
// reaches the port, which deletes the object) and listens to it: the
// resource's volume notice runs UpdateVolume.
#pragma once

#include "audio/AudioNod.h"
#include "foundation/param/MwMemberInfo.h"

class CAudioPort;
class CMwCmdFastCall;
class CMwMemberPath;
class CPlugMusicType;

class CAudioMusic : public CAudioNod
{
    MW_DECLARE_CLASS(CAudioMusic, 0x10004000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_Play = ClassId,
        Member_Pause,
        Member_Stop,
        Member_FadeIn,
        Member_FadeOut,
        Member_IsPlaying,
    };

    // The volume a fade starts from (in) or ends at (out).
    static constexpr s32 DefaultFadeFloor = -4000;

    CAudioMusic();
    // Drops the fade command and stops listening to the resource.
    ~CAudioMusic() override;

    // ---- Virtual operations, in slot order ----
    // Clears the paused flag; joins the port's music list unless in it.
    virtual void Play();
    // Sets the paused flag.
    virtual void Pause();
    // Clears the paused flag, leaves the music list (order kept), drops the
    // fade, then OnStopped.
    virtual void Stop();
    virtual bool IsPlaying() { return false; }
    // volume = DuckVolume(the resource's Volume), stored, not applied.
    virtual void UpdateVolume();
    virtual void ApplyVolume(s32 volume) { (void)volume; }
    virtual void OnStopped() {}

    // ---- Resource and port ----
    // A new resource is kept and its NativeMusic becomes this music; the
    // music listens to it.
    void SetResource(CPlugMusicType* resource);
    CPlugMusicType* GetMusic() const;
    CAudioPort* GetPort() const { return m_Port; }
    void SetPort(CAudioPort* port) { m_Port = port; }
    // v, or its ducked value while the port ducks and the resource is not exempt.
    s32 DuckVolume(s32 v) const;

    // ---- Fades ----
    void FadeIn(f32 alpha, f32 beta);
    void FadeOut(f32 alpha, f32 beta);
    // The fade command's method: one step of the running fade.
    void FadeStep();
    bool IsFading() const;
    bool IsFadingIn() const { return m_FadeIn != 0; }
    u32 GetFadeStepCount() const { return m_FadeStep; }
    s32 GetFadeTarget() const { return m_FadeTarget; }
    s32 GetFadeFloor() const { return m_FadeFloor; }

    // ---- State ----
    s32 GetVolume() const { return m_Volume; }
    bool IsPaused() const { return m_IsPaused != 0; }

    // ---- CMwNod ----
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    // The resource's volume notice runs UpdateVolume; the rest goes to the
    // effect handling.
    void OnNodChanged(const u32* memberId, CMwNod* sender, const void* value) override;

    // The procedures' handlers: both real arguments, or nothing happens.
    void FadeInProc(CMwMemberPath* path);
    void FadeOutProc(CMwMemberPath* path);

protected:
    // Uninstalls and forgets the fade command.
    void DropFadeCommand();

    CAudioPort* m_Port = nullptr; // not counted: the port deletes the music
    s32 m_Volume = 0;
    CMwNodRef<CMwCmdFastCall> m_FadeCmd;
    s32 m_FadeFloor = DefaultFadeFloor;
    s32 m_FadeTarget = 0;
    u32 m_FadeStep = 0;
    u32 m_FadeIn = 0;
    f32 m_FadeAlpha = 0.f;
    f32 m_FadeBeta = 0.f;
    u32 m_FadeStartTime = 0;
    u32 m_IsPaused = 0;

private:
    // Starts the fade command and notes the time.
    void StartFadeCommand();
};
