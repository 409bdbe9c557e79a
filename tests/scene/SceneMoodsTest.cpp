// Scene moods: finding a mood by its exact name, placing its lights in the
// sectors they name (one ambient light a mood, the stored on-state, the
// identity for ambient lights), removing them, the moods chunk (entries
// refreshed from their lights, counts and lights from files checked), and a
// scene file whose moods place the named mood once read.
#include "scene/SceneMoods.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "plug/PlugFuzzSeed.h"
#include "scene/SceneLight.h"
#include "system/KnvTestUtil.h"

#include "SceneTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using Bytes = std::vector<u8>;

// A 3D scene (it answers as one, so that it is read as one) whose moods
// chunk names a light where the moods belong.
class CLightForMoodsScene : public CScene3d
{
public:
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        if (!ar.IsWriting() || chunkId != CScene3d::ClassId + 0xB)
            return CScene3d::ArchiveChunk(ar, chunkId);
        CMwNod* nod = m_Light.Get();
        ar.ArchiveNodRef(nod);
        CFastString name("Night");
        ar.ArchiveString(&name);
        return 0;
    }
    CMwNodRef<CSceneLight> m_Light{new CSceneLight};
};

class SceneMoodsTest : public CSceneFixture
{
protected:
    // Adds a second sector named "Harbour" next to the fixture's m_Sector (named "Sector0"). Mood
    // entries find their sector by this id name, and after a scene round trip the harbour is read
    // back as sector 1.
    SceneMoodsTest()
    {
        m_Harbour = m_Scene->AddNewSector(0);
        m_Harbour->SetIdName("Harbour");
    }
    // The stored on-state is what ApplyMood uses to switch the light on or off once it is placed,
    // as EntriesOfMissingSectorsAreSkippedAndStoredOffLightsPlacedOff checks.
    static CMwNodRef<CSceneLight> PointLight(bool storedOn)
    {
        CMwNodRef<CSceneLight> light(new CSceneLight);
        light->CreatePoint(GmVec3{1.f, 1.f, 1.f});
        light->SetStoredOnState(storedOn);
        return light;
    }
    static CMwNodRef<CSceneLight> AmbientLight()
    {
        CMwNodRef<CSceneLight> light(new CSceneLight);
        light->CreateAmbient(GmVec3{0.2f, 0.2f, 0.2f});
        light->SetStoredOnState(true);
        return light;
    }
    // Compares pointers only, so it finds a light in the scene's list by identity and not by equal
    // contents.
    static bool Lists(const CFastBuffer<CSceneObject*>& list, const CSceneObject* object)
    {
        for (const CSceneObject* listed : list)
            if (listed == object)
                return true;
        return false;
    }
    // EXPECT_TRUE lets a failed save be reported while the bytes are still returned. With a seed
    // name, the same stream is also written as a fuzz seed before the bytes are copied out.
    Bytes Save(CMwNod* nod, const char* seedName)
    {
        CClassicBufferMemory stream;
        EXPECT_TRUE(
            CSystemNodArchive(&m_Files).SaveToMemoryKeepFid(&stream, nod, CSystemNodArchive::Option_RFlag));
        if (seedName)
            WriteKnvReadSeed(seedName, stream);
        return Bytes(stream.GetData(), stream.GetData() + stream.GetSize());
    }
    // Returns an empty reference when the load fails, so tests can use the result directly as a
    // pass or fail.
    CMwNodRef<CMwNod> Load(const Bytes& bytes)
    {
        CClassicBufferMemory stream;
        stream.Write(bytes.data(), static_cast<u32>(bytes.size()));
        CMwNod* out = nullptr;
        CSystemNodArchive loader(&m_Files);
        loader.SetLoadFlags(CSystemNodArchive::LoadFlags_Load);
        if (!loader.LoadFromMemoryKeepFid(&stream, out))
            return {};
        return CMwNodRef<CMwNod>(out);
    }
    // Scans one byte at a time, not on 4-byte boundaries, for the word in native byte order,
    // starting at from. Returns npos when fewer than four bytes remain or nothing matches.
    static size_t FindWord(const Bytes& bytes, u32 word, size_t from = 0)
    {
        for (size_t i = from; i + 4 <= bytes.size(); ++i)
            if (std::memcmp(&bytes[i], &word, 4) == 0)
                return i;
        return std::string::npos;
    }

    CSceneSector* m_Harbour = nullptr;
    // The engine both archives are built on, for saving and for loading.
    CSystemEngine m_Files;
};
} // namespace

