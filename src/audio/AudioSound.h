// CAudioSound: the playing counterpart of one sound resource (a CPlugSound,
// primary or instance). The port makes one for each sound resource
// (CAudioPort::NewSound) and keeps it in its all-sounds list. It plays the
// resource's sample from one device buffer, whole (a static buffer filled
// once) or streamed (a one-second buffer refilled half a second at a time by
// a per-frame command while it plays), and follows the resource's changes
// through its change codes (CPlugSound::Change_*). Abstract: CAudioSoundDx8
// gives the device bodies and reports this class's id.
//
// A streamed sound's buffer is two half-buffers long; a half-buffer is half
// a second of sound (the format's average bytes a second shifted right by
// one). The stream stops at the end of a non-looping sample once the play
// cursor has reached the end offset in play order (it waits for the cursor
// to wrap when the end lies ahead of it in the other half).
#pragma once

#include "audio/AudioNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmVec3.h"

class CAudioPort;
class CMwCmdFastCall;
class CPlugSound;
class CSoundSample;

class CAudioSound : public CAudioNod
{
    MW_DECLARE_CLASS(CAudioSound, 0x10003000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_Play = ClassId,
        Member_Pause,
        Member_Stop,
        Member_IsPlaying,
    };

    CAudioSound();
    ~CAudioSound() override;

    // ---- Virtual operations, in slot order ----
    // Binds the port and the resource; the sound becomes the resource's
    // NativeSound; stream offsets 0.
    virtual void Init(CAudioPort* port, CPlugSound* resource);
    virtual bool IsPlaying() = 0;
    virtual void Refresh(bool withFx) = 0;
    // The effects let go; unless the resource NeedPreload, the buffer and the
    // resource's data are released. Takes the sound out of PlayingSounds.
    virtual void OnStopped();
    virtual void ApplyVolume() = 0;
    virtual void ApplyPosition() = 0;
    virtual bool PlayBuffer() = 0;
    virtual bool PauseBuffer() = 0;
    virtual bool StopBuffer() = 0;
    virtual void CreateBuffer() = 0;
    virtual void ReleaseBuffer() {}
    virtual void RecreateBuffer() = 0;
    virtual void FillBuffer(CSoundSample* sample) = 0;
    virtual void ApplyVelocity() = 0;
    virtual void ApplyFrequency() = 0;
    virtual void ApplyMode3d() = 0;
    virtual void RecreateForType3d() = 0;
    virtual void ApplyMinDistance() = 0;
    virtual void ApplyMaxDistance() = 0;
    virtual void ApplyConeOrientation() = 0;
    virtual void ApplyConeAngles() = 0;
    virtual void ApplyConeOutsideVolume() = 0;
    // Only for a 3D resource whose zone is a zone: registers the resource in
    // its zone (out of its previous one), or takes it out.
    virtual void UpdateZoneRegistration(bool registerIt);
    virtual void GetPlayPosition(u32& out) { out = 0; }

    // ---- Actions ----
    void Play();
    void Pause();
    void Stop();
    // The buffer released, the resource's data dropped, the resource and the
    // sound forget each other. The port lets go of the object afterwards.
    void Destroy();
    // The stream command's method.
    void StreamStep();
    // Seconds since the last stop (0 when never stopped).
    f32 GetTimeSinceStop() const;

    // ---- State ----
    CPlugSound* GetSound() const;
    CAudioPort* GetPort() const { return m_Port; }
    CSoundBuffer* GetBuffer() const { return m_Buffer.Get(); }
    bool IsPaused() const { return m_IsPaused != 0; }
    bool HasFrequencyControl() const { return m_HasFrequencyControl != 0; }
    bool IsEndReached() const { return m_EndReached != 0; }
    // Whether the stream waits for the cursor to reach the end offset.
    bool IsStopAtEndPending() const { return m_StopAtEnd != 0; }
    bool IsStreamCommandInstalled() const;
    u32 GetStreamReadOffset() const { return m_StreamReadOffset; }
    u32 GetStreamWriteOffset() const { return m_StreamWriteOffset; }
    s32 GetStreamEndOffset() const { return m_StreamEndOffset; }
    f32 GetStopTime() const { return m_StopTime; }
    // Half a second of the sample's sound in bytes (0 without sample).
    u32 GetHalfBufferSize() const;

    // ---- CMwNod ----
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    void OnNodChanged(const u32* memberId, CMwNod* sender, const void* value) override;

protected:
    // The frame time now, in seconds.
    static f32 FrameSeconds();
    void DropStreamCommand();

    CSoundRef<CSoundBuffer> m_Buffer;
    CAudioPort* m_Port = nullptr; // not counted: the port owns the sound
    f32 m_StopTime = -1.0f;
    u32 m_HasFrequencyControl = 0;
    CMwNodRef<CMwCmdFastCall> m_StreamCmd;
    u32 m_StreamReadOffset = 0;
    u32 m_StreamWriteOffset = 0;
    s32 m_StreamEndOffset = -1;
    u32 m_IsPaused = 0;
    u32 m_EndOfData = 0;
    u32 m_StopAtEnd = 0;
    u32 m_EndReached = 0;
    // While stop-at-end waits: the bytes the cursor still has to play before
    // the end offset, and where it stood at the last step.
    u32 m_BytesToEnd = 0;
    u32 m_LastCursor = 0;
};
