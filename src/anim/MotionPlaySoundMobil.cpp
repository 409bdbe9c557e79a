/*
 * Plays sound keys at the owner mobil's place: SetOwner makes empty sound keys for a real owner,
 * and PlaySound hands the owner, the sound and the offset to the scene access.
 */
#include "anim/MotionPlaySoundMobil.h"

#include "anim/FuncKeys.h"
#include "anim/MotionSceneAccess.h"

MW_REGISTER_CLASS(CMotionPlaySoundMobil, CMotionPlaySound)

void CMotionPlaySoundMobil::SetOwner(CMwNod* owner)
{
    if (owner && !GetKeysSound())
        SetKeysSound(CMwNodRef<CFuncKeys>(NewSoundKeys()).Get());
    CMotionPlaySound::SetOwner(owner);
}

void CMotionPlaySoundMobil::PlaySound(CMwNod* sound)
{
    CMotionSceneAccess* access = GetMotionSceneAccess();
    CMwNod* owner = GetOwner();
    if (!access || !owner || !sound || !access->IsMobil(owner))
        return;
    access->PlaySoundAt(owner, sound, &m_SoundOffset);
}