TEST_F(SceneMoodsTest, OnlyTheExactNamePlacesAMood)
{
    CMwNodRef<CSceneMoods> moods(new CSceneMoods);
    CMwNodRef<CSceneLight> lamp = PointLight(true);
    moods->AddEntry(moods->AddMood("Night"), "Harbour", SceneAt(1.f, 2.f, 3.f), lamp.Get());
    moods->AddMood("Day");

    // Mood names match only exactly. "night" differs in case and "Dusk" does not exist, so neither
    // call places the lamp.
    moods->ApplyMood("night", m_Scene.Get());
    moods->ApplyMood("Dusk", m_Scene.Get());
    EXPECT_EQ(lamp->GetSector(), nullptr);
    EXPECT_EQ(lamp->GetScene(), nullptr);
    EXPECT_EQ(moods->FindMood("NIGHT"), nullptr);
    ASSERT_EQ(moods->FindMood("Night"), moods->GetMood(0));

    // The exact name places the lamp in the sector its entry names, at the entry's location (1, 2,
    // 3), lists it among the scene's lights, and switches it on as stored.
    moods->ApplyMood("Night", m_Scene.Get());
    EXPECT_EQ(lamp->GetSector(), m_Harbour);
    EXPECT_TRUE(Lists(m_Scene->GetLights(), lamp.Get()));
    const GmIso4* at = lamp->GetLocation(m_Harbour);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at->m_Trans, (GmVec3{1.f, 2.f, 3.f}));
    EXPECT_TRUE(lamp->IsOn());
}

TEST_F(SceneMoodsTest, AMoodKeepsItsFirstAmbientLightOnly)
{
    CMwNodRef<CSceneMoods> moods(new CSceneMoods);
    CMwNodRef<CSceneLight> first = AmbientLight();
    CMwNodRef<CSceneLight> lamp = PointLight(true);
    CMwNodRef<CSceneLight> second = AmbientLight();
    SSceneMood& mood = moods->AddMood("Night");
    moods->AddEntry(mood, "Sector0", SceneAt(5.f, 0.f, 0.f), first.Get());
    moods->AddEntry(mood, "Harbour", SceneAt(1.f, 0.f, 0.f), lamp.Get());
    // A second ambient light for the same mood, in the same sector as the first.
    moods->AddEntry(mood, "Sector0", GmIso4Identity, second.Get());
    // Two references, the test's and the entry's, show that the mood holds the second ambient
    // light before it is applied.
    ASSERT_EQ(second->GetRefCount(), 2u);

    // Applying the mood drops the later ambient entry. The entries go from three to two and the
    // dropped light's count falls back to 1.
    moods->ApplyMood("Night", m_Scene.Get());
    const SSceneMood* placed = moods->GetMood(0);
    ASSERT_EQ(placed->m_Entries.size(), 2u);
    EXPECT_EQ(placed->m_Entries[0].m_Light.Get(), first.Get());
    EXPECT_EQ(placed->m_Entries[1].m_Light.Get(), lamp.Get());
    EXPECT_EQ(second->GetRefCount(), 1u) << "let go by the moods";
    EXPECT_EQ(second->GetSector(), nullptr);
    EXPECT_EQ(first->GetSector(), m_Sector);
    EXPECT_EQ(first->GetLocation(m_Sector), nullptr) << "an ambient light has no location";
    EXPECT_EQ(lamp->GetSector(), m_Harbour);
}

