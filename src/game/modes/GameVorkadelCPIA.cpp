/*
 * Drives one non-keyboard brawler fighter with random intentions. On each call, Think casts a
 * probe segment from just above the fighter along its facing through the sector's collision zone
 * and hands the line to the game to draw: green when clear, red and cut short at a hit. Once the
 * step clock passes m_NextDecision, Decide draws new values for the fighter's run, walk,
 * walk-back, turn, jump and attack fields. The fighter's own step reads those fields, so this
 * class moves nothing itself.
 */
#include "game/modes/GameVorkadelCPIA.h"

#include "foundation/base/MwRandom.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "game/modes/GameVorkadel.h"
#include "game/modes/GameVorkadelPlayer.h"
#include "hms/HmsCollisionZone.h"
#include "hms/HmsZone.h"
#include "scene/SceneMobil.h"
#include "scene/SceneSector.h"

MW_REGISTER_CLASS(CGameVorkadelCPIA, CGameControlPlayerIA)

struct CGameVorkadelCPIA::SMwMembers
{
    using C = CGameVorkadelCPIA;
    static inline CMwMemberInfoAction Action1 =
        MwMemberAction(Member_Action1, "Action1", MW_ACTION(C, Action1), "Action1", MwAccess_Write);
    static inline CMwMemberInfo* Table[] = {&Action1};
};
MW_REGISTER_MEMBERS(CGameVorkadelCPIA, CGameVorkadelCPIA::SMwMembers::Table)

CGameVorkadelCPIA::CGameVorkadelCPIA() = default;

CGameVorkadelCPIA::~CGameVorkadelCPIA() = default;

void CGameVorkadelCPIA::Think()
{
    CGamePlayer* player = GetGamePlayer();
    // Only a CGameVorkadelPlayer carries the intention fields, so any other player is left alone.
    if (!player || !player->IsKindOf(CGameVorkadelPlayer::ClassId))
        return;
    auto* fighter = static_cast<CGameVorkadelPlayer*>(player);
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    // Without the command core t stays 0, and since m_NextDecision starts at 0 the test at the end
    // then never lets Decide run.
    const u32 t = core ? *core->GetClock().GetStepTime() : 0;
    if (CSceneMobil* mobil = fighter->GetMobil())
    {
        CSceneSector* sector = mobil->GetSector();
        const GmIso4* location = sector ? mobil->GetLocation(sector) : nullptr;
        if (location)
        {
            const GmVec3 eye = location->m_Trans + GmVec3{0.f, ProbeHeight, 0.f};
            // Column 2 of the rotation is the mobil's local Z axis, scaled here to the probe's
            // full length.
            GmVec3 ray = location->m_Rot.GetColumn(2) * ProbeLength;
            f32 colour[4] = {0.f, 1.f, 0.f, 1.f};
            CHmsZone* zone = sector->GetZone();
            CHmsCollisionZone* collision = zone ? zone->GetCollisionZone() : nullptr;
            f32 fraction = 1.f;
            // On a hit, fraction tells how far along the segment the hit lies; scaling the ray by
            // it ends the drawn line at the obstacle, e.g. 0.3 gives a 3-unit line.
            if (collision && collision->CastSegment(ProbeGroup, eye, ray, fraction))
            {
                ray = ray * fraction;
                colour[0] = 1.f;
                colour[1] = 0.f;
            }
            if (CGameVorkadel* game = fighter->m_Game)
                game->AddHitLine(eye, eye + ray, colour);
        }
    }
    // A decision happens only once t has moved strictly past m_NextDecision.
    if (m_NextDecision >= t)
        return;
    Decide(t);
}

void CGameVorkadelCPIA::Decide(u32 t)
{
    CGamePlayer* player = GetGamePlayer();
    if (!player || !player->IsKindOf(CGameVorkadelPlayer::ClassId))
        return;
    auto* fighter = static_cast<CGameVorkadelPlayer*>(player);
    CMwRandom& random = GetMwRandom();
    auto draw = [&random]() { return static_cast<f32>(random.Next()); };
    // Sets the next wait. With a draw of 16384, 16384/32768*1701+300 = 1150.5, so the next
    // decision comes 1150 after t.
    m_NextDecision = t + static_cast<u32>(draw() / 32768.f * 1701.f + 300.f);
    // Each flag scales the draw to the 0..4 range, floors it and keeps the low bit, so odd results
    // set the flag. A draw of 10000 gives 1.22, which floors to 1, so the flag is on.
    fighter->m_Walk = static_cast<u32>(draw() / 32768.f * 4.f) & 1u;
    fighter->m_Run = static_cast<u32>(draw() / 32768.f * 4.f) & 1u;
    fighter->m_WalkBack = static_cast<u32>(draw() / 32768.f * 4.f) & 1u;
    // Maps a draw of 0 to -1 and a draw of 32767 to +1.
    fighter->m_Turn = draw() / 32767.f * 2.f - 1.f;
    // Jump keeps bit 4 of the floored value, so only the top slice of draws jumps. From 26215 up,
    // the draw scaled by 5 floors to 4.
    fighter->m_Jump = static_cast<u32>(draw() / 32768.f * 5.f) & 4u;
    fighter->m_Attack = static_cast<u32>(draw() / 32768.f * 4.f) & 1u;
}
