/*
 * Implements the adventure player declared in the header. The constructor makes a step command on
 * the simulation-step scheme, which Setup installs and StopStep uninstalls. Contacts reported by
 * the character's listener only raise m_Grounded, and Step reads it and then clears it. Step first
 * turns the item from the turn intentions. It then runs a ground and air state machine that picks
 * the animation through the advanced manager.
 */
#include "game/modes/OldGamePlayerAdventure.h"

#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "geometry/GmMat3.h"
#include "hms/HmsContact.h"
#include "hms/HmsItem.h"
#include "plug/func/MotionManagerCharacterAdv.h"
#include "scene/toys/SceneToyCharacter.h"

MW_REGISTER_CLASS(COldGamePlayerAdventure, CGamePlayer)

COldGamePlayerAdventure::COldGamePlayerAdventure()
    : m_StepCommand(new CMwCmdFastCall(this, &COldGamePlayerAdventure::Step))
{
    m_StepCommand->SetScheme(EMwScheme_SimulationStep);
}

COldGamePlayerAdventure::~COldGamePlayerAdventure()
{
    StopStep();
    m_StepCommand.Reset();
}

CSceneToyCharacter* COldGamePlayerAdventure::GetCharacter() const
{
    return m_Mobil && m_Mobil->IsKindOf(CSceneToyCharacter::ClassId)
               ? static_cast<CSceneToyCharacter*>(m_Mobil)
               : nullptr;
}

void COldGamePlayerAdventure::SetMobil(CSceneMobil* mobil)
{
    // StopStep has to run while m_Mobil is still the old character, so that the listener is
    // released from that character and not from the new one.
    StopStep();
    CGamePlayer::SetMobil(mobil);
}

void COldGamePlayerAdventure::Setup()
{
    CSceneToyCharacter* character = GetCharacter();
    if (!character)
        return;
    m_StepCommand->Install();
    character->SetActiveManager(0);
    if (CHmsItem* item = character->GetItem())
    {
        item->SetCollisionGroup(3);
        item->SetDynamicType(1);
    }
    character->SetContactListener(this, &COldGamePlayerAdventure::OnCharacterContact);
    m_JumpTime = 0;
    m_GroundTime = 0;
    ResetInput();
}

void COldGamePlayerAdventure::ResetInput()
{
    m_Run = m_WalkBack = m_TurnLeft = m_TurnRight = m_Attack = m_Jump = 0;
    m_Airborne = 1;
}

void COldGamePlayerAdventure::StopStep()
{
    if (m_StepCommand)
        m_StepCommand->Uninstall();
    CSceneToyCharacter* character = GetCharacter();
    if (character)
        character->ReleaseContactListener(this);
}

void COldGamePlayerAdventure::OnCharacterContact(void* listener, CHmsContact* contact)
{
    // The listener is the this pointer registered in Setup, so the cast gets back the player.
    static_cast<COldGamePlayerAdventure*>(listener)->OnContact(contact);
}

void COldGamePlayerAdventure::OnContact(CHmsContact* contact)
{
    if (contact && contact->m_Normal.y > m_GroundLimit)
    {
        m_Grounded = 1;
        contact->m_Accepted = 0;
    }
}

void COldGamePlayerAdventure::Step()
{
    CSceneToyCharacter* character = GetCharacter();
    CHmsItem* item = character ? character->GetItem() : nullptr;
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    if (!item || !core)
        return;
    const CMwGameClock& clock = core->GetClock();
    const u32 now = *clock.GetTime();
    if (m_TurnLeft || m_TurnRight)
    {
        // The angle is the step period in milliseconds converted to seconds and scaled by the turn
        // speed. For example, a 10 ms step gives 10 × 0.001 × 1.5707964 ≈ 0.0157 rad.
        const f32 angle = static_cast<f32>(clock.GetStepPeriod()) * 0.001f * m_TurnSpeed;
        GmMat3 rotation;
        rotation.SetIdentity();
        rotation.RotateY(m_TurnLeft ? angle : -angle);
        item->Rotate(rotation);
    }
    CMotionManagerCharacter* active = character->GetActiveManager();
    // Without an advanced manager only the turn applies, and m_Grounded stays set until a later
    // step.
    if (!active || !active->IsKindOf(CMotionManagerCharacterAdv::ClassId))
        return;
    auto* manager = static_cast<CMotionManagerCharacterAdv*>(active);
    const auto playMove = [this, manager]()
    {
        if (m_Run)
            manager->PlayRun();
        else if (m_WalkBack)
            manager->PlayWalkBack();
        else
            manager->PlayIdle();
    };
    if (!m_Airborne)
    {
        if (m_Grounded)
        {
            // A contact in this step refreshes the ground time before the fall test, so a grounded
            // step never starts a fall.
            m_GroundTime = now;
            item->SetLinearVelocity({0.f, 0.f, 0.f});
        }
        // For example, with the last ground time at 1000 and a delay of 500, a fall starts once
        // now exceeds 1500.
        if (m_GroundTime + m_FallDelay < now)
        {
            manager->PlayFalling();
            m_JumpTime = now;
            m_Airborne = 1;
        }
        else if (m_Jump)
        {
            item->SetLinearVelocity({0.f, 0.f, 0.f});
            item->AddImpulseAt({0.f, m_JumpImpulse, m_JumpImpulse}, {0.f, 0.f, 0.f});
            manager->PlayFalling();
            m_JumpTime = now;
            m_Airborne = 1;
            m_Jump = 0;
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
    // The flag is cleared so that ground counts only if contacts arrive again before the next
    // step.
    m_Grounded = 0;
}
