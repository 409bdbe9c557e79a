/*
 * Runs one brawler fighter on each step, using the intention fields its control writes. Setup
 * installs the step command, registers a contact callback on the character and looks up the move
 * group's animation indices by name. Step fires any pending sword blow, then hands the work to
 * FighterStep for enemies and the two named fighters, or to AllyStep for everyone else. Both turn
 * the item, push it at the speed of the playing animation while it has ground contact, start jumps
 * and falls, and pick the next animation. OnContact sets m_Grounded between steps and each step
 * clears it again; TakeHit lowers life.
 */
#include "game/modes/GameVorkadelPlayer.h"

#include "anim/MotionPlayer.h"
#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/nod/MwId.h"
#include "game/modes/GameVorkadel.h"
#include "geometry/GmMat3.h"
#include "hms/HmsContact.h"
#include "hms/HmsItem.h"
#include "plug/func/MotionGroupPlayers.h"
#include "plug/func/MotionManagerCharacter.h"
#include "plug/func/MotionManagerCharacterAdv.h"
#include "scene/toys/SceneToyCharacter.h"

MW_REGISTER_CLASS(CGameVorkadelPlayer, CGamePlayer)

const char* const CGameVorkadelPlayer::AnimNames[Anim_Count] = {
    "Run", "Walk", "WalkBack", "Idle", "SlashUp", "SlashRight", "Hit", "Death",
};

namespace
{
// The fighters that take the fighter step whatever their side.
const char* const s_VorkadelFighterNames[] = {"Brennix", "Grumok"};

// Current clock time, or 0 when no command core exists. All busy, blow, jump and ground times are
// measured on this clock.
u32 VorkadelFrameTime()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    return core ? *core->GetClock().GetTime() : 0;
}

// The step period, passed to the steps as dt to scale turning.
u32 VorkadelStepPeriod()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    return core ? core->GetClock().GetStepPeriod() : 0;
}
} // namespace

CGameVorkadelPlayer::CGameVorkadelPlayer()
    : m_StepCommand(new CMwCmdFastCall(this, &CGameVorkadelPlayer::Step))
{
    // The command calls Step, but it runs only after Setup installs it.
    m_StepCommand->SetScheme(StepScheme);
}

CGameVorkadelPlayer::~CGameVorkadelPlayer()
{
    ReleaseCharacterListener();
    m_StepCommand->Uninstall();
    m_StepCommand.Reset();
}

CSceneToyCharacter* CGameVorkadelPlayer::GetCharacter() const
{
    CSceneMobil* mobil = GetMobil();
    return mobil && mobil->IsKindOf(CSceneToyCharacter::ClassId) ? static_cast<CSceneToyCharacter*>(mobil)
                                                                 : nullptr;
}

void CGameVorkadelPlayer::ContactThunk(void* listener, CHmsContact* contact)
{
    // The listener pointer is the player that Setup registered, so the cast gives it back.
    static_cast<CGameVorkadelPlayer*>(listener)->OnContact(contact);
}

void CGameVorkadelPlayer::ReleaseCharacterListener()
{
    CSceneToyCharacter* character = GetCharacter();
    if (character)
        character->ReleaseContactListener(this);
}

