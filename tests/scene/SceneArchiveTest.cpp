// Scene files: what the chunks of a 3D scene keep (sectors, mobils at their
// places, locations, lights, sound sources, fields, paths, camera settings),
// what reading them does to the mobils' items and the renderer, the version
// words of the paths and traffic, the crystal links of old files, and counts
// from files that the bytes cannot hold.
#include "SceneTestUtil.h"

#include "foundation/LogCapture.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsZone.h"
#include "modeling/CrystalLink.h"
#include "modeling/CrystalMesh.h"
#include "plug/PlugFuzzSeed.h"
#include "plug/func/FuncTree.h"
#include "plug/generator/PlugCrystal.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "scene/SceneField.h"
#include "scene/SceneLight.h"
#include "scene/SceneLocation.h"
#include "scene/ScenePath.h"
#include "scene/SceneSoundSource.h"
#include "scene/boat/SceneToyBoat.h"
#include "scene/boat/SceneToyDeventIndicator.h"
#include "scene/boat/SceneToyMeteo.h"
#include "scene/boat/SceneToyMeteoElements.h"
#include "scene/boat/SceneToySea.h"
#include "scene/toys/SceneTrafficGraph.h"
#include "scene/toys/SceneTrafficPath.h"
#include "system/KnvTestUtil.h"
#include "system/SystemNodArchive.h"
#include "vision/VisionEngine.h"
#include "vision/VisionViewportDx8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<u8>;

// Binary files of the older format (header letter 'E'): a form given, but
// not the R flag.
constexpr u32 OlderBinary = CSystemNodArchive::Option_Kept;

constexpr u32 ChunkMobils = CScene::ClassId + 2;
constexpr u32 ChunkSectors = CScene3d::ClassId;
constexpr u32 ChunkLocations = CScene3d::ClassId + 0x4;
constexpr u32 ChunkPaths = CScene3d::ClassId + 0x5;
constexpr u32 ChunkFields = CScene3d::ClassId + 0x8;
constexpr u32 ChunkSounds = CScene3d::ClassId + 0x9;
constexpr u32 ChunkCrystalLinks = CScene3d::ClassId + 0xE;
constexpr u32 ChunkTraffic = CScene3d::ClassId + 0xF;

GmIso4 Turned(f32 angle, f32 x, f32 y, f32 z)
{
    GmIso4 location = SceneAt(x, y, z);
    location.m_Rot.RotateY(angle);
    return location;
}

const char* ArchiveNameOf(CMwNod* nod)
{
    const MwId* id = nod ? nod->GetMwIdPtr() : nullptr;
    static std::string s_Name;
    s_Name = id && id->IsName() ? id->GetName().GetText() : "(none)";
    return s_Name.c_str();
}

void ExpectSameLocation(const GmIso4* actual, const GmIso4& expected, const char* what)
{
    ASSERT_NE(actual, nullptr) << what;
    for (u32 i = 0; i < 9; ++i)
        EXPECT_NEAR(actual->m_Rot.m[i], expected.m_Rot.m[i], 1e-6f) << what << " rotation " << i;
    EXPECT_EQ(actual->m_Trans, expected.m_Trans) << what;
}

size_t FindWord(const Bytes& bytes, u32 word, size_t from = 0)
{
    for (size_t i = from; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(&bytes[i], &word, 4) == 0)
            return i;
    return std::string::npos;
}

u32 WordAt(const Bytes& bytes, size_t at)
{
    u32 word = 0;
    std::memcpy(&word, &bytes[at], 4);
    return word;
}

void PutWord(Bytes& bytes, size_t at, u32 word)
{
    std::memcpy(&bytes[at], &word, 4);
}

void AppendWord(Bytes& bytes, u32 word)
{
    const u8* p = reinterpret_cast<const u8*>(&word);
    bytes.insert(bytes.end(), p, p + 4);
}

