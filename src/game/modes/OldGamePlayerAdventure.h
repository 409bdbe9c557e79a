// COldGamePlayerAdventure: a player of the adventure mode, walking its
// character toy (its mobil) every 10 ms from the intentions its control
// writes: turns, runs, walks back, jumps and falls, with the movement
// animation chosen through the character's advanced manager. The movement
// over the ground comes from the animations: on the ground the character's
// linear velocity is held at zero.
//
// Ground contacts come through the character's contact listener: a normal
// pointing up by more than the ground limit counts and is not resolved. Half
// a second without ground starts a fall; a landing needs more than 50 ms in
// the air.
//
// The application calls Setup once the player has its character and control.
// The player lets go of its character (its listener cleared, the step out)
// on StopStep, on a new mobil and at its end.
#pragma once

#include "game/GamePlayer.h"

class CMwCmdFastCall;
class CSceneToyCharacter;
struct CHmsContact;

class COldGamePlayerAdventure : public CGamePlayer
{
    MW_DECLARE_CLASS(COldGamePlayerAdventure, 0x0304D000)

public:
    static constexpr u32 LandingDelay = 50; // ms

    COldGamePlayerAdventure();
    // StopStep, then the step command released.
    ~COldGamePlayerAdventure() override;

    // StopStep on the old character, then the copy kept.
    void SetMobil(CSceneMobil* mobil) override;
    // The mobil when it is a character, else null.
    CSceneToyCharacter* GetCharacter() const;

    // Step installed; manager 0 active; the item in collision group 3 with
    // dynamic type 1; contacts handed to this player; times 0; ResetInput.
    // Nothing without a character.
    void Setup();
    // The six intentions cleared, airborne.
    void ResetInput();
    // One step (scheme 133).
    void Step();
    void OnContact(CHmsContact* contact);
    static void OnCharacterContact(void* listener, CHmsContact* contact);
    // The step uninstalled; the character's listener cleared when it is
    // this player.
    void StopStep();

    CMwCmdFastCall* GetStepCommand() const { return m_StepCommand.Get(); }

    u32 m_Run = 0;
    u32 m_WalkBack = 0;
    u32 m_TurnLeft = 0;
    u32 m_TurnRight = 0;
    u32 m_Attack = 0;
    u32 m_Jump = 0;
    u32 m_Grounded = 0;
    u32 m_JumpTime = 0;   // ms: last jump or fall start
    u32 m_GroundTime = 0; // ms: last grounded step or landing
    u32 m_FallDelay = 500;
    f32 m_JumpImpulse = 800.f;
    f32 m_GroundLimit = 0.49999994f; // cos 60 degrees as stored
    f32 m_TurnSpeed = 1.5707964f;    // rad/s
    u32 m_Airborne = 0;

private:
    CMwNodRef<CMwCmdFastCall> m_StepCommand;
};