void CGameVorkadelPlayer::Setup(CGameVorkadel* game)
{
    m_Game = game;
    m_StepCommand->Install();
    m_MoveGroup = nullptr;
    // Every index is reset to -1, meaning missing, so without a move group each Play does nothing.
    for (s32& index : m_AnimIndices)
        index = -1;
    if (CSceneToyCharacter* character = GetCharacter())
    {
        character->SetActiveManager(0);
        if (CHmsItem* item = character->GetItem())
        {
            item->SetCollisionGroup(3);
            item->SetDynamicType(1);
        }
        // From here on, ground contacts reach OnContact through ContactThunk.
        character->SetContactListener(this, &CGameVorkadelPlayer::ContactThunk);
        // Without an active manager there is no group to look in: nothing plays.
        if (CMotionManagerCharacter* manager = character->GetActiveManager())
            m_MoveGroup = manager->FindGroupPlayers(MwId::CreateFromName("Move"));
    }
    // Timers and the combo start over, so nothing from an earlier setup stays busy or fires a
    // blow.
    m_JumpTime = m_GroundTime = m_BusyUntil = m_Combo = m_BlowTime = 0;
    if (m_MoveGroup)
    {
        for (u32 i = 0; i < Anim_Count; ++i)
            m_AnimIndices[i] = m_MoveGroup->FindPlayer(MwId::CreateFromName(AnimNames[i]));
        // Run and Walk stand in for each other: with Run at 2 and Walk missing, Walk becomes 2. If
        // both are missing, both stay -1.
        if (m_AnimIndices[Anim_Walk] < 0)
            m_AnimIndices[Anim_Walk] = m_AnimIndices[Anim_Run];
        if (m_AnimIndices[Anim_Run] < 0)
            m_AnimIndices[Anim_Run] = m_AnimIndices[Anim_Walk];
    }
    ResetInput();
}

void CGameVorkadelPlayer::ResetInput()
{
    m_Run = m_Walk = m_WalkBack = m_Attack = m_Jump = 0;
    m_Turn = 0.f;
    // Starting airborne makes the step wait for a ground contact after the landing delay before it
    // plays a move.
    m_Airborne = 1;
}

void CGameVorkadelPlayer::StopStep()
{
    m_StepCommand->Uninstall();
    ReleaseCharacterListener();
}

s32 CGameVorkadelPlayer::GetPlayingIndex() const
{
    return m_MoveGroup ? m_MoveGroup->GetCurrentIndex() : -1;
}

bool CGameVorkadelPlayer::IsPlaying(u32 anim) const
{
    const s32 index = GetAnimIndex(anim);
    // A missing animation (-1) is never reported as playing, even when the group itself reports
    // -1.
    return index >= 0 && GetPlayingIndex() == index;
}

void CGameVorkadelPlayer::Play(u32 anim)
{
    const s32 index = GetAnimIndex(anim);
    if (m_MoveGroup && index >= 0)
        m_MoveGroup->PlayIndex(index);
}

u32 CGameVorkadelPlayer::ChooseMoveAnim() const
{
    if (m_Run)
        return Anim_Run;
    if (m_Walk)
        return Anim_Walk;
    if (m_WalkBack)
        return Anim_WalkBack;
    return Anim_Idle;
}

void CGameVorkadelPlayer::Step()
{
    // A dead fighter does nothing more, and any pending blow never fires.
    if (m_Life <= 0.f)
        return;
    const u32 now = VorkadelFrameTime();
    // m_BlowTime 0 means no blow is pending. A blow lands BlowDelay after its swing starts, and
    // the game's Attack decides what it reaches.
    if (m_BlowTime != 0 && m_BlowTime <= now)
    {
        m_BlowTime = 0;
        if (m_Game)
            m_Game->Attack(this, m_BlowDamage);
    }
    // Enemies (side 1) and the two named fighters take FighterStep; any other mobil takes
    // AllyStep.
    bool fighter = m_Side == 1;
    if (CSceneMobil* mobil = GetMobil(); !fighter && mobil)
        if (const MwId* id = mobil->GetMwIdPtr())
            for (const char* name : s_VorkadelFighterNames)
                fighter = fighter || *id == MwId::CreateFromName(name);
    if (fighter)
        FighterStep(now, VorkadelStepPeriod());
    else
        AllyStep(now, VorkadelStepPeriod());
    if (CSceneMobil* mobil = GetMobil())
        if (const GmIso4* location = mobil->GetLocation(mobil->GetSector()))
            if (location->m_Trans.y < VoidHeight && m_Life > 0.f)
            {
                LogLine.Clear();
                LogLine.Append(GetName().GetText() ? GetName().GetText() : "");
                LogLine.Append(" dies. (fallen in void)\r\n");
                LogFlush();
                m_Life = -1.f;
            }
}

