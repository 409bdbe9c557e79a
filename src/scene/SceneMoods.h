// CSceneMoods: the lighting moods of a 3D scene. A mood is a named set of
// scene lights, each with the identifier name of the sector it belongs in
// and its location there; placing a mood puts its lights into their sectors
// (switched on or off as stored), removing it takes them out again. The
// object owns its moods and holds each entry's light.
//
// Chunk ClassId: u32 mood count; per mood its name (string) and u32 entry
// count; per entry the sector name (string), 12 reals (the location) and the
// light as a node reference with its body. Counts beyond the bytes that
// remain, and an entry whose light is none or not a scene light, fail the
// read; the moods held before stay as they were. Writing first refreshes
// every entry from its light's current sector and location.
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "geometry/GmIso4.h"

#include <vector>

class CScene3d;
class CSceneLight;
class CSceneSector;

struct SSceneMoodEntry
{
    CFastString m_SectorName;
    GmIso4 m_Location;
    CMwNodRef<CSceneLight> m_Light;
};

struct SSceneMood
{
    CFastString m_Name;
    std::vector<SSceneMoodEntry> m_Entries;
};

class CSceneMoods : public CMwNod
{
    MW_DECLARE_CLASS(CSceneMoods, 0x0A05D000)
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_ReadWrite})

public:
    CSceneMoods();
    // Every entry's light is let go.
    ~CSceneMoods() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // The first mood of exactly that name (byte by byte), or none.
    SSceneMood* FindMood(const char* name);
    // FindMood, then PlaceMood; nothing for an unknown name.
    void ApplyMood(const char* name, CScene3d* scene);
    // Each light of the named mood whose sector the scene has (by
    // identifier) leaves its mobils' links and its scene; the other entries
    // are left alone.
    void RemoveMood(const char* name, CScene3d* scene);
    // For each entry in order: skipped when the scene has no sector of that
    // identifier name; a second (or later) ambient light of the mood is let
    // go and its entry removed; the light is switched on or off as its
    // stored on-state says and added to the sector at the entry's location
    // (an ambient light at the identity).
    void PlaceMood(SSceneMood& mood, CScene3d* scene);

    // ---- Reading and building the moods ----
    u32 GetMoodCount() const { return static_cast<u32>(m_Moods.size()); }
    const SSceneMood* GetMood(u32 index) const { return index < m_Moods.size() ? &m_Moods[index] : nullptr; }
    // Appends an empty mood of that name.
    SSceneMood& AddMood(const char* name);
    // Appends an entry holding the light (a null light is not added).
    void AddEntry(SSceneMood& mood, const char* sectorName, const GmIso4& location, CSceneLight* light);

private:
    // Each entry's sector name and location from its light's current sector
    // (a light without a sector keeps the stored values).
    void RefreshEntries();
    static CSceneSector* FindSector(CScene3d* scene, const CFastString& name);

    std::vector<SSceneMood> m_Moods;
};