// A tree function that files can hold (the engine's own tree functions are
// all abstract): it turns its node, so its mobil is moved by its motion.
class CSpinFunc : public CFuncTree
{
    MW_DECLARE_CLASS(CSpinFunc, 0x050FE000)
};

// A viewport that lists the trees it is asked to preload and the commits.
class CPreloadViewport : public CVisionViewportDx8
{
public:
    using CVisionViewportDx8::CVisionViewportDx8;
    void PreloadTree(CPlugTree* tree) override { s_Trees.push_back(tree); }
    void PreloadCommit() override { ++s_Commits; }
    static inline std::vector<CPlugTree*> s_Trees;
    static inline u32 s_Commits = 0;
};

} // namespace

MW_REGISTER_CLASS(CSpinFunc, CFuncTree)

namespace
{
class SceneArchiveTest : public CSceneFixture
{
protected:
    // The scene saved as an engine file in memory with the options.
    Bytes Save(CScene3d* scene, u32 options, const char* seedName = nullptr)
    {
        CClassicBufferMemory stream;
        EXPECT_TRUE(CSystemNodArchive(&m_Files).SaveToMemoryKeepFid(&stream, scene, options));
        if (seedName)
            WriteKnvReadSeed(seedName, stream);
        return Bytes(stream.GetData(), stream.GetData() + stream.GetSize());
    }
    // The scene of the bytes; none when the load failed.
    CMwNodRef<CScene3d> Load(const Bytes& bytes)
    {
        CClassicBufferMemory stream;
        stream.Write(bytes.data(), static_cast<u32>(bytes.size()));
        CMwNod* out = nullptr;
        CSystemNodArchive loader(&m_Files);
        loader.SetLoadFlags(CSystemNodArchive::LoadFlags_Load);
        if (!loader.LoadFromMemoryKeepFid(&stream, out) || !out || !out->IsKindOf(CScene3d::ClassId))
            return {};
        return CMwNodRef<CScene3d>(static_cast<CScene3d*>(out));
    }

    // A mobil with a box solid placed in the sector.
    CSceneMobil* AddMobil(CSceneSector* sector, const char* name, const GmIso4& location)
    {
        CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
        mobil->GetItem()->CreateSolid();
        mobil->SetIdName(name);
        sector->AddMobil(mobil.Get(), location);
        return mobil.Get();
    }
    template <class T>
    T* AddObject(CSceneSector* sector, const char* name, const GmIso4& location)
    {
        CMwNodRef<T> object(new T);
        object->SetIdName(name);
        sector->AddObject(object.Get(), location);
        return object.Get();
    }

