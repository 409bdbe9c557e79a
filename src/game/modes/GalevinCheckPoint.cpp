#include "game/modes/GalevinCheckPoint.h"

MW_REGISTER_CLASS(CGalevinCheckPoint, CGameTriggerContact)

CGalevinCheckPoint::CGalevinCheckPoint() = default;

CGalevinCheckPoint::~CGalevinCheckPoint()
{
    SetNextCheckPoint(nullptr);
}

void CGalevinCheckPoint::OnDependencyReleased(CMwNod* nod)
{
    if (nod == m_NextCheckPoint)
        m_NextCheckPoint = nullptr;
    CGameTriggerContact::OnDependencyReleased(nod);
}

void CGalevinCheckPoint::SetNextCheckPoint(CGalevinCheckPoint* checkPoint)
{
    if (checkPoint == m_NextCheckPoint)
        return;
    if (m_NextCheckPoint)
        m_NextCheckPoint->DependantRemoveIfPresent(this);
    m_NextCheckPoint = checkPoint;
    if (m_NextCheckPoint)
        m_NextCheckPoint->DependantAdd(this);
}