void CGameVorkadelPlayer::FighterStep(u32 now, u32 dt)
{
    CHmsItem* item = GetMobil() ? GetMobil()->GetItem() : nullptr;
    if (item && m_Turn != 0.f)
    {
        GmMat3 rotation = GmMat3Identity;
        // Turning applies even while busy. With dt 10, m_TurnSpeed π and m_Turn 1, the item turns
        // 0.01·π ≈ 0.031 per step.
        rotation.RotateY(static_cast<f32>(dt) * 0.001f * m_TurnSpeed * m_Turn);
        item->Rotate(rotation);
    }
    // While busy with a swing, jump or hit, nothing else happens and this step's ground contact is
    // discarded.
    if (now <= m_BusyUntil)
    {
        m_Grounded = 0;
        return;
    }
    if (m_Attack && m_CanAttack)
    {
        // m_Combo counts blows started on consecutive free steps. The third (count 2) is the
        // upward slash with four times the damage, and a free step without an attack resets the
        // count.
        const bool third = m_Combo == 2;
        ++m_Combo;
        m_Attack = 0;
        const u32 blow = third ? Anim_SlashUp : Anim_SlashRight;
        Play(blow);
        // The busy span is the blow animation's period, or 0 when the animation or its player is
        // missing.
        u32 length = 0;
        const s32 index = GetAnimIndex(blow);
        if (m_MoveGroup && index >= 0)
            if (CMotionPlayer* player = m_MoveGroup->GetPlayer(static_cast<u32>(index)))
                if (CMotionCmdBase* clock = player->GetBaseCmd())
                    length = clock->GetPeriod();
        m_BusyUntil = now + length;
        m_BlowTime = now + BlowDelay;
        m_BlowDamage = third ? m_Damage * 4.f : m_Damage;
    }
    else
    {
        m_Combo = 0;
        if (!m_Airborne)
        {
            if (m_Grounded)
            {
                f32 v = 0.f;
                // The speed follows the animation chosen on an earlier step, so a new intention
                // changes the motion only after its animation starts.
                if (IsPlaying(Anim_Run))
                    v = RunSpeed;
                else if (IsPlaying(Anim_Walk))
                    v = WalkSpeed;
                else if (IsPlaying(Anim_WalkBack))
                    v = WalkBackSpeed;
                if (item)
                    item->SetLinearVelocity({0.f, 0.f, v});
                m_GroundTime = now;
            }
            // More than m_FallDelay since the last ground contact (500 by default) turns the
            // fighter airborne.
            if (m_GroundTime + m_FallDelay < now)
            {
                m_JumpTime = now;
                m_Airborne = 1;
            }
            else if (m_Jump)
            {
                if (item)
                {
                    item->SetLinearVelocity({0.f, 0.f, 0.f});
                    // Velocity is zeroed first, so the jump does not stack on the run; the impulse
                    // pushes up, and forward at half strength.
                    item->AddImpulseAt({0.f, m_JumpImpulse, m_JumpImpulse * 0.5f}, {0.f, 0.f, 0.f});
                }
                m_JumpTime = now;
                m_Jump = 0;
                m_BusyUntil = now + JumpBusy;
                m_Airborne = 1;
            }
            else
            {
                Play(ChooseMoveAnim());
                m_Airborne = 0;
            }
        }
        else if (m_JumpTime + LandingDelay < now && m_Grounded)
        {
            m_Airborne = 0;
            m_GroundTime = now;
            Play(ChooseMoveAnim());
        }
    }
    // Contacts set m_Grounded between steps; clearing it here makes each step see only the
    // contacts since the previous one.
    m_Grounded = 0;
}

