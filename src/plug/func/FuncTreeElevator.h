// CFuncTreeElevator: lifts a node between LevelCount equally spaced levels
// (level 0 at the start position, LevelHeight apart along MoveAxis), one
// level a LevelCount-th of the period: at each level it stands for the share
// MoveStepDuration of that time, then moves to the next level; from the top
// level it goes back down to level 0 in one move. Each call sets the node's
// translation, its velocity vector (CPlugTree::SetVelocity, units per
// second) and the bounding boxes from the node up to the top node.
//
// A move with a period or a level count of 0 has no duration: its speed is
// then 0. The phase is taken within [0, 0.99999]; the state slot is not
// used.
#pragma once

#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmVec3.h"
#include "plug/func/FuncTree.h"

class CFuncTreeElevator : public CFuncTree
{
    MW_DECLARE_CLASS(CFuncTreeElevator, 0x05032000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CFuncTree, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_LevelCount = ClassId,
        Member_LevelHeight,
        Member_MoveStepDuration,
        Member_MoveAxis,
    };
    // Without the axis, then with it.
    static constexpr u32 ChunkLevels = ClassId;
    static constexpr u32 ChunkLevelsAxis = ClassId + 1;

    CFuncTreeElevator();
    ~CFuncTreeElevator() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void Apply(f32 phase, CPlugTree* tree, FuncApplyState& state) override;

    // The distance along the axis and the speed (units per second) at the
    // phase.
    void GetPositionAndSpeed(f32 phase, f32& position, f32& speed) const;

    u32 GetLevelCount() const { return m_LevelCount; }
    void SetLevelCount(u32 count) { m_LevelCount = count; }
    f32 GetLevelHeight() const { return m_LevelHeight; }
    void SetLevelHeight(f32 height) { m_LevelHeight = height; }
    f32 GetMoveStepDuration() const { return m_MoveStepDuration; }
    void SetMoveStepDuration(f32 share) { m_MoveStepDuration = share; }
    const GmVec3& GetMoveAxis() const { return m_MoveAxis; }
    void SetMoveAxis(const GmVec3& axis) { m_MoveAxis = axis; }

private:
    u32 m_LevelCount = 1;
    f32 m_LevelHeight = 16.f;
    f32 m_MoveStepDuration = 1.f;
    GmVec3 m_MoveAxis = {0.f, 1.f, 0.f};
};
