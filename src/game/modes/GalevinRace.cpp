#include "game/modes/GalevinRace.h"

#include "game/GameStageAudio.h"
#include "game/GameStageTriggers.h"
#include "game/modes/GalevinCheckPoint.h"

MW_REGISTER_CLASS(CGalevinRace, CGameStage)

CGalevinRace::CGalevinRace() = default;

CGalevinRace::~CGalevinRace()
{
    SetMainCheckPoint(nullptr);
}

void CGalevinRace::OnDependencyReleased(CMwNod* nod)
{
    if (nod == m_MainCheckPoint)
        m_MainCheckPoint = nullptr;
    CGameStage::OnDependencyReleased(nod);
}

void CGalevinRace::AddDefaultProps()
{
    AddProp(new CGameStageTriggers);
    AddProp(new CGameStageAudio);
}

void CGalevinRace::SetMainCheckPoint(CGalevinCheckPoint* checkPoint)
{
    if (checkPoint == m_MainCheckPoint)
        return;
    if (m_MainCheckPoint)
        m_MainCheckPoint->DependantRemoveIfPresent(this);
    m_MainCheckPoint = checkPoint;
    if (m_MainCheckPoint)
        m_MainCheckPoint->DependantAdd(this);
}
