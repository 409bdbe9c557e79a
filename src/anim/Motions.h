// CMotions: several motions played as one. Least form: the motions (counted,
// in order), each given the list's owner; playing, stopping and reinstalling
// go to every one of them.
#pragma once

#include "anim/Motion.h"

class CMotions : public CMotion
{
    MW_DECLARE_CLASS(CMotions, 0x08028000)
public:
    CMotions() = default;

    void Play() override;
    void Stop() override;
    bool IsPlaying() const override;
    void SetOwner(CMwNod* owner) override;
    void CollectSkels(CFastBuffer<CMwNod*>& skels) override;
    bool MovesOwner() const override;
    void Reinstall() override;

    // Appends the motion (counted) and gives it the list's owner.
    void AddMotion(CMotion* motion);
    u32 GetMotionCount() const { return m_Motions.GetCount(); }
    CMotion* GetMotion(u32 index) const { return m_Motions[index].Get(); }

private:
    CFastBuffer<CMwNodRef<CMotion>> m_Motions;
};