    CSystemEngine m_Files;
};

class SceneArchiveRoundTrip : public SceneArchiveTest, public testing::WithParamInterface<u32>
{
};

// Binary files of the current format, of the older format (letter 'E') and
// text files keep the same scene.
TEST_P(SceneArchiveRoundTrip, KeepsSectorsMobilsAndPlacedObjects)
{
    // Sector0 (the fixture's), Harbour with its ambient light, Sector1.
    CMwNodRef<CSceneSector> harbour(new CSceneSector);
    harbour->CreateZone();
    harbour->SetIdName("Harbour");
    m_Scene->AddSector(harbour.Get(), CScene3d::SectorFlag_AmbientLight);
    CSceneSector* third = m_Scene->AddNewSector(0);

    const GmIso4 buoyAt = Turned(0.5f, 1.f, 2.f, 3.f);
    const GmIso4 rockAt = Turned(-1.f, 4.f, 5.f, 6.f);
    const GmIso4 quayAt = Turned(2.f, 7.f, 8.f, 9.f);
    const GmIso4 bellAt = SceneAt(10.f, 0.f, -3.f);
    AddMobil(m_Sector, "Buoy", buoyAt);
    AddMobil(harbour.Get(), "Rock", rockAt);
    AddObject<CSceneLocation>(harbour.Get(), "Quay", quayAt);
    AddObject<CSceneSoundSource>(third, "Bell", bellAt);
    AddObject<CSceneField>(m_Sector, "Gust", GmIso4Identity);
    CMwNodRef<CScenePath> path(new CScenePath);
    m_Scene->AddPath(path.Get());
    m_Scene->m_CameraFarZ = 900.f;
    m_Scene->m_CameraClearColor = GmVec3{0.1f, 0.2f, 0.3f};
    m_Scene->m_CameraLocation = Turned(1.f, 5.f, 6.f, 7.f);

    const u32 options = GetParam();
    CMwNodRef<CScene3d> back = Load(Save(m_Scene.Get(), options,
                                         options == OlderBinary                       ? "scene3d_older"
                                         : options == CSystemNodArchive::Option_RFlag ? "scene3d"
                                                                                      : nullptr));
    ASSERT_TRUE(back);

    ASSERT_EQ(back->GetSectorCount(), 3u);
    const char* names[] = {"Sector0", "Harbour", "Sector1"};
    for (u32 i = 0; i < 3; ++i)
    {
        CSceneSector* sector = back->GetSector(i);
        EXPECT_STREQ(ArchiveNameOf(sector), names[i]);
        EXPECT_EQ(sector->GetScene(), back.Get());
        ASSERT_NE(sector->GetZone(), nullptr);
        EXPECT_EQ(sector->GetZone()->GetOwner(), sector);
    }
    EXPECT_EQ(back->GetSectorCounter(), 2u);

    ASSERT_EQ(back->GetMobilCount(), 2u);
    CSceneMobil* buoy = back->GetMobil(0);
    CSceneMobil* rock = back->GetMobil(1);
    EXPECT_STREQ(ArchiveNameOf(buoy), "Buoy");
    EXPECT_STREQ(ArchiveNameOf(rock), "Rock");
    EXPECT_EQ(buoy->GetSector(), back->GetSector(0));
    EXPECT_EQ(rock->GetSector(), back->GetSector(1));
    EXPECT_EQ(buoy->GetItem()->GetCorpusCount(), 1u);
    ExpectSameLocation(buoy->GetLocation(nullptr), buoyAt, "Buoy");
    ExpectSameLocation(rock->GetLocation(nullptr), rockAt, "Rock");
    EXPECT_EQ(buoy->GetScene(), back.Get());

    ASSERT_EQ(back->GetLocations().GetCount(), 1u);
    CSceneObject* quay = back->GetLocations()[0];
    EXPECT_STREQ(ArchiveNameOf(quay), "Quay");
    EXPECT_EQ(quay->GetSector(), back->GetSector(1));
    ExpectSameLocation(quay->GetLocation(nullptr), quayAt, "Quay");

    ASSERT_EQ(back->GetSounds().GetCount(), 1u);
    CSceneObject* bell = back->GetSounds()[0];
    EXPECT_STREQ(ArchiveNameOf(bell), "Bell");
    EXPECT_EQ(bell->GetSector(), back->GetSector(2));
    ExpectSameLocation(bell->GetLocation(nullptr), bellAt, "Bell");

    // The harbour's ambient light stood on its own: it comes back there.
    ASSERT_EQ(back->GetLights().GetCount(), 1u);
    EXPECT_EQ(back->GetLights()[0]->GetSector(), back->GetSector(1));
    EXPECT_TRUE(back->GetLights()[0]->IsKindOf(CSceneLight::ClassId));

    ASSERT_EQ(back->GetFields().GetCount(), 1u);
    EXPECT_STREQ(ArchiveNameOf(back->GetFields()[0]), "Gust");
    EXPECT_EQ(back->GetFields()[0]->GetSector(), back->GetSector(0));

    EXPECT_EQ(back->GetPathCount(), 1u);
    EXPECT_EQ(back->m_CameraFarZ, 900.f);
    EXPECT_EQ(back->m_CameraClearColor, (GmVec3{0.1f, 0.2f, 0.3f}));
    ExpectSameLocation(&back->m_CameraLocation, m_Scene->m_CameraLocation, "reference location");
}

INSTANTIATE_TEST_SUITE_P(Forms, SceneArchiveRoundTrip,
                         testing::Values(CSystemNodArchive::Option_RFlag, OlderBinary,
                                         CSystemNodArchive::Option_RFlag | CSystemNodArchive::Option_Text));

// A mobil moved by its motion stays movable for the renderer; a still one
// becomes static for the renderer and the collisions. Each tree is preloaded
// by the renderer's first viewport, then committed once.
TEST_F(SceneArchiveTest, ReadingMarksStillMobilsStaticAndPreloadsTheirTrees)
{
    CMwNodRef<CSceneMobil> turning(new CSceneMobil);
    turning->SetIdName("Turning");
    auto* root = new CPlugTree; // the solid takes it
    turning->SetTree(root);
    auto* child = new CPlugTree; // owned by its parent
    root->AddChild(child);
    CMwNodRef<CFuncTree> spin(new CSpinFunc);
    child->SetFuncTree(spin.Get());
    turning->CreateOrRefreshMotionSolid();
    ASSERT_TRUE(turning->IsMovedByMotion());
    m_Sector->AddMobil(turning.Get(), SceneAt(1.f, 0.f, 0.f));
    AddMobil(m_Sector, "Still", SceneAt(2.f, 0.f, 0.f));
    const Bytes bytes = Save(m_Scene.Get(), CSystemNodArchive::Option_RFlag);

    CVisionEngine::SetViewportMaker([](CSystemWindow* window) { return new CPreloadViewport(window); });
    CMwNodRef<CMwEngineTable> engines(new CMwEngineTable);
    auto* vision = new CVisionEngine;
    engines->AddEngine(CVisionEngine::EngineId, vision);
    const CMwNodRef<CVisionViewportDx8> viewport =
        CMwNodRef<CVisionViewportDx8>::Adopt(vision->GetViewport(nullptr));
    CPreloadViewport::s_Trees.clear();
    CPreloadViewport::s_Commits = 0;

    CMwNodRef<CScene3d> back = Load(bytes);
    engines->ShutdownAll();
    CVisionEngine::SetViewportMaker(nullptr);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->GetMobilCount(), 2u);
    CSceneMobil* moving = back->GetMobil(0);
    CSceneMobil* still = back->GetMobil(1);
    EXPECT_TRUE(moving->IsMovedByMotion());
    EXPECT_FALSE(moving->GetItem()->GetIsVisionStatic());
    EXPECT_FALSE(moving->GetItem()->GetIsCollisionStatic());
    EXPECT_TRUE(still->GetItem()->GetIsVisionStatic());
    EXPECT_TRUE(still->GetItem()->GetIsCollisionStatic());
    EXPECT_EQ(CPreloadViewport::s_Trees, (std::vector<CPlugTree*>{moving->GetTree(), still->GetTree()}));
    EXPECT_EQ(CPreloadViewport::s_Commits, 1u);
}

