// Scenes: listing mobils, naming sectors, detaching, the gate-and-portal
// command, reflection counts and the audio actions.
#include "audio/AudioEngine.h"
#include "audio/AudioPort.h"
#include "audio/AudioTestSound.h"
#include "audio/PlugMusic.h"
#include "audio/PlugSound.h"
#include "foundation/cmd/MwCmdBuffer.h"
#include "foundation/engine/MwEngineTable.h"
#include "foundation/param/MwMemberPath.h"
#include "hms/HmsZone.h"

#include "SceneTestUtil.h"

#include <algorithm>

namespace
{
// No members of its own; the tests run on CSceneFixture's scene and sector.
class SceneTest : public CSceneFixture
{
};

// Reads a node's id name as a std::string so EXPECT_EQ can compare it with a literal.
std::string NameOf(CMwNod* nod)
{
    return nod->GetMwIdPtr()->GetName().GetText();
}
} // namespace

TEST_F(SceneTest, TheSameMobilTwiceIsListedOnce)
{
    CMwNodRef<CRecordingMobil> mobil(new CRecordingMobil);
    m_Scene->AddMobil(mobil.Get());
    // Clearing the scene link between the two adds shows that the second AddMobil still sets it.
    // The list, the log and the reference count stay as they were after the first add.
    mobil->SetScene(nullptr);
    m_Scene->AddMobil(mobil.Get());
    EXPECT_EQ(mobil->GetScene(), m_Scene.Get()) << "set both times";
    EXPECT_EQ(m_Scene->GetMobilCount(), 1u);
    EXPECT_EQ(mobil->m_Log, (std::vector<std::string>{"added"}));
    // 2: the test's reference and the scene's single list entry.
    EXPECT_EQ(mobil->GetRefCount(), 2u);

    m_Scene->RemoveMobil(mobil.Get());
    EXPECT_EQ(m_Scene->GetMobilCount(), 0u);
    EXPECT_EQ(mobil->GetScene(), nullptr);
    EXPECT_EQ(mobil->GetRefCount(), 1u);
}

TEST_F(SceneTest, UnnamedSectorsAreNumberedAroundNamedOnes)
{
    CMwNodRef<CScene3d> scene(new CScene3d);
    // Unnamed sectors take names from the scene's counter. A named sector keeps its name and does
    // not move the counter, so after Sector0 and Sector1 the counter ends at 2.
    CSceneSector* first = scene->AddNewSector(0);
    CMwNodRef<CSceneSector> named(new CSceneSector);
    named->SetIdName("Port");
    scene->AddSector(named.Get(), 0);
    CSceneSector* second = scene->AddNewSector(0);
    EXPECT_EQ(NameOf(first), "Sector0");
    EXPECT_EQ(NameOf(named.Get()), "Port");
    EXPECT_EQ(NameOf(second), "Sector1");
    EXPECT_EQ(scene->GetSectorCounter(), 2u);
    ASSERT_EQ(scene->GetSectorCount(), 3u);
    // Sectors are listed in the order they were added, so the named one sits at index 1.
    EXPECT_EQ(scene->GetSector(1), named.Get());
    EXPECT_EQ(named->GetScene(), scene.Get());
    // The scene holds one reference besides the test's.
    EXPECT_EQ(named->GetRefCount(), 2u);
}

TEST_F(SceneTest, DetachMobil)
{
    // Placed nowhere: nothing happens, the mobil stays listed.
    CMwNodRef<CRecordingMobil> unplaced(new CRecordingMobil);
    m_Scene->AddMobil(unplaced.Get());
    // DetachMobil leaves a mobil that has no sector still listed.
    m_Scene->DetachMobil(unplaced.Get());
    EXPECT_TRUE(m_Scene->HasMobil(unplaced.Get()));

    // Placed: out of its zone, then out of the scene.
    CMwNodRef<CRecordingMobil> placed(new CRecordingMobil);
    m_Sector->AddMobil(placed.Get(), SceneAt(1, 2, 3));
    m_Scene->DetachMobil(placed.Get());
    EXPECT_FALSE(m_Scene->HasMobil(placed.Get()));
    // The item has no corpus left, and OnRemovedFromScene already saw 0, so the mobil left the
    // zone before the scene.
    EXPECT_EQ(placed->GetItem()->GetCorpusCount(), 0u);
    EXPECT_EQ(placed->m_CorpusesAtLeaving, 0u);
    EXPECT_EQ(placed->GetScene(), nullptr);
    EXPECT_EQ(m_Sector->GetZone()->GetCorpusBuckets().GetCount(), 0u);
}

