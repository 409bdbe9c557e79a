/*
 * Implements the elevator. One chunk form reads the levels without the axis and the other reads
 * them with it. Apply turns the phase into a distance and a speed along MoveAxis through
 * GetPositionAndSpeed, then writes the velocity, the translation and the bounding boxes up the
 * parent chain.
 */
#include "plug/func/FuncTreeElevator.h"

#include "foundation/base/ClassicArchive.h"
#include "plug/tree/PlugTree.h"

#include <cmath>

MW_REGISTER_CLASS(CFuncTreeElevator, CFuncTree)

struct CFuncTreeElevator::SMwMembers
{
    using C = CFuncTreeElevator;
    static constexpr u32 Plain = MwAccess_Read | MwAccess_Write;
    static inline CMwMemberInfo LevelCount = MwMemberValue(EMwType_Natural, Member_LevelCount, "LevelCount",
                                                           MW_FIELD(C, m_LevelCount), "LevelCount", Plain);
    static inline CMwMemberInfo LevelHeight = MwMemberValue(EMwType_Real, Member_LevelHeight, "LevelHeight",
                                                            MW_FIELD(C, m_LevelHeight), "LevelHeight", Plain);
    static inline CMwMemberInfoRealRange MoveStepDuration =
        MwMemberRealRange(Member_MoveStepDuration, "MoveStepDuration", MW_FIELD(C, m_MoveStepDuration),
                          "MoveStepDuration", Plain, MwToolFlags_Default, 0.f, 1.f);
    static inline CMwMemberInfoVec3 MoveAxis =
        MwMemberVec3(Member_MoveAxis, "MoveAxis", MW_FIELD(C, m_MoveAxis), "MoveAxis", Plain);
    static inline CMwMemberInfo* const Table[] = {&LevelCount, &LevelHeight, &MoveStepDuration, &MoveAxis};
};
MW_REGISTER_MEMBERS(CFuncTreeElevator, CFuncTreeElevator::SMwMembers::Table)

CFuncTreeElevator::CFuncTreeElevator() = default;

CFuncTreeElevator::~CFuncTreeElevator() = default;

u32 CFuncTreeElevator::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ChunkLevels && chunkId != ChunkLevelsAxis)
        return CFuncTree::ArchiveChunk(ar, chunkId);
    ar.ArchiveNat32(&m_LevelCount);
    ar.ArchiveReal(&m_LevelHeight);
    ar.ArchiveReal(&m_MoveStepDuration);
    if (chunkId == ChunkLevelsAxis)
        ar.ArchiveReal(&m_MoveAxis.x, 3);
    return 0;
}

void CFuncTreeElevator::GetPositionAndSpeed(f32 phase, f32& position, f32& speed) const
{
    // Phase 1 (or a clock's value beyond it) stands for the end of the last
    // level; below 0 (or not a number) for the start.
    const f32 x = phase >= 0.f ? std::fmin(phase, 0.99999f) : 0.f;
    const f32 levels = static_cast<f32>(m_LevelCount);
    // p counts levels: k is the current level and f is the share of its time already spent.
    // Example: with 4 levels, MoveStepDuration 0.5 and phase 0.3, p = 1.2, so k = 1 and f = 0.2,
    // below 0.5, so the node stands at LevelHeight.
    const f32 p = levels * x;
    const f32 k = std::trunc(p);
    const f32 f = p - k;
    speed = 0.f;
    if (!(f >= m_MoveStepDuration)) // a share that is not a number stands too
    {
        position = k * m_LevelHeight;
        return;
    }
    // After the stand, w runs from 0 to 1 over the rest of the level's time. Example: with the
    // same setup at phase 0.45, p = 1.8 and w = (0.8 - 0.5) / 0.5 = 0.6, so the position is 0.4 x
    // LevelHeight + 1.2 x LevelHeight = 1.6 x LevelHeight.
    const f32 d = 1.f - m_MoveStepDuration;
    const f32 w = (f - m_MoveStepDuration) / d;
    // The move lasts the share d of one level's time, which is the period divided by the level
    // count.
    const f32 moveTime = d * GetPeriod() / levels;
    // No duration (period or level count 0): the move has no speed.
    const bool timed = moveTime > 0.f && std::isfinite(moveTime);
    // Below the top level the node climbs one LevelHeight. From the top it returns to 0 in one
    // move, so the position shrinks from k x LevelHeight and the speed is negative.
    if (k != levels - 1.f)
    {
        position = k * m_LevelHeight * (1.f - w) + (k + 1.f) * w * m_LevelHeight;
        if (timed)
            speed = m_LevelHeight / moveTime;
    }
    else
    {
        position = k * m_LevelHeight * (1.f - w);
        if (timed)
            speed = -(k * m_LevelHeight) / moveTime;
    }
}

void CFuncTreeElevator::Apply(f32 phase, CPlugTree* tree, FuncApplyState&)
{
    if (!tree)
        return;
    f32 position = 0.f;
    f32 speed = 0.f;
    GetPositionAndSpeed(phase, position, speed);
    tree->SetVelocity(m_MoveAxis * speed);
    tree->SetLocationTranslation(m_MoveAxis * position);
    // Each ancestor's box is updated as well, starting at the moved node.
    for (CPlugTree* node = tree; node; node = node->GetParent())
        node->UpdateBBox(false);
}
