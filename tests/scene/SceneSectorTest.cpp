// Sectors: the order in which a mobil is placed and taken out, RemoveAll,
// the zone and the archive chunks, the PlaySound member.
#include "audio/AudioEngine.h"
#include "audio/AudioPort.h"
#include "audio/AudioTestSound.h"
#include "audio/PlugSound.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/engine/MwEngineTable.h"
#include "foundation/param/MwMemberPath.h"
#include "hms/HmsEngine.h"
#include "hms/HmsZone.h"
#include "hms/HmsZoneDynamic.h"
#include "plug/PlugFuzzSeed.h"

#include "SceneTestUtil.h"

namespace
{
// Adds no members of its own: each test gets the fixture's 3D scene and its one sector, m_Sector,
// made by AddNewSector(0).
class SceneSectorTest : public CSceneFixture
{
};
} // namespace

TEST_F(SceneSectorTest, AMobilEntersPlacedAndLeavesUnplaced)
{
    CMwNodRef<CRecordingMobil> mobil(new CRecordingMobil);
    // SceneAt(7, 0, 0) puts the mobil at x = 7, so m_XAtEntry reads 7 only if the sector and the
    // location are set before OnAddedToScene runs.
    m_Sector->AddMobil(mobil.Get(), SceneAt(7, 0, 0));
    EXPECT_EQ(mobil->m_SectorAtEntry, m_Sector);
    EXPECT_FLOAT_EQ(mobil->m_XAtEntry, 7.f);
    EXPECT_EQ(mobil->GetScene(), m_Scene.Get());
    EXPECT_TRUE(m_Scene->HasMobil(mobil.Get()));

    // RemoveMobil must take the corpus out of the zone before OnRemovedFromScene, so the count
    // seen on leaving is 0 rather than the field's initial 99.
    m_Sector->RemoveMobil(mobil.Get());
    EXPECT_EQ(mobil->m_CorpusesAtLeaving, 0u) << "the corpus leaves the zone first";
    EXPECT_EQ(mobil->m_Log, (std::vector<std::string>{"added", "removed"}));
    EXPECT_EQ(mobil->GetScene(), nullptr);
    // Refcount 1 means the scene let its reference go and only the test's CMwNodRef still holds
    // the mobil.
    EXPECT_EQ(mobil->GetRefCount(), 1u);
}

TEST_F(SceneSectorTest, RemoveAllTakesEveryMobilOut)
{
    CMwNodRef<CRecordingMobil> a(new CRecordingMobil);
    CMwNodRef<CRecordingMobil> b(new CRecordingMobil);
    CMwNodRef<CSceneMobil> other(new CSceneMobil);
    m_Sector->AddMobil(a.Get(), SceneAt(1, 0, 0));
    m_Sector->AddMobil(b.Get(), SceneAt(2, 0, 0));
    // A second sector of the same scene, so the test can show that RemoveAll stays within
    // m_Sector.
    CSceneSector* second = m_Scene->AddNewSector(0);
    second->AddMobil(other.Get(), SceneAt(3, 0, 0));

    m_Sector->RemoveAll();
    // No corpus bucket is left in the sector's zone once both mobils are out.
    EXPECT_EQ(m_Sector->GetZone()->GetCorpusBuckets().GetCount(), 0u);
    EXPECT_FALSE(m_Scene->HasMobil(a.Get()));
    EXPECT_FALSE(m_Scene->HasMobil(b.Get()));
    EXPECT_EQ(a->m_Log.back(), "removed");
    EXPECT_EQ(b->m_Log.back(), "removed");
    EXPECT_TRUE(m_Scene->HasMobil(other.Get())) << "another sector's mobil stays";
}

TEST_F(SceneSectorTest, ZoneOwnershipAndDynamicZone)
{
    CMwNodRef<CSceneSector> sector(new CSceneSector);
    // CreateZone gives a dynamic zone owned by the sector; first holds an extra reference so the
    // old zone can still be checked after it is replaced.
    sector->CreateZone();
    CMwNodRef<CHmsZone> first(sector->GetZone());
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->IsKindOf(CHmsZoneDynamic::ClassId));
    EXPECT_EQ(first->GetOwner(), sector.Get());

    CMwNodRef<CHmsZone> zone(new CHmsZone);
    // Replacing the zone clears the old zone's owner and drops the sector's reference to it: first
    // falls to 1 (the test only), zone rises to 2 (the test and the sector).
    sector->SetZone(zone.Get());
    EXPECT_EQ(zone->GetOwner(), sector.Get());
    EXPECT_EQ(first->GetOwner(), nullptr);
    EXPECT_EQ(first->GetRefCount(), 1u);
    EXPECT_EQ(zone->GetRefCount(), 2u);
    // A null zone makes the sector let its reference go, leaving zone at 1.
    sector->SetZone(nullptr);
    EXPECT_EQ(zone->GetRefCount(), 1u);
    // These counts match the CSceneSector row of the reflection test in SceneTest.
    EXPECT_EQ(sector->GetMemberCount(), 3u);
    EXPECT_EQ(sector->GetChunkCount(), 6u);
}