TEST_F(SceneTest, DestroyingTheSceneLetsItsMobilsGo)
{
    CMwNodRef<CRecordingMobil> mobil(new CRecordingMobil);
    {
        CMwNodRef<CScene3d> scene(new CScene3d);
        scene->AddNewSector(0)->AddMobil(mobil.Get(), SceneAt(0, 0, 0));
        // Inside the block the scene holds the second reference; the end of the block destroys the
        // scene.
        EXPECT_EQ(mobil->GetRefCount(), 2u);
    }
    // Destroying the scene clears the mobil's scene link and drops the scene's reference.
    EXPECT_EQ(mobil->GetScene(), nullptr);
    EXPECT_EQ(mobil->GetRefCount(), 1u);
    EXPECT_EQ(mobil->GetItem()->GetCorpusCount(), 0u) << "its sector took it out of the zone";
}

TEST_F(SceneTest, TheGateCommandRunsEvery50MsForTheScenesLife)
{
    // The scene's gate command sits in the SceneContacts scheme buffer for as long as the scene
    // lives.
    CMwCmdBuffer* buffer = m_Core->GetSchemeBuffer(EMwScheme_SceneContacts);
    ASSERT_NE(buffer, nullptr);
    const auto cmds = BufferCmds(*buffer);
    // Command 0 of the scene's list is the gate command searched for in the buffer.
    const CMwCmd* gate = m_Scene->GetCommands().GetCmd(0);
    EXPECT_TRUE(m_Scene->GetCommands().IsActive());
    EXPECT_NE(std::find(cmds.begin(), cmds.end(), gate), cmds.end());
    // The command runs every sector's crossing pass, which notes its tick.
    CSceneSector* sectors[2] = {m_Scene->AddNewSector(), m_Scene->AddNewSector()};
    for (CSceneSector* sector : sectors)
        ASSERT_TRUE(sector && sector->GetZone());
    const u32 before[2] = {sectors[0]->GetZone()->GetCrossingTick(),
                           sectors[1]->GetZone()->GetCrossingTick()};
    // Ten frames of 10 let the command run, so each zone's crossing tick must differ from its
    // value before.
    for (u32 i = 0; i < 10; ++i)
        Frame(10);
    for (u32 i = 0; i < 2; ++i)
        EXPECT_NE(sectors[i]->GetZone()->GetCrossingTick(), before[i]) << "sector " << i;
    // Releasing the scene uninstalls its command; after this, gate is only compared as a pointer
    // and never dereferenced.
    m_Scene = nullptr;
    Frame(60); // the buffer lets an uninstalled command go at its next run
    const auto after = BufferCmds(*buffer);
    EXPECT_EQ(std::find(after.begin(), after.end(), gate), after.end());
}