// The paths and traffic chunks begin (after the traffic graph) with 10; a
// file with another word there reads the same.
TEST_F(SceneArchiveTest, PathsAndTrafficBeginWithTenAndReadAnyVersion)
{
    CMwNodRef<CScenePath> path(new CScenePath);
    m_Scene->AddPath(path.Get());
    Bytes bytes = Save(m_Scene.Get(), CSystemNodArchive::Option_RFlag);

    const size_t paths = FindWord(bytes, ChunkPaths);
    const size_t traffic = FindWord(bytes, ChunkTraffic);
    ASSERT_NE(paths, std::string::npos);
    ASSERT_NE(traffic, std::string::npos);
    EXPECT_EQ(WordAt(bytes, paths + 4), 10u);
    EXPECT_EQ(WordAt(bytes, paths + 8), 1u);
    EXPECT_EQ(WordAt(bytes, traffic + 4), 0xFFFFFFFFu); // no traffic graph
    EXPECT_EQ(WordAt(bytes, traffic + 8), 10u);
    EXPECT_EQ(WordAt(bytes, traffic + 12), 0u);

    PutWord(bytes, paths + 4, 7);
    PutWord(bytes, traffic + 8, 0xABCD);
    CMwNodRef<CScene3d> back = Load(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetPathCount(), 1u);
    EXPECT_TRUE(back->GetPath(0)->IsKindOf(CScenePath::ClassId));
    EXPECT_EQ(back->GetTrafficGraph(), nullptr);
    EXPECT_EQ(back->GetTrafficPathCount(), 0u);
}

