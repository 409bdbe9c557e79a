// CAudioSoundDx8: the sound on the sound device layer (SoundDevice.h). It
// reports CAudioSound's class id and is not registered on its own.
//
// Buffer flags: a Hard3d sound starts from SoundBuffer_Hard3dSet (0x300B2)
// with the 3D algorithm of the port's Quality3d and is always placed in
// software; every other type starts from SoundBuffer_PlainSet (0x100A2).
// Placement follows the device's free hardware memory and static buffers
// (the headless device reports none: software). Mono Soft3d and
// Soft3dNoAttenuation sounds get pan control; a resource with effects gets
// effect control and loses static placement and frequency control.
#pragma once

#include "audio/AudioSound.h"

class CAudioSoundDx8 : public CAudioSound
{
public:
    CAudioSoundDx8();
    ~CAudioSoundDx8() override;

    bool IsPlaying() override;
    void Refresh(bool withFx) override;
    void ApplyVolume() override;
    void ApplyPosition() override;
    bool PlayBuffer() override;
    bool PauseBuffer() override;
    bool StopBuffer() override;
    void CreateBuffer() override;
    void ReleaseBuffer() override;
    void RecreateBuffer() override;
    void FillBuffer(CSoundSample* sample) override;
    void ApplyVelocity() override;
    void ApplyFrequency() override;
    void ApplyMode3d() override;
    void RecreateForType3d() override;
    void ApplyMinDistance() override;
    void ApplyMaxDistance() override;
    void ApplyConeOrientation() override;
    void ApplyConeAngles() override;
    void ApplyConeOutsideVolume() override;
    void GetPlayPosition(u32& out) override;

private:
    // The 3D side of a Hard3d sound's buffer (logged and null when it
    // cannot be had); null for other types.
    CSoundRef<CSound3dBuffer> Get3d();
};