void CGameVorkadelPlayer::AllyStep(u32 now, u32 dt)
{
    CSceneToyCharacter* character = GetCharacter();
    CMotionManagerCharacter* active = character ? character->GetActiveManager() : nullptr;
    // Allies need the advanced manager's standard animations; without it they only lose their
    // ground flag.
    if (!active || !active->IsKindOf(CMotionManagerCharacterAdv::ClassId))
    {
        m_Grounded = 0;
        return;
    }
    auto* manager = static_cast<CMotionManagerCharacterAdv*>(active);
    CHmsItem* item = character->GetItem();
    if (item && m_Turn != 0.f)
    {
        GmMat3 rotation = GmMat3Identity;
        rotation.RotateY(static_cast<f32>(dt) * 0.001f * m_TurnSpeed * m_Turn);
        item->Rotate(rotation);
    }
    auto playMove = [&]()
    {
        if (m_Run)
            manager->PlayRun();
        else if (m_Walk)
            manager->PlayWalk();
        else if (m_WalkBack)
            manager->PlayWalkBack();
        else
            manager->PlayIdle();
    };
    auto playing = [&](CMotionManagerCharacterAdv::EStandardAnim anim)
    {
        CMotionGroupPlayers* group = manager->GetMoveGroup();
        const s32 index = manager->GetStandardIndex(anim);
        return group && index >= 0 && group->GetCurrentIndex() == index;
    };
    if (now > m_BusyUntil)
    {
        if (!m_Airborne)
        {
            if (m_Grounded)
            {
                f32 v = 0.f;
                // Only Run and WalkBack give a speed here; any other standard animation leaves the
                // ally still.
                if (playing(CMotionManagerCharacterAdv::EStandardAnim_Run))
                    v = RunSpeed;
                else if (playing(CMotionManagerCharacterAdv::EStandardAnim_WalkBack))
                    v = WalkBackSpeed;
                if (item)
                    item->SetLinearVelocity({0.f, 0.f, v});
                m_GroundTime = now;
            }
            if (m_GroundTime + m_FallDelay < now)
            {
                m_JumpTime = now;
                m_Airborne = 1;
                // Both falling and jumping play the manager's falling animation.
                manager->PlayFalling();
            }
            else if (m_Jump)
            {
                if (item)
                {
                    item->SetLinearVelocity({0.f, 0.f, 0.f});
                    // The ally jump pushes forward as hard as up, twice the forward share of
                    // FighterStep.
                    item->AddImpulseAt({0.f, m_JumpImpulse, m_JumpImpulse}, {0.f, 0.f, 0.f});
                }
                manager->PlayFalling();
                m_JumpTime = now;
                m_Jump = 0;
                m_BusyUntil = now + JumpBusy;
                m_Airborne = 1;
            }
            else
            {
                playMove();
                m_Airborne = 0;
            }
        }
        else if (m_JumpTime + LandingDelay < now && m_Grounded)
        {
            m_Airborne = 0;
            m_GroundTime = now;
            playMove();
        }
    }
    m_Grounded = 0;
}

void CGameVorkadelPlayer::TakeHit(f32 damage)
{
    if (m_Life <= 0.f)
        return;
    const u32 now = VorkadelFrameTime();
    // Being hit cancels any blow still pending from this fighter's own swing.
    m_BlowTime = 0;
    m_Life -= damage;
    // A survivor is busy for HitBusy. A fighter brought to 0 or below logs its death and stays
    // busy for DeathBusy, and Step ignores it from then on.
    if (m_Life > 0.f)
    {
        m_BusyUntil = now + HitBusy;
        Play(Anim_Hit);
        return;
    }
    LogLine.Clear();
    LogLine.Append(GetName().GetText() ? GetName().GetText() : "");
    LogLine.Append(" dies.\r\n");
    LogFlush();
    m_BusyUntil = now + DeathBusy;
    Play(Anim_Death);
}

void CGameVorkadelPlayer::OnContact(CHmsContact* contact)
{
    // Only contacts whose normal points mostly up count as ground: with the default 0.5 limit,
    // surfaces tilted less than 60 degrees from flat.
    if (contact && contact->m_Normal.y > m_GroundLimit)
    {
        m_Grounded = 1;
        contact->m_Accepted = 0;
    }
}