TEST_F(SceneMoodsTest, EntriesOfMissingSectorsAreSkippedAndStoredOffLightsPlacedOff)
{
    CMwNodRef<CSceneMoods> moods(new CSceneMoods);
    CMwNodRef<CSceneLight> lost = PointLight(true);
    CMwNodRef<CSceneLight> dark = PointLight(false);
    CMwNodRef<CSceneLight> lit = PointLight(true);
    SSceneMood& mood = moods->AddMood("Night");
    // No sector is named "Nowhere". Its entry is kept (the count stays 3), but its light is never
    // placed.
    moods->AddEntry(mood, "Nowhere", GmIso4Identity, lost.Get());
    moods->AddEntry(mood, "Harbour", SceneAt(0.f, 1.f, 0.f), dark.Get());
    moods->AddEntry(mood, "Sector0", SceneAt(0.f, 2.f, 0.f), lit.Get());

    moods->ApplyMood("Night", m_Scene.Get());
    EXPECT_EQ(lost->GetSector(), nullptr);
    EXPECT_EQ(lost->GetScene(), nullptr);
    ASSERT_EQ(dark->GetSector(), m_Harbour);
    EXPECT_FALSE(dark->IsOn());
    ASSERT_EQ(lit->GetSector(), m_Sector);
    EXPECT_TRUE(lit->IsOn());
    EXPECT_EQ(moods->GetMood(0)->m_Entries.size(), 3u);

    // Removing: the placed lights leave their scene; the skipped one is untouched.
    lost->SetIdName("Lost");
    // Removing the mood takes every placed light out of the scene but keeps all three entries, so
    // the mood can be applied again.
    moods->RemoveMood("Night", m_Scene.Get());
    EXPECT_EQ(dark->GetScene(), nullptr);
    EXPECT_EQ(lit->GetScene(), nullptr);
    EXPECT_FALSE(Lists(m_Scene->GetLights(), lit.Get()));
    EXPECT_EQ(lost->GetScene(), nullptr);
    EXPECT_EQ(moods->GetMood(0)->m_Entries.size(), 3u);
}

TEST_F(SceneMoodsTest, ChunkRefreshesEntriesFromTheirLightsAndReadsThemBack)
{
    CMwNodRef<CSceneMoods> moods(new CSceneMoods);
    CMwNodRef<CSceneLight> lamp = PointLight(true);
    CMwNodRef<CSceneLight> ambient = AmbientLight();
    SSceneMood& night = moods->AddMood("Night");
    moods->AddEntry(night, "Sector0", SceneAt(1.f, 0.f, 0.f), lamp.Get());
    // This ambient entry's light is never placed anywhere. On save it keeps the sector name and
    // location it was given.
    moods->AddEntry(moods->AddMood("Day"), "Harbour", SceneAt(7.f, 8.f, 9.f), ambient.Get());
    // The lamp has moved to the harbour since: the file says so.
    m_Harbour->AddObject(lamp.Get(), SceneAt(4.f, 5.f, 6.f));

    CMwNodRef<CMwNod> back = Load(Save(moods.Get(), "scene_moods"));
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->IsKindOf(CSceneMoods::ClassId));
    auto* read = static_cast<CSceneMoods*>(back.Get());
    ASSERT_EQ(read->GetMoodCount(), 2u);
    const SSceneMood* readNight = read->GetMood(0);
    EXPECT_STREQ(readNight->m_Name.GetText(), "Night");
    ASSERT_EQ(readNight->m_Entries.size(), 1u);
    EXPECT_STREQ(readNight->m_Entries[0].m_SectorName.GetText(), "Harbour");
    EXPECT_EQ(readNight->m_Entries[0].m_Location.m_Trans, (GmVec3{4.f, 5.f, 6.f}));
    // The light is read back as a new node, so only its kind is compared, not its identity.
    EXPECT_EQ(readNight->m_Entries[0].m_Light->GetLightKind(), lamp->GetLightKind());
    const SSceneMood* readDay = read->GetMood(1);
    EXPECT_STREQ(readDay->m_Name.GetText(), "Day");
    ASSERT_EQ(readDay->m_Entries.size(), 1u);
    EXPECT_STREQ(readDay->m_Entries[0].m_SectorName.GetText(), "Harbour") << "no sector: kept";
    EXPECT_EQ(readDay->m_Entries[0].m_Location.m_Trans, (GmVec3{7.f, 8.f, 9.f}));
}

