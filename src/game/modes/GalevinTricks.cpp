// CGalevin: the trick step (jumps, spins, flips, wheelies), the scoring,
// the counting of points and gold pans and the HUD effects.
#include "game/modes/Galevin.h"

void CGalevin::StepTricks()
{
    if (StepExitCountdownForTricks())
        return;
}

void CGalevin::StepTricksPlayer(u32) {}

void CGalevin::RespawnAtStart(u32) {}

void CGalevin::RespawnInPlace(u32) {}

void CGalevin::StartJump(u32) {}

void CGalevin::CountRotation(CGalevinPilotState&, const GmVec3&, const GmVec3&) {}

u32 CGalevin::ScoreJump(const CGalevinPilotState&, u32* messageKind)
{
    if (messageKind)
        *messageKind = 0;
    return 0;
}

void CGalevin::LandJump(u32) {}

void CGalevin::StepWheelie(u32) {}

void CGalevin::ShowEffect(u32, u32) {}

CSceneToy* CGalevin::SpawnHudIcon(CPlugSolid*, u32, u32, f32, f32)
{
    return nullptr;
}

void CGalevin::AddPoints(u32, u32) {}

void CGalevin::AddGoldPans(u32, u32) {}

void CGalevin::StepPoints() {}

void CGalevin::StepGoldPans() {}

void CGalevin::PlayHudSound(CPlugSound*) {}

const char* CGalevin::GetTrickText(u32)
{
    return nullptr;
}
