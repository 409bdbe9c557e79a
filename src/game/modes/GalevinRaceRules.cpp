// CGalevin: the rules of the race: checkpoints, laps, bonuses and the end
// of a speed boost.
#include "game/modes/Galevin.h"

#include "game/GamePlayer.h"
#include "game/GameRecording.h"
#include "game/modes/GalevinBonus.h"
#include "game/modes/GalevinCheckPoint.h"
#include "game/modes/GalevinRace.h"

s32 CGalevin::FindTriggerPlayer(CGameTrigger* trigger) const
{
    if (!trigger || !trigger->IsKindOf(CGameTriggerContact::ClassId))
        return -1;
    CSceneMobil* collided = static_cast<CGameTriggerContact*>(trigger)->GetLastCollidedMobil();
    if (!collided)
        return -1;
    const u32 count = m_PlayerCount < GetPlayerCount() ? m_PlayerCount : GetPlayerCount();
    for (u32 i = 0; i < count; ++i)
    {
        CGamePlayer* player = GetPlayer(i);
        if (player && player->GetMobil() == collided)
            return static_cast<s32>(i);
    }
    return -1;
}

// The pilot's expectation moves on to the fired checkpoint's next one,
// whichever checkpoint it expected; passing onto the main checkpoint is a lap.
void CGalevin::OnCheckPoint(CGalevinCheckPoint* checkPoint)
{
    const s32 index = FindTriggerPlayer(checkPoint);
    CGalevinPilotState* state = index >= 0 ? GetPilotState(static_cast<u32>(index)) : nullptr;
    if (!state)
        return;
    if (state->m_NextCheckPoint)
        state->m_NextCheckPoint->SwitchOff();
    CGalevinCheckPoint* next = checkPoint->GetNextCheckPoint();
    state->m_NextCheckPoint = next;
    if (next)
    {
        next->SwitchOn();
        if (m_Race && next == m_Race->GetMainCheckPoint())
            AddLap(static_cast<u32>(index));
    }
    MarkNextCheckPoints();
}

void CGalevin::AddLap(u32 playerIndex)
{
    if (CGalevinPilotState* state = GetPilotState(playerIndex))
        ++state->m_Laps;
}

void CGalevin::OnBonus(CGalevinBonus* bonus)
{
    const s32 index = FindTriggerPlayer(bonus);
    if (index < 0 || !GetPilotState(static_cast<u32>(index)))
        return;
    const u32 player = static_cast<u32>(index);
    switch (bonus->m_BonusType)
    {
    case GalevinBonus_Heart:
        AddPoints(1, player);
        break;
    case GalevinBonus_Gold:
        AddGoldPans(1, player);
        break;
    case GalevinBonus_Special:
        ShowEffect(Effect_Groovy, player);
        StartBoost(player);
        break;
    default:
        break;
    }
}

// A second boost restarts the time without raising the speed further:
// ApplyGas takes the boosted top speed from the reference speed.
void CGalevin::StartBoost(u32 playerIndex)
{
    CGalevinPilotState* state = GetPilotState(playerIndex);
    if (!state || !GetYacht(playerIndex))
        return;
    state->m_BoostStart = GameStepTime();
}

void CGalevin::StepBoostEnd()
{
    const u32 now = GameStepTime();
    for (u32 i = 0; i < m_PilotStates.GetCount(); ++i)
    {
        CGalevinPilotState& state = m_PilotStates[i];
        if (state.m_BoostStart != CGalevinPilotState::NoTime && state.m_BoostStart + BoostDurationMs < now)
            state.m_BoostStart = CGalevinPilotState::NoTime;
    }
}