TEST_F(SceneMoodsTest, BadCountsAndEntriesWithoutALightFailTheRead)
{
    CMwNodRef<CSceneMoods> moods(new CSceneMoods);
    CMwNodRef<CSceneLight> lamp = PointLight(true);
    moods->AddEntry(moods->AddMood("Night"), "Harbour", GmIso4Identity, lamp.Get());
    const Bytes good = Save(moods.Get(), nullptr);
    ASSERT_TRUE(Load(good));
    // The search for a second CSceneMoods::ClassId word starts 4 bytes past the first match. The
    // offsets below count from that second match.
    const size_t chunk = FindWord(good, CSceneMoods::ClassId, FindWord(good, CSceneMoods::ClassId) + 4);
    ASSERT_NE(chunk, std::string::npos);

    // The mood count, then the entry count (after the name "Night"), beyond the bytes.
    const size_t moodCount = chunk + 4;
    // Assumes this layout: the 4-byte mood count, then the name as a 4-byte length and its 5 bytes
    // ("Night"). That gives chunk + 4 + 4 + 4 + 5.
    const size_t entryCount = moodCount + 4 + 4 + 5;
    for (size_t at : {moodCount, entryCount})
    {
        Bytes bad = good;
        // A count far larger than the file's remaining bytes. Each of the two counts, set to this
        // value in turn, must make the load fail.
        const u32 huge = 0x40000000;
        std::memcpy(&bad[at], &huge, 4);
        EXPECT_FALSE(Load(bad)) << "count at " << at;
    }
    // The light reference made null (the entry's reference after its sector
    // name and location).
    Bytes noLight = good;
    // The entry count (4 bytes), the sector name's length (4) and its 7 bytes ("Harbour"), then
    // the location as twelve 4-byte reals (48), lead to the light reference.
    const size_t reference = entryCount + 4 + 4 + 7 + 48;
    const u32 none = 0xFFFFFFFF;
    f32 firstOfLocation = 0.f;
    std::memcpy(&firstOfLocation, &noLight[reference - 48], 4);
    // Checks the offset arithmetic before anything is overwritten: the location saved was the
    // identity, whose first real is 1.
    ASSERT_EQ(firstOfLocation, 1.f) << "the identity's first real";
    u32 word = 0;
    std::memcpy(&word, &noLight[reference], 4);
    // The reference must not already hold the value written below; otherwise the load failing
    // would prove nothing.
    ASSERT_NE(word, none);
    std::memcpy(&noLight[reference], &none, 4);
    WriteKnvReadSeedBytes("scene_moods_entry_without_light", std::string(noLight.begin(), noLight.end()));
    EXPECT_FALSE(Load(noLight));
}

TEST_F(SceneMoodsTest, ASceneFilePlacesItsNamedMoodOnceRead)
{
    CMwNodRef<CSceneMoods> moods(new CSceneMoods);
    CMwNodRef<CSceneLight> lamp = PointLight(true);
    moods->AddEntry(moods->AddMood("Night"), "Harbour", SceneAt(3.f, 0.f, 0.f), lamp.Get());
    // Setting the moods with a name applies that mood at once, as the next assertion shows.
    m_Scene->SetMoods(moods.Get(), "Night");
    ASSERT_EQ(lamp->GetSector(), m_Harbour);

    // The moods and the chosen name travel with the scene. After reading, the named mood is placed
    // again in the copy.
    CMwNodRef<CMwNod> back = Load(Save(m_Scene.Get(), "scene3d_moods"));
    ASSERT_TRUE(back);
    auto* scene = static_cast<CScene3d*>(back.Get());
    ASSERT_NE(scene->GetMoods(), nullptr);
    EXPECT_STREQ(scene->GetMoodName().GetText(), "Night");
    const SSceneMood* night = scene->GetMoods()->GetMood(0);
    ASSERT_NE(night, nullptr);
    ASSERT_EQ(night->m_Entries.size(), 1u);
    CSceneLight* readLamp = night->m_Entries[0].m_Light.Get();
    ASSERT_NE(readLamp->GetSector(), nullptr);
    EXPECT_EQ(readLamp->GetSector(), scene->GetSector(1));
    EXPECT_EQ(readLamp->GetLocation(scene->GetSector(1))->m_Trans, (GmVec3{3.f, 0.f, 0.f}));
    EXPECT_TRUE(readLamp->IsOn());
}

TEST_F(SceneMoodsTest, AMoodsChunkNamingAnotherClassIsRefused)
{
    CMwNodRef<CLightForMoodsScene> scene(new CLightForMoodsScene);
    scene->AddNewSector(0);
    scene->m_Light->CreatePoint(GmVec3{1.f, 1.f, 1.f});
    // The scene writes a light reference where its moods belong, so reading this file must fail.
    const Bytes bytes = Save(scene.Get(), "scene3d_moods_of_another_class");
    EXPECT_FALSE(Load(bytes));

    // The same scene with moods of the right class loads.
    CMwNodRef<CScene3d> plain(new CScene3d);
    plain->AddNewSector(0);
    // An empty moods node named "Night" is enough to be a valid moods chunk. This is the control
    // that shows the failure above comes from the class of the referenced node.
    plain->SetMoods(CMwNodRef<CSceneMoods>(new CSceneMoods).Get(), "Night");
    EXPECT_TRUE(Load(Save(plain.Get(), nullptr)));
}