// The traffic comes back typed: the graph and the paths, each path bound to
// the graph and keeping its scene paths. A graph slot naming a node of
// another class fails the load.
TEST_F(SceneArchiveTest, TrafficRoundTripHoldsTheTypedGraphAndPaths)
{
    CMwNodRef<CSceneTrafficGraph> graph(new CSceneTrafficGraph);
    graph->AddNode({0.f, 0.f, 0.f}, {1.f, 0.f, 0.f});
    graph->AddNode({10.f, 0.f, 0.f}, {1.f, 0.f, 0.f});
    graph->AddEdge(0, 1);
    m_Scene->SetTrafficGraph(graph.Get());
    CMwNodRef<CScenePath> lane(new CScenePath);
    lane->SetIdName("Lane");
    m_Scene->AddPath(lane.Get());
    for (const char* name : {"North", "South"})
    {
        CMwNodRef<CSceneTrafficPath> route(new CSceneTrafficPath);
        route->SetName(name);
        route->AddEdge(0);
        route->SetScenePath(4, lane.Get());
        m_Scene->AddTrafficPath(route.Get());
        EXPECT_EQ(route->GetGraph(), graph.Get());
    }

    Bytes bytes = Save(m_Scene.Get(), CSystemNodArchive::Option_RFlag);
    CMwNodRef<CScene3d> back = Load(bytes);
    ASSERT_TRUE(back);
    CSceneTrafficGraph* readGraph = back->GetTrafficGraph();
    ASSERT_NE(readGraph, nullptr);
    EXPECT_EQ(readGraph->GetEdgeCount(), 1u);
    ASSERT_EQ(back->GetTrafficPathCount(), 2u);
    for (u32 i = 0; i < 2; ++i)
    {
        CSceneTrafficPath* route = back->GetTrafficPath(i);
        EXPECT_EQ(route->GetGraph(), readGraph) << i;
        EXPECT_EQ(route->GetEdgeCount(), 1u) << "bound keeping its route";
        ASSERT_NE(route->GetScenePath(4), nullptr) << "and its scene paths";
        EXPECT_EQ(route->GetScenePath(4), back->GetPath(0));
    }
    EXPECT_STREQ(back->GetTrafficPath(1)->GetName().GetText(), "");

    // The graph slot pointed at the path written before it.
    const size_t paths = FindWord(bytes, ChunkPaths);
    const size_t traffic = FindWord(bytes, ChunkTraffic);
    ASSERT_NE(paths, std::string::npos);
    ASSERT_NE(traffic, std::string::npos);
    const u32 pathIndex = WordAt(bytes, paths + 12);
    const u32 graphIndex = WordAt(bytes, traffic + 4);
    ASSERT_NE(graphIndex, 0xFFFFFFFFu);
    ASSERT_LT(pathIndex, graphIndex) << "the path is met first";
    m_Scene->SetTrafficGraph(nullptr);
    for (u32 i = 0; i < m_Scene->GetTrafficPathCount(); ++i)
        EXPECT_EQ(m_Scene->GetTrafficPath(i)->GetGraph(), nullptr);
    Bytes wrong = Save(m_Scene.Get(), CSystemNodArchive::Option_RFlag);
    const size_t noGraph = FindWord(wrong, ChunkTraffic);
    ASSERT_EQ(WordAt(wrong, noGraph + 4), 0xFFFFFFFFu);
    PutWord(wrong, noGraph + 4, pathIndex);
    EXPECT_FALSE(Load(wrong));
}

