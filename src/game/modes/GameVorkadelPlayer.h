// CGameVorkadelPlayer: one fighter of the brawler. Its mobil is a character
// toy moved by physics (turned directly, pushed along its facing and by a
// jump impulse) and animated through the active character manager's "Move"
// group. Its control only sets the intention fields; the step (every 10 ms)
// turns them into movement, animation and sword blows, and TakeHit takes
// damage.
#pragma once

#include "foundation/cmd/MwCmdFastCall.h"
#include "game/GamePlayer.h"

#include <numbers>

class CGameVorkadel;
class CMotionGroupPlayers;
class CSceneToyCharacter;
struct CHmsContact;

class CGameVorkadelPlayer : public CGamePlayer
{
    MW_DECLARE_CLASS(CGameVorkadelPlayer, 0x03023000)

public:
    // The animations of the move group, in the order of the index table.
    enum EAnim : u32
    {
        Anim_Run = 0,
        Anim_Walk,
        Anim_WalkBack,
        Anim_Idle,
        Anim_SlashUp,
        Anim_SlashRight,
        Anim_Hit,
        Anim_Death,
        Anim_Count,
    };
    static const char* const AnimNames[Anim_Count];

    static constexpr u32 StepScheme = 133;
    static constexpr f32 DefaultLife = 10.f;
    static constexpr f32 DefaultJumpImpulse = 500.f;
    static constexpr f32 DefaultGroundLimit = 0.5f; // cos(pi / 3)
    static constexpr f32 DefaultTurnSpeed = std::numbers::pi_v<f32>;
    static constexpr u32 DefaultFallDelay = 500;
    static constexpr f32 RunSpeed = 3.453f;
    static constexpr f32 WalkSpeed = 1.7f;
    static constexpr f32 WalkBackSpeed = -1.5f;
    static constexpr u32 BlowDelay = 200;
    static constexpr u32 JumpBusy = 50;
    static constexpr u32 LandingDelay = 50;
    static constexpr u32 HitBusy = 750;
    static constexpr u32 DeathBusy = 2500;
    static constexpr f32 VoidHeight = -25.f;

    CGameVorkadelPlayer();
    // Lets go of the character's contacts, uninstalls and drops the step.
    ~CGameVorkadelPlayer() override;

    // Called by the stage once the player has its mobil and control.
    void Setup(CGameVorkadel* game);
    void ResetInput();
    void TakeHit(f32 damage);
    // The timed step (scheme 133).
    void Step();
    void OnContact(CHmsContact* contact);
    // Uninstalls the step and lets go of the character's contacts.
    void StopStep();

    CSceneToyCharacter* GetCharacter() const;
    CMwCmdFastCall* GetStepCommand() const { return m_StepCommand.Get(); }
    CMotionGroupPlayers* GetMoveGroup() const { return m_MoveGroup; }
    s32 GetAnimIndex(u32 anim) const { return anim < Anim_Count ? m_AnimIndices[anim] : -1; }
    // The index the move group plays now (-1 without a group).
    s32 GetPlayingIndex() const;
    bool IsPlaying(u32 anim) const;
    void Play(u32 anim);

    // ---- Fields (read and set by the application, the stage and controls) ----
    CGameVorkadel* m_Game = nullptr; // not counted
    u32 m_Run = 0;
    u32 m_Walk = 0;
    u32 m_WalkBack = 0;
    f32 m_Turn = 0.f; // -1..1, positive turns left
    u32 m_Attack = 0;
    u32 m_Jump = 0;
    f32 m_Life = DefaultLife;
    u32 m_Side = 0; // 0 heroes and allies, 1 enemies
    u32 m_CanAttack = 1;
    f32 m_Damage = 0.f;
    f32 m_Range = 0.f;
    u32 m_Grounded = 0;
    u32 m_JumpTime = 0;
    u32 m_GroundTime = 0;
    u32 m_FallDelay = DefaultFallDelay;
    u32 m_BusyUntil = 0;
    u32 m_Combo = 0;
    f32 m_JumpImpulse = DefaultJumpImpulse;
    f32 m_GroundLimit = DefaultGroundLimit;
    f32 m_TurnSpeed = DefaultTurnSpeed;
    u32 m_Airborne = 0;
    u32 m_BlowTime = 0;
    f32 m_BlowDamage = 0.f;

private:
    static void ContactThunk(void* listener, CHmsContact* contact);
    void ReleaseCharacterListener();
    void FighterStep(u32 now, u32 dt);
    void AllyStep(u32 now, u32 dt);
    // Run, Walk, WalkBack or Idle from the intentions.
    u32 ChooseMoveAnim() const;

    CMwNodRef<CMwCmdFastCall> m_StepCommand;
    CMotionGroupPlayers* m_MoveGroup = nullptr; // the manager's
    s32 m_AnimIndices[Anim_Count] = {-1, -1, -1, -1, -1, -1, -1, -1};
};
