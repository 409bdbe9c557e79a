/*
 * Holds mobils that a stage places itself, alongside a parallel array of placements: index i in
 * both arrays belongs to the same mobil. AddMobil records the mobil's sector id and location at
 * the moment it is added. Begin moves each mobil into the matching sector of the stage's scene,
 * and Stop detaches them all. The chunk stores the mobil list first, then the placements, and the
 * two counts are kept separately.
 */
#include "game/GameStageMobils.h"

#include "game/GameNodLists.h"
#include "game/GameStage.h"
#include "scene/Scene3d.h"
#include "scene/SceneMobil.h"
#include "scene/SceneSector.h"

MW_REGISTER_CLASS(CGameStageMobils, CGameStageProps)

struct CGameStageMobils::SMwMembers
{
    using C = CGameStageMobils;
    static inline CMwMemberInfoContainer Mobils = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_ExactArray), Member_Mobils, "Mobils", MW_FIELD(C, m_Mobils),
        "Mobils", MwAccess_Read | MwAccess_Add | MwAccess_Sub | MwAccess_VirtualAdd | MwAccess_VirtualSub,
        MwToolFlags_Default, MwAccess_Read, "Mobil", &CSceneMobil::s_MwClassInfo);
    static inline CMwMemberInfo* Table[] = {&Mobils};
};
MW_REGISTER_MEMBERS(CGameStageMobils, CGameStageMobils::SMwMembers::Table)

CGameStageMobils::CGameStageMobils()
{
    m_Id = MwId::CreateFromName("Mobils");
}

CGameStageMobils::~CGameStageMobils()
{
    GameListReleaseAll(m_Mobils);
}

void CGameStageMobils::Begin()
{
    // Without a stage the scene is null, so PlaceMobils only detaches the mobils that have a
    // placement.
    PlaceMobils(GetStage() ? GetStage()->GetScene() : nullptr);
}

void CGameStageMobils::Start() {}

void CGameStageMobils::Stop()
{
    TakeOutMobils();
}

void CGameStageMobils::AddMobil(CSceneMobil* mobil)
{
    // A rejected mobil also gets no placement, which keeps the two arrays aligned.
    if (!mobil || GameListContains(m_Mobils, mobil))
        return;
    GameListAppend(m_Mobils, mobil);
    // Defaults to an unassigned sector and the identity location.
    SGameMobilPlacement placement;
    if (CSceneSector* sector = mobil->GetSector())
    {
        placement.m_Sector = *sector->GetMwIdPtr();
        if (const GmIso4* location = mobil->GetLocation(sector))
            placement.m_Location = *location;
    }
    // Grows the array by one and fills the last slot, so the new placement sits at the same index
    // as its mobil.
    m_Placements.AddCount(1);
    m_Placements[m_Placements.GetCount() - 1] = placement;
}

bool CGameStageMobils::RemoveMobil(u32 index)
{
    if (index >= m_Mobils.GetCount())
        return false;
    // Detached before it is let go, so it does not stay in a sector after the list drops it.
    if (m_Mobils[index])
        m_Mobils[index]->Detach();
    GameListRemove(m_Mobils, index);
    // A list read with fewer placements than mobils has none there.
    if (index < m_Placements.GetCount())
        m_Placements.RemoveRange(index, 1);
    return true;
}

void CGameStageMobils::PlaceMobils(CScene3d* scene)
{
    // Only indices that have both a mobil and a placement are handled. For example, 3 mobils and 2
    // placements place mobils 0 and 1, and mobil 2 is left where it is.
    const u32 count =
        m_Placements.GetCount() < m_Mobils.GetCount() ? m_Placements.GetCount() : m_Mobils.GetCount();
    for (u32 i = 0; i < count; ++i)
    {
        CSceneMobil* mobil = m_Mobils[i];
        const SGameMobilPlacement& placement = m_Placements[i];
        CSceneSector* target = nullptr;
        // Null sectors are skipped, and the first sector whose id matches is used.
        for (u32 s = 0; scene && !target && s < scene->GetSectorCount(); ++s)
            if (scene->GetSector(s) && *scene->GetSector(s)->GetMwIdPtr() == placement.m_Sector)
                target = scene->GetSector(s);
        // The mobil is detached even when no target is found, so such a mobil ends up outside
        // every sector.
        if (mobil->GetSector())
            mobil->Detach();
        if (target)
            target->AddMobil(mobil, placement.m_Location);
    }
}

void CGameStageMobils::TakeOutMobils()
{
    for (u32 i = 0; i < m_Mobils.GetCount(); ++i)
        m_Mobils[i]->Detach();
}

// ---------------------------------------------------------------------------

u32 CGameStageMobils::VirtualAdd(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Mobils)
        return CGameStageProps::VirtualAdd(path, value);
    // Path adds go through AddMobil, so each new mobil also gets a placement.
    return GameListMemberAdd(path, value, m_Mobils, [this](CSceneMobil* mobil) { AddMobil(mobil); });
}

u32 CGameStageMobils::VirtualSub(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Mobils)
        return CGameStageProps::VirtualSub(path, value);
    // Path removals go through RemoveMobil, so the placement is dropped together with its mobil.
    return GameListMemberSub(path, value, m_Mobils, [this](u32 index) { RemoveMobil(index); });
}

u32 CGameStageMobils::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CGameStageProps::ArchiveChunk(ar, chunkId);
    const std::vector<CSceneMobil*> mobils = GameArchiveNodList(ar, m_Mobils);
    u32 count = m_Placements.GetCount();
    ar.ArchiveNat32(&count);
    if (!ar.IsWriting())
        GameCheckCount(ar, count, 4 + 12 * 4);
    CExactArray<SGameMobilPlacement> placements;
    // When writing, the local array stays empty and the loop reads from m_Placements; when
    // reading, the loop fills this local array.
    placements.SetCount(ar.IsWriting() ? 0 : count);
    for (u32 i = 0; i < count; ++i)
    {
        SGameMobilPlacement& placement = ar.IsWriting() ? m_Placements[i] : placements[i];
        placement.m_Sector.Archive(ar);
        // The values are staged through a 12-float array so that a single ArchiveReal call covers
        // all of them; on writing, the copy back leaves them unchanged.
        f32 floats[12];
        for (u32 k = 0; k < 9; ++k)
            floats[k] = placement.m_Location.m_Rot.m[k];
        floats[9] = placement.m_Location.m_Trans.x;
        floats[10] = placement.m_Location.m_Trans.y;
        floats[11] = placement.m_Location.m_Trans.z;
        ar.ArchiveReal(floats, 12);
        for (u32 k = 0; k < 9; ++k)
            placement.m_Location.m_Rot.m[k] = floats[k];
        placement.m_Location.m_Trans.Set(floats[9], floats[10], floats[11]);
    }
    if (ar.IsWriting())
        return 0;
    // Placements are not trimmed to the mobil count; PlaceMobils and RemoveMobil cope with any
    // mismatch.
    GameListReplace(m_Mobils, mobils);
    m_Placements = placements;
    return 0;
}