// An old file whose crystal links name elements that cannot be found: one
// log line an entry (n / 2 entries), and the chunks after it still read.
TEST_F(SceneArchiveTest, OldCrystalLinksThatCannotBeMadeAreLoggedAndSkipped)
{
    m_Scene->m_CameraFarZ = 777.f;
    const Bytes saved = Save(m_Scene.Get(), OlderBinary);
    const size_t at = FindWord(saved, ChunkCrystalLinks);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(WordAt(saved, at + 4), 0u); // an older file is given an empty list

    Bytes entries;
    AppendWord(entries, 5); // two entries and a half
    for (u32 entry = 0; entry < 2; ++entry)
    {
        for (u32 end = 0; end < 2; ++end)
        {
            AppendWord(entries, 0xFFFFFFFF); // no solid
            AppendWord(entries, 2);          // the identifier: unassigned
            AppendWord(entries, 0xFFFFFFFF);
            AppendWord(entries, end); // element index
        }
        for (u32 r = 0; r < 24; ++r)
            AppendWord(entries, 0);
    }
    Bytes bytes(saved.begin(), saved.begin() + static_cast<long>(at) + 4);
    bytes.insert(bytes.end(), entries.begin(), entries.end());
    bytes.insert(bytes.end(), saved.begin() + static_cast<long>(at) + 8, saved.end());
    WriteKnvReadSeedBytes("scene3d_crystal_links", std::string(bytes.begin(), bytes.end()));

    CLogCapture log;
    CMwNodRef<CScene3d> back = Load(bytes);
    ASSERT_TRUE(back);
    const std::string text = log.Text();
    size_t lines = 0;
    for (size_t p = text.find("Scene loading : Cannot link\r\n"); p != std::string::npos;
         p = text.find("Scene loading : Cannot link\r\n", p + 1))
        ++lines;
    EXPECT_EQ(lines, 2u);
    EXPECT_EQ(back->m_CameraFarZ, 777.f);
    EXPECT_EQ(back->GetSectorCount(), 1u);
}

// An end resolves through the solid's tree node, the crystal that generates
// it and its mesh's link of that index.
TEST(SceneCrystalLinks, EndsResolveThroughTheGeneratingCrystal)
{
    CMwNodRef<CPlugCrystal> crystal = new CPlugCrystal;
    CCrystalMesh* mesh = new CCrystalMesh;
    mesh->AddLink(-1);
    CCrystalLink* second = mesh->AddLink(-1);
    crystal->SetMesh(mesh);
    CMwNodRef<CPlugSolid> solid = new CPlugSolid;
    CPlugTree* root = new CPlugTree;
    solid->SetTree(root);
    CPlugTree* node = new CPlugTree;
    root->AddChild(node);
    node->SetGenerator(crystal.Get(), false);
    const MwId id = node->GetId();
    ASSERT_EQ(root->FindById(id), node);

    EXPECT_EQ(CScene3d::FindCrystalLink(solid.Get(), id, 1), second);
    EXPECT_EQ(CScene3d::FindCrystalLink(solid.Get(), id, 2), nullptr);
    EXPECT_EQ(CScene3d::FindCrystalLink(solid.Get(), MwId(id.GetValue() + 100), 0), nullptr);
    EXPECT_EQ(CScene3d::FindCrystalLink(nullptr, id, 0), nullptr);
    node->SetGenerator(nullptr, false);
    EXPECT_EQ(CScene3d::FindCrystalLink(solid.Get(), id, 0), nullptr);
}

