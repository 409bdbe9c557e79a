// CGameStageMobils: the stage prop that holds mobils belonging to the level
// but not to its scene file, each with the sector and location where it
// must stand. Begin puts them into the stage's scene at those placements;
// Stop takes them out of every scene.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/nod/MwId.h"
#include "game/GameStageProps.h"
#include "geometry/GmIso4.h"

class CScene3d;
class CSceneMobil;

// Where a mobil of the prop stands: its sector's identifier (unassigned for
// none) and its location in that sector. Archived as the identifier, then
// 12 floats (rotation row by row, translation).
struct SGameMobilPlacement
{
    MwId m_Sector;
    GmIso4 m_Location = GmIso4Identity;
};

class CGameStageMobils : public CGameStageProps
{
    MW_DECLARE_CLASS(CGameStageMobils, 0x0303C000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CGameStageProps, {ClassId, MwChunk_ReadWrite})
public:
    enum : u32
    {
        Member_Mobils = ClassId,
    };

    CGameStageMobils();
    ~CGameStageMobils() override;

    // PlaceMobils into the stage's scene.
    void Begin() override;
    void Start() override;
    // TakeOutMobils.
    void Stop() override;

    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;
    // u32 n, n mobils; u32 m, m placements.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // Appends the mobil (counted) with its sector and location now (none
    // and the identity when it stands in no sector); none and a mobil
    // already listed change nothing.
    void AddMobil(CSceneMobil* mobil);
    // Detaches the mobil, lets it go and drops its placement (when it has
    // one); false for an index beyond the list.
    bool RemoveMobil(u32 index);
    // For each placement that has its mobil: the mobil leaves where it
    // stands and goes to the first sector of the scene with the recorded
    // identifier, at the recorded location (out of the scene without one).
    void PlaceMobils(CScene3d* scene);
    // Every mobil detached from its scene.
    void TakeOutMobils();

    u32 GetMobilCount() const { return m_Mobils.GetCount(); }
    CSceneMobil* GetMobil(u32 index) const { return m_Mobils[index]; }
    u32 GetPlacementCount() const { return m_Placements.GetCount(); }
    const SGameMobilPlacement& GetPlacement(u32 index) const { return m_Placements[index]; }

private:
    CExactArray<CSceneMobil*> m_Mobils; // one reference each
    CExactArray<SGameMobilPlacement> m_Placements;
};
