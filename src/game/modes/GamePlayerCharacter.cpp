/*
 * Drives a character toy for the player from a command run each simulation step. The step turns
 * the item by the turn flags. When the active motion manager is the advanced kind, it then runs a
 * small ground and air state machine: it zeroes velocity on ground, starts falls and jumps, and
 * picks run, walk-back, idle or falling animations. Ground comes only from the contact callback,
 * which sets m_OnGround between steps; Step reads it and clears it at its end, so each step sees
 * just the contacts reported since the last one. SetMobil wraps the base class swap in Stop and
 * Start so the listener and step always belong to the current character.
 */
#include "game/modes/GamePlayerCharacter.h"

#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "geometry/GmMat3.h"
#include "hms/HmsContact.h"
#include "hms/HmsItem.h"
#include "plug/func/MotionManagerCharacterAdv.h"
#include "scene/toys/SceneToyCharacter.h"

MW_REGISTER_CLASS(CGamePlayerCharacter, CGamePlayer)

namespace
{
u32 PlayerCharacterNow()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    // Milliseconds of the command clock; 0 without a command core, so every step time then stays
    // 0.
    return core ? *core->GetClock().GetTime() : 0;
}

f32 PlayerCharacterStepSeconds()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    // The simulation-step scheme period in seconds, e.g. a 10 ms period gives 0.01; 0 without a
    // core, which makes every turn zero.
    return core ? static_cast<f32>(core->GetSchemePeriodMs(EMwScheme_SimulationStep)) * 0.001f : 0.f;
}
} // namespace

CGamePlayerCharacter::CGamePlayerCharacter()
    : m_StepCommand(new CMwCmdFastCall(this, &CGamePlayerCharacter::Step))
{
    m_StepCommand->SetScheme(EMwScheme_SimulationStep);
}

CGamePlayerCharacter::~CGamePlayerCharacter()
{
    // Stop runs first, so the command is uninstalled and the listener cleared while the command
    // and character are still held.
    Stop();
    m_StepCommand.Reset();
}

CSceneToyCharacter* CGamePlayerCharacter::GetCharacter() const
{
    return m_Mobil && m_Mobil->IsKindOf(CSceneToyCharacter::ClassId)
               ? static_cast<CSceneToyCharacter*>(m_Mobil)
               : nullptr;
}

void CGamePlayerCharacter::SetMobil(CSceneMobil* mobil)
{
    // Stop runs before the base swap so the listener is released from the old character, not the
    // new one.
    Stop();
    CGamePlayer::SetMobil(mobil);
    Start();
}

void CGamePlayerCharacter::Start()
{
    CSceneToyCharacter* character = GetCharacter();
    if (!character)
        return;
    m_StepCommand->Install();
    character->SetActiveManager(0);
    if (CHmsItem* item = character->GetItem())
    {
        item->SetCollisionGroup(CollisionGroup);
        item->SetDynamicType(DynamicType);
    }
    character->SetContactListener(this, &CGamePlayerCharacter::OnCharacterContact);
    m_StateTime = 0;
    m_LastGroundTime = 0;
    for (u32& move : m_Moves)
        move = 0;
    // Starting airborne means the first ground state comes from the landing branch of Step: a
    // ground contact more than 50 ms after m_StateTime, which is 0 here.
    m_Airborne = 1;
}

void CGamePlayerCharacter::Stop()
{
    if (m_StepCommand)
        m_StepCommand->Uninstall();
    LetGoOfCharacter();
}

void CGamePlayerCharacter::LetGoOfCharacter()
{
    CSceneToyCharacter* character = GetCharacter();
    if (character)
        character->ReleaseContactListener(this);
}

void CGamePlayerCharacter::OnCharacterContact(void* listener, CHmsContact* contact)
{
    static_cast<CGamePlayerCharacter*>(listener)->OnContact(contact);
}

void CGamePlayerCharacter::OnContact(CHmsContact* contact)
{
    if (contact && contact->m_Normal.y > m_GroundThreshold)
    {
        m_OnGround = 1;
        // The ground contact has its accepted flag cleared; Step then holds the character on
        // ground by zeroing its velocity.
        contact->m_Accepted = 0;
    }
}

void CGamePlayerCharacter::Step()
{
    CSceneToyCharacter* character = GetCharacter();
    CHmsItem* item = character ? character->GetItem() : nullptr;
    if (!item)
        return;
    const u32 now = PlayerCharacterNow();
    if (m_Moves[Move_TurnLeft] || m_Moves[Move_TurnRight])
    {
        // Angle per step: with a 10 ms period, 0.01 s × 1.5708 rad/s ≈ 0.0157 rad. Left wins when
        // both turn flags are set.
        const f32 angle = PlayerCharacterStepSeconds() * m_TurnRate;
        GmMat3 rotation;
        rotation.SetIdentity();
        rotation.RotateY(m_Moves[Move_TurnLeft] ? angle : -angle);
        item->Rotate(rotation);
    }
    CMotionManagerCharacter* active = character->GetActiveManager();
    if (!active || !active->IsKindOf(CMotionManagerCharacterAdv::ClassId))
        return;
    auto* manager = static_cast<CMotionManagerCharacterAdv*>(active);
    const auto playMove = [this, manager]()
    {
        if (m_Moves[Move_Forward])
            manager->PlayRun();
        else if (m_Moves[Move_Backward])
            manager->PlayWalkBack();
        else
            manager->PlayIdle();
    };
    if (!m_Airborne)
    {
        if (m_OnGround)
        {
            m_LastGroundTime = now;
            item->SetLinearVelocity({0.f, 0.f, 0.f});
        }
        // A fall starts after m_FallDelay ms without ground: last ground at 1000 and now at 1501,
        // with the default 500, starts the fall.
        if (m_LastGroundTime + m_FallDelay < now)
        {
            manager->PlayFalling();
            m_StateTime = now;
            m_Airborne = 1;
        }
        else if (m_Moves[Move_Jump])
        {
            item->SetLinearVelocity({0.f, 0.f, 0.f});
            item->AddImpulseAt({0.f, m_JumpImpulse, m_JumpImpulse}, {0.f, 0.f, 0.f});
            manager->PlayFalling();
            m_StateTime = now;
            m_Airborne = 1;
            // The jump flag is consumed so a held press jumps once. m_OnGround is cleared here
            // because the early return skips the end of the step.
            m_Moves[Move_Jump] = 0;
            m_OnGround = 0;
            return;
        }
        else
        {
            playMove();
            m_Airborne = 0;
        }
    }
    else if (m_StateTime + LandingDelay < now && m_OnGround)
    {
        // Landing needs both a ground contact in this step and more than LandingDelay ms since the
        // jump or fall, so a contact at take-off does not land at once.
        m_Airborne = 0;
        m_LastGroundTime = now;
        playMove();
    }
    // Cleared each step, so ground must be reported again by the next contacts.
    m_OnGround = 0;
}