TEST_F(SceneSectorTest, RoundTripKeepsNameZoneAndBox)
{
    CMwNodRef<CSceneSector> sector(new CSceneSector);
    sector->CreateZone();
    sector->SetIdName("Harbour");
    GmBox box;
    box.m_Center = GmVec3{1.f, 2.f, 3.f};
    box.m_HalfSize = GmVec3{4.f, 5.f, 6.f};
    sector->SetBox(box);

    CSystemEngine engine;
    CClassicBufferMemory stream;
    // The sector is saved into stream, and the same bytes go to WriteKnvReadSeed under the name
    // scene_sector before they are loaded back.
    ASSERT_TRUE(CSystemNodArchive(&engine).SaveToMemoryKeepFid(&stream, sector.Get(), 0));
    WriteKnvReadSeed("scene_sector", stream);

    CMwNod* out = nullptr;
    CSystemNodArchive loader(&engine);
    loader.SetLoadFlags(CSystemNodArchive::LoadFlags_Load);
    ASSERT_TRUE(loader.LoadFromMemoryKeepFid(&stream, out));
    // On success out holds the new node; loaded takes it, so it is released when the test ends.
    CMwNodRef<CMwNod> loaded(out);
    ASSERT_TRUE(loaded && loaded->IsKindOf(CSceneSector::ClassId));
    auto* copy = static_cast<CSceneSector*>(loaded.Get());
    EXPECT_STREQ(copy->GetMwIdPtr()->GetName().GetText(), "Harbour");
    ASSERT_TRUE(copy->GetZone());
    EXPECT_TRUE(copy->GetZone()->IsKindOf(CHmsZoneDynamic::ClassId));
    // Loading restores the zone's owner link to the copy, not only the zone's class.
    EXPECT_EQ(copy->GetZone()->GetOwner(), copy);
    EXPECT_EQ(copy->GetBox().m_Center, box.m_Center);
    EXPECT_EQ(copy->GetBox().m_HalfSize, box.m_HalfSize);
}

TEST_F(SceneSectorTest, UnusedRealsAreWrittenAsTwelveZeros)
{
    CClassicBufferMemory stream;
    CClassicArchive ar;
    ar.OpenWrite(&stream);
    CMwNodRef<CSceneSector> sector(new CSceneSector);
    // Chunk ClassId + 1 writes twelve f32 zeros (12 x 4 = 48 bytes) and returns 0; the loop then
    // checks every byte.
    EXPECT_EQ(sector->ArchiveChunk(ar, CSceneSector::ClassId + 1), 0u);
    ar.CloseWrite();
    ASSERT_EQ(stream.GetSize(), 48u);
    for (u32 i = 0; i < 48; ++i)
        EXPECT_EQ(stream.GetData()[i], 0u) << "byte " << i;
}

TEST_F(SceneSectorTest, OldBoxChunkGivesCentreAndHalfSize)
{
    // Worked case: the six reals are a min corner (-2, 0, 2) and a max corner (4, 2, 6). They give
    // the centre ((-2+4)/2, (0+2)/2, (2+6)/2) = (1, 1, 4) and the half size (3, 1, 2).
    const f32 corners[6] = {-2.f, 0.f, 2.f, 4.f, 2.f, 6.f};
    CClassicBufferMemory stream;
    CClassicArchive ar;
    ar.OpenWrite(&stream);
    ar.WriteReal(corners, 6);
    ar.CloseWrite();
    // The same archive is reopened for reading over the stream it just wrote.
    ar.OpenRead(&stream);
    CMwNodRef<CSceneSector> sector(new CSceneSector);
    // Chunk ClassId + 3 is read-only: its flags are exactly MwChunk_Read.
    EXPECT_EQ(sector->GetChunkFlags(CSceneSector::ClassId + 3), u32(MwChunk_Read));
    EXPECT_EQ(sector->ArchiveChunk(ar, CSceneSector::ClassId + 3), 0u);
    ar.CloseRead();
    EXPECT_EQ(sector->GetBox().m_Center, (GmVec3{1.f, 1.f, 4.f}));
    EXPECT_EQ(sector->GetBox().m_HalfSize, (GmVec3{3.f, 1.f, 2.f}));
}

TEST_F(SceneSectorTest, PlaySoundPlaysInTheZoneThroughThePort)
{
    CMwNodRef<CPlugSound> sound(new CPlugSound);
    m_Sector->PlaySound(sound.Get()); // no engine, no port: nothing
    // With no audio port yet, PlaySound adds no sound to the zone.
    EXPECT_EQ(m_Sector->GetZone()->GetSoundCount(), 0u);

    // Passing true adds the HMS engine next to the audio engine; the zone check below depends on
    // it.
    CSceneAudioPort port(true);
    sound = AudioTestSound("sector_sound.wav"); // made once the port runs: it gets its object
    ASSERT_TRUE(sound->SetType3d(CPlugSound::EType3d_Soft3d)); // only 3D sounds join their zone

    CMwMemberPath path;
    const char* const names[] = {"PlaySound"};
    // PlaySound is reached as a member through a one-name path on the sector. ParseNamesOnNod
    // returns 0 on success, and the cursor is reset before ParamSet walks the path.
    ASSERT_EQ(path.ParseNamesOnNod(m_Sector, 1, names), 0u);
    path.ResetCursor();
    EXPECT_EQ(m_Sector->ParamSet(&path, sound.Get()), u32(MwParam_Ok));
    EXPECT_TRUE(port->IsSoundPlaying(sound.Get()));
    ASSERT_EQ(m_Sector->GetZone()->GetSoundCount(), 1u);
    EXPECT_EQ(m_Sector->GetZone()->GetSound(0), sound.Get());
    // The sound leaves the zone and stops on the port before port goes out of scope, because its
    // destructor shuts the engines down.
    m_Sector->GetZone()->RemoveSound(sound.Get());
    port->StopSound(sound.Get());
}
