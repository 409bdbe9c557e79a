// CGamePlayerCharacter: a player that walks a character toy (its mobil, a
// CSceneToyCharacter): in a fixed-period step it turns the character, makes
// it run, walk back, jump and fall from the movement flags its control
// writes, and picks the character's movement animation.
//
// The ground is found through the character's contact listener: a contact
// whose normal points up by more than the ground threshold counts as ground
// and is not resolved by the physics. Half a second without ground starts a
// fall; a landing needs more than 50 ms in the air.
//
// The walking step runs while the player holds a character: it starts when
// the player is given one (SetMobil) and stops when the player lets go of it
// (another mobil, none, Stop, destruction); letting go also clears the
// character's contact listener.
#pragma once

#include "game/GamePlayer.h"

class CMwCmdFastCall;
class CSceneToyCharacter;
struct CHmsContact;

class CGamePlayerCharacter : public CGamePlayer
{
    MW_DECLARE_CLASS(CGamePlayerCharacter, 0x03015000)

public:
    // The movement flags, by the action code that writes them.
    enum EMove : u32
    {
        Move_Forward,
        Move_Backward,
        Move_TurnLeft,
        Move_TurnRight,
        Move_Attack,
        Move_Jump,
        Move_Count,
    };
    static constexpr u32 CollisionGroup = 3;
    static constexpr u32 DynamicType = 1;
    static constexpr u32 LandingDelay = 50; // ms in the air before a landing counts

    CGamePlayerCharacter();
    // Stops the step on the character and clears its listener, then releases
    // the step command.
    ~CGamePlayerCharacter() override;

    // Lets go of the old character, then keeps the copy and, when it is a
    // character, starts walking it.
    void SetMobil(CSceneMobil* mobil) override;

    // The character (the mobil when it is a CSceneToyCharacter), else null.
    CSceneToyCharacter* GetCharacter() const;

    // Installs the step; the character's manager 0 active, its item in
    // collision group 3 with dynamic type 1, its contacts handed to this
    // player; times and flags 0, airborne. Nothing without a character.
    void Start();
    // Uninstalls the step and clears the character's listener when it is
    // this player.
    void Stop();
    // One step of the walk (scheme 133).
    void Step();
    // A contact of the character's item.
    void OnContact(CHmsContact* contact);
    static void OnCharacterContact(void* listener, CHmsContact* contact);

    CMwCmdFastCall* GetStepCommand() const { return m_StepCommand.Get(); }

    u32 m_Moves[Move_Count] = {};
    u32 m_OnGround = 0;
    u32 m_StateTime = 0;      // ms: last jump, fall or landing
    u32 m_LastGroundTime = 0; // ms
    u32 m_FallDelay = 500;    // ms
    f32 m_JumpImpulse = 800.f;
    f32 m_GroundThreshold = 0.49999994f; // cos 60 degrees as stored
    f32 m_TurnRate = 1.5707964f;         // rad/s
    u32 m_Airborne = 0;

private:
    // The character's listener cleared when it is this player.
    void LetGoOfCharacter();

    CMwNodRef<CMwCmdFastCall> m_StepCommand;
};