// A count of entries that the rest of the file cannot hold fails the load
// before anything is sized by it.
TEST_F(SceneArchiveTest, CountsBeyondTheBytesLeftFailTheLoad)
{
    AddMobil(m_Sector, "Buoy", GmIso4Identity);
    AddObject<CSceneLocation>(m_Sector, "Quay", GmIso4Identity);
    AddObject<CSceneSoundSource>(m_Sector, "Bell", GmIso4Identity);
    AddObject<CSceneField>(m_Sector, "Gust", GmIso4Identity);
    const Bytes saved = Save(m_Scene.Get(), CSystemNodArchive::Option_RFlag);
    ASSERT_TRUE(Load(saved));
    for (u32 chunk : {ChunkMobils, ChunkSectors, ChunkLocations, ChunkFields, ChunkSounds, ChunkPaths})
    {
        Bytes bytes = saved;
        const size_t at = FindWord(bytes, chunk);
        ASSERT_NE(at, std::string::npos) << std::hex << chunk;
        // The paths chunk has its version word first.
        PutWord(bytes, at + (chunk == ChunkPaths ? 8 : 4), 0x10000000);
        EXPECT_FALSE(Load(bytes)) << std::hex << chunk;
    }
}

// A boat makes its wind-shadow indicator as it enters a scene, and none of
// the boat's chunks keeps it: the scene file holds the boat alone, and the
// scene read back has exactly one indicator, the one its boat made and
// uses, however often it is saved and read again.
TEST_F(SceneArchiveTest, ABoatComesBackWithOneWindShadowIndicator)
{
    CMwNodRef<CSceneToyBoat> boat(new CSceneToyBoat);
    m_Sector->AddMobil(boat.Get(), Turned(0.25f, 30.f, 0.f, -40.f));
    CSceneToyDeventIndicator* made = boat->GetDeventToy();
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(m_Scene->HasMobil(made));
    auto indicatorsOf = [](CScene3d& scene)
    {
        std::vector<CSceneMobil*> out;
        for (u32 i = 0; i < scene.GetMobilCount(); ++i)
            if (scene.GetMobil(i)->IsKindOf(CSceneToyDeventIndicator::ClassId))
                out.push_back(scene.GetMobil(i));
        return out;
    };

    for (const u32 options : {u32(CSystemNodArchive::Option_RFlag), OlderBinary})
    {
        const Bytes bytes = Save(m_Scene.Get(), options);
        EXPECT_EQ(FindWord(bytes, CSceneToyDeventIndicator::ClassId), std::string::npos)
            << "the file holds no indicator";
        CMwNodRef<CScene3d> back = Load(bytes);
        ASSERT_TRUE(back);
        for (u32 round = 0; round < 2; ++round)
        {
            ASSERT_EQ(back->GetMobilCount(), 2u) << "the boat and its indicator, round " << round;
            const std::vector<CSceneMobil*> indicators = indicatorsOf(*back);
            ASSERT_EQ(indicators.size(), 1u) << "round " << round;
            CSceneToyBoat* boatBack = nullptr;
            for (u32 i = 0; i < back->GetMobilCount(); ++i)
                if (back->GetMobil(i)->IsKindOf(CSceneToyBoat::ClassId))
                    boatBack = static_cast<CSceneToyBoat*>(back->GetMobil(i));
            ASSERT_NE(boatBack, nullptr);
            EXPECT_EQ(boatBack->GetDeventToy(), indicators[0]) << "bound to its boat, round " << round;
            EXPECT_EQ(indicators[0]->GetSector(), back->GetSector(0));
            // Saved and read again: still one.
            back = Load(Save(back.Get(), options));
            ASSERT_TRUE(back);
        }
    }
}

