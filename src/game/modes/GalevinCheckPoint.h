// CGalevinCheckPoint: a contact trigger of the second racing mode's race;
// the checkpoints form a chain through NextCheckPoint.
#pragma once

#include "game/GameTriggerContact.h"

class CGalevinCheckPoint : public CGameTriggerContact
{
    MW_DECLARE_CLASS(CGalevinCheckPoint, 0x03063000)

public:
    CGalevinCheckPoint();
    ~CGalevinCheckPoint() override;

    void OnDependencyReleased(CMwNod* nod) override;

    // Watches the checkpoint as a dependency in place of the old one.
    void SetNextCheckPoint(CGalevinCheckPoint* checkPoint);
    CGalevinCheckPoint* GetNextCheckPoint() const { return m_NextCheckPoint; }

private:
    CGalevinCheckPoint* m_NextCheckPoint = nullptr; // a dependency
};
