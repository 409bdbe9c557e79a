/*
 * Keeps a level's cut scenes in an exact array that holds one reference per element, and exposes
 * the array as the CutScenes member. Appending and removing go through the GameList helpers, and a
 * removal that empties the list also clears the array. Chunk ClassId writes a count and then each
 * node reference. Reading checks the count first, reads every reference into a separate vector and
 * then swaps them into the list in one step.
 */
#include "game/GameCutSceneContainer.h"

#include "game/GameCutScene.h"
#include "game/GameNodLists.h"

#include <vector>

MW_REGISTER_CLASS(CGameCutSceneContainer, CGameStageProps)

struct CGameCutSceneContainer::SMwMembers
{
    using C = CGameCutSceneContainer;
    static inline CMwMemberInfoContainer CutScenes =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_ExactArray), Member_CutScenes, "CutScenes",
                          MW_FIELD(C, m_CutScenes), "CutScenes",
                          MwAccess_Read | MwAccess_Write | MwAccess_Add | MwAccess_Sub | MwAccess_VirtualAdd |
                              MwAccess_VirtualSub,
                          MwToolFlags_Default, MwAccess_Read, "CutScene", &CGameCutScene::s_MwClassInfo);
    static inline CMwMemberInfo* Table[] = {&CutScenes};
};
MW_REGISTER_MEMBERS(CGameCutSceneContainer, CGameCutSceneContainer::SMwMembers::Table)

CGameCutSceneContainer::CGameCutSceneContainer()
{
    // The prop's identifier is made from the name "CutScenes".
    m_Id = MwId::CreateFromName("CutScenes");
}

CGameCutSceneContainer::~CGameCutSceneContainer()
{
    GameListReleaseAll(m_CutScenes);
}

void CGameCutSceneContainer::Begin() {}

void CGameCutSceneContainer::Start() {}

void CGameCutSceneContainer::Stop() {}

void CGameCutSceneContainer::AddCutScene(CGameCutScene* cutScene)
{
    GameListAppend(m_CutScenes, cutScene);
}

bool CGameCutSceneContainer::RemoveCutScene(u32 index)
{
    // GameListRemove fails for an index beyond the list; the list is then unchanged and false is
    // returned.
    if (!GameListRemove(m_CutScenes, index))
        return false;
    // A list whose last element was just removed is also cleared, the same as after reading an
    // empty chunk.
    if (m_CutScenes.GetCount() == 0)
        m_CutScenes.Clear();
    return true;
}

// At the list itself the cut scene is looked up and nothing is stored.
u32 CGameCutSceneContainer::VirtualAdd(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_CutScenes)
        return CGameStageProps::VirtualAdd(path, value);
    // The callback only asks whether the cut scene is already listed and discards the answer, so
    // an add at the list itself leaves m_CutScenes unchanged.
    return GameListMemberAdd(path, value, m_CutScenes,
                             [this](CGameCutScene* cutScene)
                             { (void)GameListContains(m_CutScenes, cutScene); });
}

u32 CGameCutSceneContainer::VirtualSub(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_CutScenes)
        return CGameStageProps::VirtualSub(path, value);
    // The removal goes through RemoveCutScene with the element index, so an emptied list is
    // cleared here too.
    return GameListMemberSub(path, value, m_CutScenes, [this](u32 index) { RemoveCutScene(index); });
}

u32 CGameCutSceneContainer::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CGameStageProps::ArchiveChunk(ar, chunkId);
    // The same variable serves both directions: it holds the current count when writing and is
    // overwritten by ArchiveNat32 when reading.
    u32 count = m_CutScenes.GetCount();
    ar.ArchiveNat32(&count);
    if (ar.IsWriting())
    {
        for (CGameCutScene* cutScene : m_CutScenes)
            GameArchiveNod<CGameCutScene>(ar, cutScene, true);
        return 0;
    }
    // The count is checked before the vector reserves anything and before the list changes, so a
    // count the remaining bytes cannot hold never reaches reserve or m_CutScenes.
    GameCheckCount(ar, count, 4);
    std::vector<CGameCutScene*> read;
    read.reserve(count);
    for (u32 i = 0; i < count; ++i)
        read.push_back(GameArchiveNod<CGameCutScene>(ar, nullptr, true));
    // The old list is replaced only after every reference has been read.
    GameListReplace(m_CutScenes, read);
    if (count == 0)
        m_CutScenes.Clear();
    return 0;
}
