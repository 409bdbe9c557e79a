// CMotionPlaySoundMobil: the sound trigger track that plays each key's sound
// at its owner mobil's place plus the sound offset, through the installed
// scene access (PlaySoundAt). An owner that the access does not answer as a
// mobil, or no access installed, plays nothing.
#pragma once

#include "anim/MotionPlaySound.h"
#include "geometry/GmVec3.h"

class CMotionPlaySoundMobil : public CMotionPlaySound
{
    MW_DECLARE_CLASS(CMotionPlaySoundMobil, 0x0802F000)

public:
    CMotionPlaySoundMobil() = default;

    // For an owner (not none), makes empty sound keys when the track has
    // none; then stores the owner.
    void SetOwner(CMwNod* owner) override;
    void PlaySound(CMwNod* sound) override;

    const GmVec3& GetSoundOffset() const { return m_SoundOffset; }
    void SetSoundOffset(const GmVec3& offset) { m_SoundOffset = offset; }

private:
    GmVec3 m_SoundOffset{0.0f, 0.0f, 0.0f};
};
