// CGalevinRace: the race stage of the second racing mode: a stage whose
// triggers prop holds a chain of checkpoints and the bonuses, and whose
// first checkpoint of a lap is MainCheckPoint.
#pragma once

#include "game/GameStage.h"

class CGalevinCheckPoint;

class CGalevinRace : public CGameStage
{
    MW_DECLARE_CLASS(CGalevinRace, 0x03062000)

public:
    CGalevinRace();
    ~CGalevinRace() override;

    void OnDependencyReleased(CMwNod* nod) override;

    // A triggers prop and an audio prop.
    void AddDefaultProps() override;

    // Watches the checkpoint as a dependency in place of the old one.
    void SetMainCheckPoint(CGalevinCheckPoint* checkPoint);
    CGalevinCheckPoint* GetMainCheckPoint() const { return m_MainCheckPoint; }

    u32 m_LapCount = 0;

private:
    CGalevinCheckPoint* m_MainCheckPoint = nullptr; // a dependency
};
