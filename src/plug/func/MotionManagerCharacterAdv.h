// CMotionManagerCharacterAdv: the character manager with the standard
// movement set. BindStandardAnims finds the group players named "Move" and
// in it the players "Falling", "Run", "Walk", "WalkBack", "Idle",
// "StrafeLeft" and "StrafeRight"; the character's controls then switch
// among them by one call each (nothing without a move group or for an
// animation the group lacks: the current animation plays on).
#pragma once

#include "plug/func/MotionManagerCharacter.h"

class CMotionManagerCharacterAdv : public CMotionManagerCharacter
{
    MW_DECLARE_CLASS(CMotionManagerCharacterAdv, 0x08047000)
    MW_CHUNK_LIST(CMotionManagerCharacter, {ClassId, MwChunk_ReadWrite})

public:
    // Empty.
    static constexpr u32 ChunkAdv = ClassId;

    enum EStandardAnim : u32
    {
        EStandardAnim_Falling,
        EStandardAnim_Run,
        EStandardAnim_Walk,
        EStandardAnim_WalkBack,
        EStandardAnim_Idle,
        EStandardAnim_StrafeLeft,
        EStandardAnim_StrafeRight,
        EStandardAnim_Count,
    };

    CMotionManagerCharacterAdv();

    // The move group and the seven indices (-1 when absent).
    void BindStandardAnims() override;

    void PlayFalling() { PlayStandard(EStandardAnim_Falling); }
    void PlayRun() { PlayStandard(EStandardAnim_Run); }
    void PlayWalk() { PlayStandard(EStandardAnim_Walk); }
    void PlayIdle() { PlayStandard(EStandardAnim_Idle); }
    void PlayWalkBack() { PlayStandard(EStandardAnim_WalkBack); }
    void PlayStrafeLeft() { PlayStandard(EStandardAnim_StrafeLeft); }
    void PlayStrafeRight() { PlayStandard(EStandardAnim_StrafeRight); }

    // The move group while the manager holds it, else null.
    CMotionGroupPlayers* GetMoveGroup() const;
    s32 GetStandardIndex(EStandardAnim anim) const { return m_Indices[anim]; }

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

private:
    // PlayIndex of the move group with the animation's index.
    void PlayStandard(EStandardAnim anim);

    CMotionGroupPlayers* m_MoveGroup = nullptr; // not counted: one of the manager's
    s32 m_Indices[EStandardAnim_Count];
};