TEST_F(SceneTest, ReflectionCounts)
{
    struct SCase
    {
        u32 m_ClassId;
        u32 m_Members;
        u32 m_Chunks;
    };
    // Each class is made fresh from its id, so the counts come from the class alone and not from
    // the fixture's scene.
    for (const SCase& c : {SCase{CScene3d::ClassId, 23, 22}, SCase{CSceneSector::ClassId, 3, 6}})
    {
        CMwNodRef<CMwNod> nod(NewNodFromClassId(c.m_ClassId));
        ASSERT_TRUE(nod);
        EXPECT_EQ(nod->GetMemberCount(), c.m_Members) << std::hex << c.m_ClassId;
        EXPECT_EQ(nod->GetChunkCount(), c.m_Chunks) << std::hex << c.m_ClassId;
    }
    // Member and chunk ids at fixed positions: member 1 is CScene's, member 11 is CScene3d's, and
    // chunk 3 is CScene::ClassId + 2.
    EXPECT_EQ(m_Scene->GetMemberId(1), CScene::ClassId);
    EXPECT_EQ(m_Scene->GetMemberId(11), CScene3d::ClassId);
    EXPECT_EQ(m_Scene->GetChunkId(3), CScene::ClassId + 2);
    // Chunk CScene3d::ClassId + 2 is read-only.
    EXPECT_EQ(m_Scene->GetChunkFlags(CScene3d::ClassId + 2), u32(MwChunk_Read));
    // CScene is abstract, so making it from its id gives null.
    EXPECT_EQ(NewNodFromClassId(CScene::ClassId), nullptr) << "abstract";
    // Defaults of a new scene: far Z 1500 and traffic flag 1.
    EXPECT_FLOAT_EQ(m_Scene->m_CameraFarZ, 1500.f);
    EXPECT_EQ(m_Scene->GetTrafficFlag(), 1u);
}

TEST_F(SceneTest, AudioActionsGoThroughThePort)
{
    CMwNodRef<CPlugSound> sound(new CPlugSound);
    CMwNodRef<CPlugMusic> music(new CPlugMusic);
    // Writes a node to one scene member by name and returns ParamSet's result; a failed parse is
    // reported, but ParamSet still runs.
    auto write = [&](const char* member, CMwNod* value)
    {
        CMwMemberPath path;
        const char* const names[] = {member};
        EXPECT_EQ(path.ParseNamesOnNod(m_Scene.Get(), 1, names), 0u) << member;
        path.ResetCursor();
        return m_Scene->ParamSet(&path, value);
    };
    // Without a port the action still answers MwParam_Ok and plays nothing.
    EXPECT_EQ(write("PlaySound", sound.Get()), u32(MwParam_Ok)) << "no port: nothing";

    // false: only the audio engine is added, with no HMS engine.
    CSceneAudioPort port(false);
    sound = AudioTestSound("scene_action.wav"); // made once the port runs: it gets its object
    ASSERT_TRUE(sound->SetType3d(CPlugSound::EType3d_Soft3d));

    EXPECT_EQ(write("PlaySound", sound.Get()), u32(MwParam_Ok));
    // The scene plays an instance of the sound, flat.
    ASSERT_EQ(sound->GetInstanceCount(), 1u);
    CPlugSound* instance = sound->GetInstance(0);
    EXPECT_TRUE(port->IsSoundPlaying(instance));
    // The instance plays as Standard2d, while the sound itself keeps its Soft3d type.
    EXPECT_EQ(instance->GetType3d(), u32(CPlugSound::EType3d_Standard2d));
    EXPECT_EQ(sound->GetType3d(), u32(CPlugSound::EType3d_Soft3d));
    // PlayMusic turns looping on; the music object comes with the music runtime.
    EXPECT_EQ(write("PlayMusic", music.Get()), u32(MwParam_Ok));
    EXPECT_TRUE(music->IsLooping());
    EXPECT_EQ(write("PauseMusic", music.Get()), u32(MwParam_Ok));
    EXPECT_EQ(write("StopMusic", music.Get()), u32(MwParam_Ok));
    // After PauseMusic and StopMusic the port no longer plays the music.
    EXPECT_FALSE(port->IsMusicPlaying(music.Get()));

    // Reading an action answers no node.
    CMwMemberPath path;
    const char* const names[] = {"PlayMusic"};
    ASSERT_EQ(path.ParseNamesOnNod(m_Scene.Get(), 1, names), 0u);
    path.ResetCursor();
    CMwValueHolder holder;
    // ParamGet on an action member succeeds but leaves the holder's value null.
    EXPECT_EQ(m_Scene->ParamGet(&path, &holder), u32(MwParam_Ok));
    EXPECT_EQ(holder.m_Value, nullptr);

    // The sound is stopped before port's destructor shuts the engines down.
    port->StopSound(sound.Get());
}
