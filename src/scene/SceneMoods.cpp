/*
 * Keeps a 3D scene's named lighting moods and puts them into or takes them out of a scene.
 * ApplyMood and RemoveMood both start from FindMood. Placing and removing match each entry to a
 * scene sector through FindSector, which compares identifiers built from the sector names. Writing
 * first refreshes every entry from where its light is now, so a saved mood records each light's
 * latest sector and location. Reading builds a separate list and swaps it in at the end.
 */
#include "scene/SceneMoods.h"

#include "foundation/base/ClassicArchive.h"
#include "light/GxLight.h"
#include "scene/Scene3d.h"
#include "scene/SceneEngine.h"
#include "scene/SceneLight.h"
#include "scene/SceneSector.h"
#include "system/SystemNodArchive.h"

#include <cstring>

MW_REGISTER_CLASS(CSceneMoods, CMwNod)

namespace
{
// Least bytes in binary: a mood's name length and entry count; an entry's
// sector name length, its location and its light reference.
constexpr u32 MoodBytes = 4 + 4;
// Smallest byte sizes of the items a count announces: 8 per mood and 4 + 48 + 4 = 56 per entry. A
// claimed count of 1000 entries therefore needs at least 56000 bytes still unread.
constexpr u32 EntryBytes = 4 + 12 * 4 + 4;
} // namespace

CSceneMoods::CSceneMoods() = default;

CSceneMoods::~CSceneMoods() = default;

SSceneMood& CSceneMoods::AddMood(const char* name)
{
    // The returned reference stays valid only until the next AddMood, because appending can
    // reallocate the vector and move the moods.
    SSceneMood& mood = m_Moods.emplace_back();
    // A null name is stored as the empty string.
    mood.m_Name = name ? name : "";
    return mood;
}

void CSceneMoods::AddEntry(SSceneMood& mood, const char* sectorName, const GmIso4& location,
                           CSceneLight* light)
{
    // Every stored entry therefore holds a light, which PlaceMood and RemoveMood use without
    // testing it.
    if (!light)
        return;
    SSceneMoodEntry& entry = mood.m_Entries.emplace_back();
    entry.m_SectorName = sectorName ? sectorName : "";
    entry.m_Location = location;
    entry.m_Light = light;
}

SSceneMood* CSceneMoods::FindMood(const char* name)
{
    if (!name)
        return nullptr;
    for (SSceneMood& mood : m_Moods)
        if (std::strcmp(mood.m_Name.GetText(), name) == 0)
            return &mood;
    return nullptr;
}

CSceneSector* CSceneMoods::FindSector(CScene3d* scene, const CFastString& name)
{
    // The identifier is built once from the entry's name. Null sector slots and sectors without an
    // identifier never match.
    const MwId id = MwId::CreateFromName(name.GetText());
    for (u32 i = 0; i < scene->GetSectorCount(); ++i)
    {
        CSceneSector* sector = scene->GetSector(i);
        const MwId* sectorId = sector ? sector->GetMwIdPtr() : nullptr;
        if (sectorId && *sectorId == id)
            return sector;
    }
    return nullptr;
}

void CSceneMoods::ApplyMood(const char* name, CScene3d* scene)
{
    if (SSceneMood* mood = FindMood(name))
        PlaceMood(*mood, scene);
}

void CSceneMoods::RemoveMood(const char* name, CScene3d* scene)
{
    SSceneMood* mood = FindMood(name);
    if (!mood || !scene)
        return;
    // Entries whose sector the scene lacks keep their lights exactly as they are.
    for (SSceneMoodEntry& entry : mood->m_Entries)
        if (FindSector(scene, entry.m_SectorName))
            entry.m_Light->DetachFromMobils(false);
}

