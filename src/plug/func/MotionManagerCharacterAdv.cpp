/*
 * Binds the seven standard movement animations to player indices in the group named "Move" and
 * plays them by index. BindStandardAnims only looks the group and players up, so it must run after
 * the function manager has made them. The stored group pointer is checked against the manager's
 * list before each play, while the indices change only when BindStandardAnims runs again.
 */
#include "plug/func/MotionManagerCharacterAdv.h"

#include "plug/func/MotionGroupPlayers.h"

MW_REGISTER_CLASS(CMotionManagerCharacterAdv, CMotionManagerCharacter)

namespace
{
// Indexed by EStandardAnim, so the names must keep the enum's order.
const char* const s_StandardNames[CMotionManagerCharacterAdv::EStandardAnim_Count] = {
    "Falling", "Run", "Walk", "WalkBack", "Idle", "StrafeLeft", "StrafeRight"};
}

CMotionManagerCharacterAdv::CMotionManagerCharacterAdv()
{
    // Every index starts at -1, so a play before binding does nothing.
    for (s32& index : m_Indices)
        index = -1;
}

void CMotionManagerCharacterAdv::BindStandardAnims()
{
    m_MoveGroup = FindGroupPlayers(MwId::CreateFromName("Move"));
    for (u32 i = 0; i < EStandardAnim_Count; ++i)
        m_Indices[i] = m_MoveGroup ? m_MoveGroup->FindPlayer(MwId::CreateFromName(s_StandardNames[i])) : -1;
}

CMotionGroupPlayers* CMotionManagerCharacterAdv::GetMoveGroup() const
{
    // A group removed or replaced since the binding is not played.
    return HoldsGroupPlayers(m_MoveGroup) ? m_MoveGroup : nullptr;
}

void CMotionManagerCharacterAdv::PlayStandard(EStandardAnim anim)
{
    // An animation the group lacks changes nothing (the current one plays on).
    CMotionGroupPlayers* group = GetMoveGroup();
    if (group && m_Indices[anim] >= 0)
        group->PlayIndex(m_Indices[anim]);
}

u32 CMotionManagerCharacterAdv::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // The chunk holds nothing: it is accepted and left untouched on both read and write.
    if (chunkId == ChunkAdv)
        return 0;
    return CMotionManagerCharacter::ArchiveChunk(ar, chunkId);
}
