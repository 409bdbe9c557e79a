/*
 * A computer control for an adventure player that acts by chance. Think waits until the step clock
 * passes m_NextDecision, then draws a new delay and a toggle index from the shared generator,
 * flips that toggle and either switches the camera link or writes the toggle's 0 or 1 into one of
 * the player's intentions. The camera methods forward to the adventure helpers shared with the
 * keyboard control, and the member table exposes the link switch, Bool1 and Action1 by member id.
 */
#include "game/modes/GameAdventureControlPlayerVorkadel.h"

#include "foundation/base/MwRandom.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "game/modes/GameAdventureControlPlayer.h"
#include "game/modes/OldGamePlayerAdventure.h"

MW_REGISTER_CLASS(CGameAdventureControlPlayerVorkadel, CGameControlPlayerIA)

struct CGameAdventureControlPlayerVorkadel::SMwMembers
{
    using C = CGameAdventureControlPlayerVorkadel;
    // Writing this action member runs NextCameraLink, the same switch the toggle of index 4 makes.
    static inline CMwMemberInfoAction ToggleCameraLink =
        MwMemberAction(Member_ToggleCameraLink, "ToggleCameraLink", MW_ACTION(C, NextCameraLink),
                       "ToggleCameraLink", MwAccess_Write);
    static inline CMwMemberInfo Bool1 = MwMemberValue(
        EMwType_Bool, Member_Bool1, "Bool1", MW_FIELD(C, m_Bool1), "Bool1", MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfoAction Action1 =
        MwMemberAction(Member_Action1, "Action1", MW_ACTION(C, Action1), "Action1", MwAccess_Write);
    static inline CMwMemberInfo* Table[] = {&ToggleCameraLink, &Bool1, &Action1};
};
MW_REGISTER_MEMBERS(CGameAdventureControlPlayerVorkadel,
                    CGameAdventureControlPlayerVorkadel::SMwMembers::Table)

CGameAdventureControlPlayerVorkadel::CGameAdventureControlPlayerVorkadel() = default;

CGameAdventureControlPlayerVorkadel::~CGameAdventureControlPlayerVorkadel() = default;

COldGamePlayerAdventure* CGameAdventureControlPlayerVorkadel::GetAdventurePlayer() const
{
    return m_GamePlayer && m_GamePlayer->IsKindOf(COldGamePlayerAdventure::ClassId)
               ? static_cast<COldGamePlayerAdventure*>(m_GamePlayer)
               : nullptr;
}

void CGameAdventureControlPlayerVorkadel::Think()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    if (!core)
        return;
    const u32 now = *core->GetClock().GetStepTime();
    if (now <= m_NextDecision)
        return;
    CMwRandom& random = GetMwRandom();
    // A draw r gives r / 32768 * 1701 + 300 ms, truncated: r = 16384 waits 300 + 850.5, so 1150
    // ms.
    m_NextDecision = now + static_cast<u32>(static_cast<f32>(random.Next()) / 32768.f * 1701.f + 300.f);
    const u32 k = static_cast<u32>(static_cast<f32>(random.Next()) / 32768.f * 7.f);
    // Indices of 7 or more flip nothing, but the decision time has already moved on, so that turn
    // is lost.
    if (k >= ToggleCount)
        return;
    m_Toggles[k] = m_Toggles[k] == 0 ? 1 : 0;
    const u32 v = m_Toggles[k];
    // Index 4 only drives the camera: the link advances on the flip to 1, so on every second draw
    // of 4.
    if (k == 4)
    {
        if (v == 1)
            NextCameraLink();
        return;
    }
    // A data file may pair this control with another kind of player.
    COldGamePlayerAdventure* player = GetAdventurePlayer();
    if (!player)
        return;
    // Index 6 flips its toggle but has no case here, so it changes nothing on the player.
    switch (k)
    {
    case 0:
        player->m_Run = v;
        break;
    case 1:
        player->m_WalkBack = v;
        break;
    case 2:
        player->m_TurnLeft = v;
        break;
    case 3:
        player->m_TurnRight = v;
        break;
    case 5:
        player->m_Jump = v;
        break;
    default:
        break;
    }
}

void CGameAdventureControlPlayerVorkadel::SetupCameraForGame(CGameApp* game)
{
    AdventureSetupCamera(*this, game, m_InitialCameraLink);
}

void CGameAdventureControlPlayerVorkadel::SelectCameraLink(u32 index)
{
    AdventureSelectCameraLink(*this, index);
}

void CGameAdventureControlPlayerVorkadel::NextCameraLink()
{
    AdventureNextCameraLink(*this);
}

void CGameAdventureControlPlayerVorkadel::Action1() {}