void CSceneMoods::PlaceMood(SSceneMood& mood, CScene3d* scene)
{
    if (!scene)
        return;
    bool ambientPlaced = false;
    // An index loop, because entries can be erased during the walk. After an erase, i stays put
    // because the next entry has slid into slot i. For entries [ambient A, ambient B, spot C], A
    // is placed, B is erased, and C is then found at index 1 and placed.
    for (size_t i = 0; i < mood.m_Entries.size();)
    {
        SSceneMoodEntry& entry = mood.m_Entries[i];
        CSceneSector* sector = FindSector(scene, entry.m_SectorName);
        if (!sector)
        {
            ++i;
            continue;
        }
        CSceneLight* light = entry.m_Light.Get();
        // A plain-kind light counts as the mood's ambient light.
        const bool ambient = light->GetLightKind() == GxLight::Kind_Plain;
        if (ambient && ambientPlaced)
        {
            // One ambient light a mood: the later ones go for good.
            mood.m_Entries.erase(mood.m_Entries.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // Only entries whose sector was found set the flag, so an ambient light in a missing
        // sector does not block a later one.
        ambientPlaced = ambientPlaced || ambient;
        if (light->GetStoredOnState())
            light->SwitchOn();
        else
            light->SwitchOff();
        // An ambient light ignores its stored location and always goes in at the identity.
        sector->AddObject(light, ambient ? CSceneEngine::s_IdentityLocation : entry.m_Location);
        ++i;
    }
}

void CSceneMoods::RefreshEntries()
{
    for (SSceneMood& mood : m_Moods)
        for (SSceneMoodEntry& entry : mood.m_Entries)
        {
            // A light that sits in no sector keeps the stored sector name and location.
            CSceneSector* sector = entry.m_Light->GetSector();
            if (!sector)
                continue;
            if (MwId* id = sector->GetMwIdPtr())
                id->GetNameInto(entry.m_SectorName);
            if (const GmIso4* location = entry.m_Light->GetLocation(sector))
                entry.m_Location = *location;
        }
}

u32 CSceneMoods::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CMwNod::ArchiveChunk(ar, chunkId);
    if (ar.IsWriting())
    {
        // The entries are refreshed before anything is written, so the stored sector names and
        // locations match the lights' current placement.
        RefreshEntries();
        u32 moodCount = GetMoodCount();
        ar.WriteNat32(&moodCount);
        for (SSceneMood& mood : m_Moods)
        {
            ar.ArchiveString(&mood.m_Name);
            u32 entryCount = static_cast<u32>(mood.m_Entries.size());
            ar.WriteNat32(&entryCount);
            for (SSceneMoodEntry& entry : mood.m_Entries)
            {
                ar.ArchiveString(&entry.m_SectorName);
                CScene::ArchiveLocation(ar, entry.m_Location);
                CMwNod* light = entry.m_Light.Get();
                ar.ArchiveNodRef(light);
            }
        }
        return 0;
    }
    // Read aside, so that a failed read leaves the moods held as they were.
    std::vector<SSceneMood> read;
    u32 moodCount = 0;
    ar.ReadNat32(&moodCount);
    // The count is checked before reserve, so an oversized count is refused before any memory is
    // reserved for it.
    CScene::CheckReadCount(ar, moodCount, MoodBytes);
    read.reserve(moodCount);
    for (u32 m = 0; m < moodCount; ++m)
    {
        SSceneMood& mood = read.emplace_back();
        ar.ArchiveString(&mood.m_Name);
        u32 entryCount = 0;
        ar.ReadNat32(&entryCount);
        CScene::CheckReadCount(ar, entryCount, EntryBytes);
        mood.m_Entries.reserve(entryCount);
        for (u32 e = 0; e < entryCount; ++e)
        {
            SSceneMoodEntry& entry = mood.m_Entries.emplace_back();
            ar.ArchiveString(&entry.m_SectorName);
            entry.m_Location.SetIdentity();
            CScene::ArchiveLocation(ar, entry.m_Location);
            CMwNod* light = nullptr;
            // The reference is restricted to the scene light class, which is what makes the
            // static_cast below sound.
            CSystemNodArchive::ArchiveNodRefOfClass(ar, light, CSceneLight::ClassId);
            // Placing a mood reads its light's kind at once.
            if (!light)
                CScene::RefuseRead("SceneMoods: an entry without a light");
            entry.m_Light = static_cast<CSceneLight*>(light);
        }
    }
    // The whole list is replaced at once. The old entries let go of their lights at this point.
    m_Moods = std::move(read);
    return 0;
}