// The sea, the wind and current fields and a boat placed in a scene come
// back from a scene file found by name, at their places.
TEST_F(SceneArchiveTest, ToysOfARaceAreaComeBackFromAFile)
{
    CSystemTempFolder root;
    CKnvTestEngine files(root);
    {
        CMwNodRef<CScene3d> bay(new CScene3d);
        CSceneSector* sector = bay->AddNewSector(0);
        CMwNodRef<CSceneToySea> sea(new CSceneToySea);
        sea->CreateSurface();
        sector->AddMobil(sea.Get(), GmIso4Identity);
        for (u32 type : {CSceneToyMeteo::MeteoType_Vent, CSceneToyMeteo::MeteoType_Courant})
        {
            CMwNodRef<CSceneToyMeteo> meteo(new CSceneToyMeteo);
            meteo->SetMeteoType(type);
            sector->AddMobil(meteo.Get(), GmIso4Identity);
        }
        CMwNodRef<CSceneToyBoat> boat(new CSceneToyBoat);
        sector->AddMobil(boat.Get(), Turned(0.25f, 30.f, 0.f, -40.f));
        ASSERT_TRUE(SaveNodToFile(files.Path("Scene3d\\Bay.Scene3d.Knv").c_str(), bay.Get(), nullptr,
                                  CSystemNodArchive::Option_Compressed | CSystemNodArchive::Option_RFlag, 0,
                                  false));
    }
    files.Restart(); // nothing of the file known before it is loaded
    files->AddSearchFolder(CScene3d::ClassId, "Scene3d\\");
    CMwNod* out = nullptr;
    ASSERT_TRUE(LoadNodByName("Bay.Scene3d.Knv", out, CScene3d::ClassId));
    CMwNodRef<CScene3d> back(static_cast<CScene3d*>(out));

    // Each toy once, the wind with the gusts it placed, the boat with its
    // wind shadow (toys place their helpers as they enter a scene, ahead of
    // themselves in the list).
    ASSERT_EQ(back->GetSectorCount(), 1u);
    std::vector<CSceneMobil*> seas, meteos, boats;
    for (u32 i = 0; i < back->GetMobilCount(); ++i)
    {
        CSceneMobil* mobil = back->GetMobil(i);
        if (mobil->IsKindOf(CSceneToySea::ClassId))
            seas.push_back(mobil);
        else if (mobil->IsKindOf(CSceneToyMeteo::ClassId))
            meteos.push_back(mobil);
        else if (mobil->IsKindOf(CSceneToyBoat::ClassId))
            boats.push_back(mobil);
    }
    ASSERT_EQ(seas.size(), 1u);
    ASSERT_EQ(meteos.size(), 2u);
    ASSERT_EQ(boats.size(), 1u);
    auto* wind = static_cast<CSceneToyMeteo*>(meteos[0]);
    EXPECT_EQ(wind->GetMeteoType(), CSceneToyMeteo::MeteoType_Vent);
    EXPECT_EQ(static_cast<CSceneToyMeteo*>(meteos[1])->GetMeteoType(), CSceneToyMeteo::MeteoType_Courant);
    ASSERT_NE(wind->GetMeteoElements(), nullptr);
    EXPECT_TRUE(back->HasMobil(static_cast<CSceneMobil*>(wind->GetMeteoElements())))
        << "the wind keeps its gusts";
    auto* boat = static_cast<CSceneToyBoat*>(boats[0]);
    ASSERT_NE(boat->GetDeventToy(), nullptr);
    EXPECT_TRUE(back->HasMobil(static_cast<CSceneMobil*>(boat->GetDeventToy())));
    for (u32 i = 0; i < back->GetMobilCount(); ++i)
    {
        EXPECT_EQ(back->GetMobil(i)->GetSector(), back->GetSector(0)) << i;
        EXPECT_EQ(back->GetMobil(i)->GetItem()->GetCorpusCount(), 1u) << "placed once " << i;
    }
    ExpectSameLocation(boat->GetLocation(nullptr), Turned(0.25f, 30.f, 0.f, -40.f), "boat");
}
} // namespace
