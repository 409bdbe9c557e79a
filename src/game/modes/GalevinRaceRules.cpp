// CGalevin: the rules of the race: checkpoints, laps, bonuses and the end
// of a speed boost.
#include "game/modes/Galevin.h"

#include "game/modes/GalevinBonus.h"
#include "game/modes/GalevinCheckPoint.h"
#include "game/modes/GalevinRace.h"

s32 CGalevin::FindTriggerPlayer(CGameTrigger*) const
{
    return -1;
}

void CGalevin::OnCheckPoint(CGalevinCheckPoint*) {}

void CGalevin::AddLap(u32 playerIndex)
{
    if (CGalevinPilotState* state = GetPilotState(playerIndex))
        ++state->m_Laps;
}

void CGalevin::OnBonus(CGalevinBonus*) {}

void CGalevin::StartBoost(u32) {}

void CGalevin::StepBoostEnd() {}
