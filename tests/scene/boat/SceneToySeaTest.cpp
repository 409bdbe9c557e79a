// The sea: its members and mirrored values, the height query at the sea
// clock, the surface made in code, its entry into a scene, the per-view
// grid (corners, rows, colours, texture turning, clock, tiles) and its
// chunks.
#include "scene/boat/SceneToySea.h"

#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/nod/MwId.h"
#include "geometry/GmFrustum.h"
#include "hms/HmsCamera.h"
#include "hms/HmsItem.h"
#include "hms/RecordingViewport.h"
#include "platform/Clock.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugFileImg.h"
#include "plug/shader/PlugShader.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTreeFrustrum.h"
#include "plug/visual/PlugVisualGrid.h"
#include "scene/Scene3d.h"
#include "scene/SceneSector.h"
#include "scene/boat/SceneToyMeteo.h"
#include "scene/boat/SceneToySeaHoule.h"
#include "scene/boat/SceneToySeaHouleTable.h"

#include "../SceneTestUtil.h"
#include "BoatArchiveTestUtil.h"
#include "geometry/GmTestAngles.h"

#include <cmath>
#include <numbers>
#include <string>

namespace
{
constexpr u32 N = CSceneToySea::GridPoints;

// A camera at (x, y, z) looking along +z, tilted down by `down` radians;
// its right axis is +x.
GmIso4 Camera(f32 x, f32 y, f32 z, f32 down)
{
    GmIso4 iso = GmIso4Identity;
    const f32 c = std::cos(down), s = std::sin(down);
    const f32 rows[9] = {1, 0, 0, 0, c, -s, 0, s, c};
    std::copy(std::begin(rows), std::end(rows), iso.m_Rot.m);
    iso.m_Trans = {x, y, z};
    return iso;
}

GmFrustum Frustum()
{
    GmFrustum f{};
    f.SetPerspective(-0.5f, -0.5f, 0.5f, 0.5f, 1.0f, 5000.0f);
    return f;
}

// A 2 x 2 swell texture: heights 10 20 / 30 40 (alpha - 128), foam 255 at
// the first texel.
CMwNodRef<CPlugBitmap> SwellBitmap()
{
    CMwNodRef<CPlugBitmap> bitmap(new CPlugBitmap);
    bitmap->InitEmptyTgaImage(2, 2, 4, 0);
    const s32 heights[4] = {10, 20, 30, 40};
    for (u32 i = 0; i < 4; ++i)
    {
        u8* texel = bitmap->GetImage()->GetPixelAddress(i % 2, i / 2);
        texel[2] = i == 0 ? 255 : 0;
        texel[3] = static_cast<u8>(heights[i] + 128);
    }
    return bitmap;
}

class SceneToySeaTest : public CBoatArchiveTest
{
protected:
    static void SetUpTestSuite()
    {
        CreateMwIdNameTable();
        CMwClassInfo::InitAll();
    }

    SceneToySeaTest() : m_ClockScope(m_Clock)
    {
        m_Core = CMwCmdBufferCore::CreateInstance();
        m_Core->CreateBuffers();
        m_Core->SetRunSwitch(true);
        m_Core->StartTime(true);
        m_Sea->CreateSurface();
    }
    ~SceneToySeaTest() override
    {
        m_Scene.Reset();
        m_Sea.Reset();
        CMwCmdBufferCore::DeleteInstance();
    }

    void Frame(u32 ms)
    {
        m_Clock.StepMilliseconds(ms);
        m_Core->Run();
    }

    CPlugVisualGrid& Grid() const { return *static_cast<CPlugVisualGrid*>(m_Sea->GetSeaTree()->GetVisual()); }
    const CPlugVertex& Vertex(u32 row, u32 column) const { return Grid().GetVertices()[row * N + column]; }
    const GmVec2& Uv(u32 row, u32 column) const { return Grid().GetTexCoordSet(0)[row * N + column]; }
    // The grid's corners: P0, P3 the near edge (last row), P1, P2 the far one.
    GmVec3 Corner(u32 i) const
    {
        const u32 row = (i == 0 || i == 3) ? N - 1 : 0;
        const u32 column = (i == 2 || i == 3) ? N - 1 : 0;
        return Vertex(row, column).m_Position;
    }
    bool Build(const GmIso4& camera, const GmFrustum& frustum = Frustum())
    {
        return m_Sea->BuildViewGrid(m_Sea->GetSeaTree(), frustum, camera);
    }
    CSceneToySeaHouleTable& Table() const { return *m_Sea->GetHouleTable(); }

    CPlatformClockManual m_Clock;
    CPlatformClockScope m_ClockScope;
    CMwCmdBufferCore* m_Core = nullptr;
    CMwNodRef<CScene3d> m_Scene{new CScene3d};
    CMwNodRef<CSceneToySea> m_Sea{new CSceneToySea};
};

TEST_F(SceneToySeaTest, ClassMembersAndMirroredValues)
{
    EXPECT_EQ(m_Sea->GetMemberCount(), 27u);
    EXPECT_EQ(m_Sea->GetChunkCount(), 17u);
    for (u32 id : {0x0A101000u, 0x0A012000u, 0x0A011000u, 0x0A005000u, 0x01001000u})
        EXPECT_TRUE(m_Sea->IsKindOf(id)) << std::hex << id;
    EXPECT_EQ(m_Sea->GetChunkFlags(CSceneToySea::ClassId + 1), u32{MwChunk_Read});
    EXPECT_EQ(m_Sea->GetChunkFlags(CSceneToySea::ClassId + 2), u32{MwChunk_ReadWrite});

    // A reflected set writes the sea and the table's mirror.
    const f32 half = 0.5f, far = 4000.0f;
    ASSERT_EQ(BoatSet(*m_Sea, CSceneToySea::Member_ClampMaxAmplitude, &half), 0u);
    ASSERT_EQ(BoatSet(*m_Sea, CSceneToySea::Member_MaxTextureView, &far), 0u);
    EXPECT_EQ(m_Sea->m_ClampMaxAmplitude, 0.5f);
    EXPECT_EQ(Table().m_ClampMaxAmplitude, 0.5f);
    EXPECT_EQ(Table().m_MaxTextureView, 4000.0f);
    EXPECT_EQ(BoatGet<f32>(*m_Sea, CSceneToySea::Member_ClampMaxAmplitude), 0.5f);

    // Setting the table copies its five values into the sea.
    CMwNodRef<CSceneToySeaHouleTable> other(new CSceneToySeaHouleTable);
    other->m_CoefMovTexture = 2.0f;
    other->m_MinTextureView = 10.0f;
    ASSERT_EQ(BoatSet(*m_Sea, CSceneToySea::Member_Houles, other.Get()), 0u);
    EXPECT_EQ(m_Sea->GetHouleTable(), other.Get());
    EXPECT_EQ(other->GetRefCount(), 2u);
    EXPECT_EQ(m_Sea->m_CoefMovTexture, 2.0f);
    EXPECT_EQ(m_Sea->m_MinTextureView, 10.0f);
    EXPECT_EQ(m_Sea->m_ClampMaxAmplitude, 0.8f);
    EXPECT_EQ(m_Sea->m_MaxTextureView, 3000.0f);
    m_Sea->SetHouleTable(nullptr);
    EXPECT_EQ(m_Sea->GetHouleTable(), other.Get());

    // A sea without a table takes none through SetHouleTable.
    CMwNodRef<CSceneToySea> bare(new CSceneToySea);
    bare->SetHouleTable(other.Get());
    EXPECT_EQ(bare->GetHouleTable(), nullptr);
    f32 h = 7.0f;
    EXPECT_EQ(bare->GetHeight(1, 2, h), 0u);
    EXPECT_EQ(h, 0.0f);
    EXPECT_FALSE(bare->BuildViewGrid(m_Sea->GetSeaTree(), Frustum(), Camera(0, 10, 0, 0.5f)));

    // The wind field: counted, and a path into it reaches its members.
    CMwNodRef<CSceneToyMeteo> meteo(new CSceneToyMeteo);
    ASSERT_EQ(BoatSet(*m_Sea, CSceneToySea::Member_Meteo, meteo.Get()), 0u);
    EXPECT_EQ(m_Sea->GetMeteo(), meteo.Get());
    EXPECT_EQ(meteo->GetRefCount(), 2u);
    CMwMemberPath path;
    path.SetFromMemberIds({CSceneToySea::Member_Meteo, CSceneToyMeteo::Member_ForceGlobale});
    const f32 force = 12.0f;
    ASSERT_EQ(m_Sea->ParamSet(&path, &force), 0u);
    EXPECT_EQ(meteo->GetForceGlobale(), 12.0f);
    EXPECT_EQ(BoatSet(*m_Sea, CSceneToySea::Member_Meteo, other.Get()), u32{MwParam_NullOrRange});
    m_Sea.Reset();
    EXPECT_EQ(meteo->GetRefCount(), 1u);
    EXPECT_EQ(other->GetRefCount(), 1u);
}

TEST_F(SceneToySeaTest, HeightThroughTheTableAtTheSeaClock)
{
    CMwNodRef<CPlugBitmap> bitmap = SwellBitmap();
    CSceneToySeaHoule* houle = Table().AddHouleWithTexture(bitmap.Get(), 100.0f, 100.0f, 255.0f, 10.0f);
    CSceneToySeaHoule* ignored = Table().AddHouleWithTexture(bitmap.Get(), 100.0f, 100.0f, 255.0f, 10.0f);
    ignored->m_UsedForAssiette = 0;
    ASSERT_TRUE(houle);
    f32 h = 0.0f;
    EXPECT_EQ(m_Sea->GetHeight(0, 0, h), 2u);
    EXPECT_NEAR(h, 10.0f, 1e-4f);
    // Travelling 10 units a second along -z: after 5 s row 1 is at the origin.
    m_Sea->SetClock(5.0f);
    m_Sea->GetHeight(0, 0, h);
    EXPECT_NEAR(h, 30.0f, 1e-4f);
}

TEST_F(SceneToySeaTest, SurfaceMadeInCode)
{
    ASSERT_NE(m_Sea->GetHouleTable(), nullptr);
    EXPECT_EQ(Table().GetHouleCount(), 0u);
    EXPECT_EQ(Table().GetRefCount(), 1u);
    CPlugTreeFrustrum* tree = m_Sea->GetSeaTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(m_Sea->GetTree(), tree);
    EXPECT_EQ(m_Sea->GetItem()->GetSolid()->GetTree(), tree);
    EXPECT_EQ(Grid().GetNbPointX(), N);
    EXPECT_EQ(Grid().GetNbPointZ(), N);
    EXPECT_EQ(Grid().GetRangeX(), 100.0f);
    EXPECT_TRUE(Grid().HasFlag(CPlugVisual::Flag_UseColorVertex));
    const CPlugShader* shader = tree->GetShader();
    ASSERT_NE(shader, nullptr);
    EXPECT_TRUE(shader->HasFlag(CPlugShader::Flag_SortCustom));
    EXPECT_TRUE(shader->HasFlag(CPlugShader::Flag_SortZTest));
    EXPECT_TRUE(shader->HasFlag(CPlugShader::Flag_SortZWrite));
    EXPECT_EQ(shader->GetSortPosition(), u32{CPlugShader::SortPosition_Beginning});
    EXPECT_EQ(shader->GetSortIndex(), 0u);
}

TEST_F(SceneToySeaTest, EnteringASceneInstallsTheGridAndRestartsTheClock)
{
    m_Sea->SetClock(9.0f);
    CPlugTreeFrustrum* tree = m_Sea->GetSeaTree();
    tree->SetFlag(CPlugTree::Flag_TestBBoxVisibility, true);
    Build(Camera(0, 50, 0, 0.5f));
    EXPECT_FALSE(m_Sea->IsColourResetPending());

    m_Scene->AddNewSector(0)->AddMobil(m_Sea.Get(), SceneAt(5, 0, 0));
    EXPECT_EQ(m_Sea->GetClock(), 0.0f);
    EXPECT_EQ(tree->GetCallbackContext(), m_Sea.Get());
    EXPECT_FALSE(tree->HasFlag(CPlugTree::Flag_TestBBoxVisibility));
    EXPECT_EQ(tree->GetBBox().m_Center, (GmVec3{0, 0, 0}));
    EXPECT_EQ(tree->GetBBox().m_HalfSize, (GmVec3{1000, 1000, 1000}));
    EXPECT_TRUE(m_Sea->IsColourResetPending());

    // The tree calls the sea back for the view; the grid is in world
    // coordinates, so the sea goes back to the identity.
    bool visible = true;
    tree->UpdateForView(Frustum(), GmBox{}, GmIso4Identity, Camera(0, 50, 0, 0.5f), visible);
    EXPECT_TRUE(visible);
    EXPECT_FALSE(m_Sea->IsColourResetPending());
    ASSERT_NE(m_Sea->GetLocation(nullptr), nullptr);
    EXPECT_EQ(m_Sea->GetLocation(nullptr)->m_Trans, (GmVec3{0, 0, 0}));
    m_Scene->RemoveMobil(m_Sea.Get());
}

// Corners of the grid for a few views; A = 5 from one swell without texture
// (flat water, so the heights stay 0).
TEST_F(SceneToySeaTest, CornersFollowTheView)
{
    Table().AddHoule();
    const f32 farZ = m_Sea->GetSeaTree()->GetFarZ();

    // Looking straight down from 100: a square, rows evenly spaced, row 0
    // on the far edge (+z), column 0 on the left (-x).
    ASSERT_TRUE(Build(Camera(0, 100, 0, Pi / 2)));
    EXPECT_GT(Corner(1).z, Corner(0).z);
    EXPECT_LT(Corner(0).x, Corner(3).x);
    EXPECT_NEAR((Corner(2) - Corner(1)).GetLength(), (Corner(3) - Corner(0)).GetLength(), 1e-2f);
    const f32 step = Vertex(1, 0).m_Position.z - Vertex(0, 0).m_Position.z;
    for (u32 r = 1; r < N; ++r)
        EXPECT_NEAR(Vertex(r, 0).m_Position.z - Vertex(r - 1, 0).m_Position.z, step, 1e-2f) << r;
    // The bottom plane at -2.5, 102.5 below the camera; widened slopes 0.51.
    EXPECT_NEAR(Corner(1).z, 102.5f * 0.51f, 1e-2f);
    EXPECT_NEAR(Corner(0).x, -102.5f * 0.51f, 1e-2f);

    // Looking down at a slant, rows bunch towards the camera.
    ASSERT_TRUE(Build(Camera(0, 100, 0, Pi / 4)));
    EXPECT_GT(std::fabs(Vertex(1, 0).m_Position.z - Vertex(0, 0).m_Position.z),
              1.5f * std::fabs(Vertex(N - 1, 0).m_Position.z - Vertex(N - 2, 0).m_Position.z));

    // A camera 1 above the water, lower than A/2: the near corners come back
    // to the camera along the forward axis.
    ASSERT_TRUE(Build(Camera(3, 1, 7, 0.6f)));
    EXPECT_NEAR(Corner(0).z, 7.0f, 1e-4f);
    EXPECT_NEAR(Corner(3).z, 7.0f, 1e-4f);

    // Looking level: the far rays leave the water; the far corners are laid
    // FarZ beyond the near ones, away from the camera.
    ASSERT_TRUE(Build(Camera(0, 10, 0, 0.0f)));
    EXPECT_NEAR((Corner(1) - Corner(0)).GetLength(), farZ, 1e-2f);
    EXPECT_NEAR((Corner(2) - Corner(3)).GetLength(), farZ, 1e-2f);
    EXPECT_GT(Corner(1).z, Corner(0).z + 0.5f * farZ);

    // Tilted so that the far rays run level with the water: the far corners
    // go FarZ along those rays from the near corners.
    const f32 tilt = std::atan(0.51f);
    ASSERT_TRUE(Build(Camera(0, 10, 0, tilt)));
    const GmVec3 side = Corner(1) - Corner(0);
    EXPECT_NEAR(side.GetLength(), farZ, 1e-2f);
    EXPECT_NEAR(side.x / side.z, -0.51f / (0.51f * std::sin(tilt) + std::cos(tilt)), 1e-4f);

    // A view of no width: both edges have length 0, rows evenly spaced.
    GmFrustum slit{};
    slit.SetPerspective(0.0f, -0.5f, 0.0f, 0.5f, 1.0f, 5000.0f);
    ASSERT_TRUE(Build(Camera(0, 100, 0, Pi / 2), slit));
    EXPECT_EQ((Corner(3) - Corner(0)).GetLength(), 0.0f);
    for (u32 r = 1; r < N; ++r)
        EXPECT_NEAR(Vertex(r, 0).m_Position.z - Vertex(r - 1, 0).m_Position.z, -102.5f * 1.02f / 49.0f, 1e-3f)
            << r;

    // Every ray level with the water: no corner can be placed, nothing is
    // drawn and the grid stays.
    const GmVec3 before = Corner(1);
    GmFrustum level{};
    level.SetPerspective(-0.5f, 0.0f, 0.5f, 0.0f, 1.0f, 5000.0f);
    EXPECT_FALSE(Build(Camera(0, 10, 0, 0.0f), level));
    EXPECT_EQ(Corner(1), before);

    // An orthographic view leaves the grid as it was.
    GmFrustum ortho{};
    ortho.SetOrtho(GmBox{{0, 0, 10}, {5, 5, 10}});
    const f32 clock = m_Sea->GetClock();
    Frame(20);
    EXPECT_TRUE(Build(Camera(50, 50, 50, 1.0f), ortho));
    EXPECT_EQ(Corner(1), before);
    EXPECT_EQ(m_Sea->GetClock(), clock);
}

TEST_F(SceneToySeaTest, ColoursSmoothTowardsTheFadedFoam)
{
    // Empty table: foam is ClampMaxAmplitude (0.8) everywhere; from the reset
    // colour 0 each build moves 0.3 (Valtest2) of the way.
    const GmIso4 camera = Camera(0, 100, 0, Pi / 2);
    ASSERT_TRUE(Build(camera));
    EXPECT_NEAR(Vertex(10, 10).m_Color[0], 0.24f, 1e-6f);
    EXPECT_NEAR(Vertex(10, 10).m_Color[3], 0.24f, 1e-6f);
    EXPECT_EQ(Vertex(10, 10).m_Position.y, 0.0f);
    Build(camera);
    EXPECT_NEAR(Vertex(0, 0).m_Color[1], 0.408f, 1e-6f);
    for (u32 k = 0; k < 60; ++k)
        Build(camera);
    EXPECT_NEAR(Vertex(N - 1, N - 1).m_Color[2], 0.8f, 1e-5f);
    EXPECT_TRUE(Grid().HasFlag(CPlugVisual::Flag_DynamicVerticesChanged));
    EXPECT_EQ(CPlugVisual::Flag_DynamicVerticesChanged, 0x200u);

    // A swell without texture removes the foam: colours above it fall by
    // 0.6 (Valtest1) of the way.
    Table().AddHoule();
    const f32 before = Vertex(5, 5).m_Color[0];
    Build(camera);
    EXPECT_NEAR(Vertex(5, 5).m_Color[0], before * 0.4f, 1e-6f);
}

TEST_F(SceneToySeaTest, DistanceFadeAlongTheLeftSide)
{
    // Straight down from 100: the left side is 102 long; rows evenly spaced,
    // row r at distance 102 (1 - r / 49) from the near edge.
    m_Sea->m_MinTextureView = 30.0f;
    m_Sea->m_MaxTextureView = 70.0f;
    m_Sea->m_CoefMinView = 0.25f;
    m_Sea->m_Valtest2 = 1.0f; // colours take the faded foam at once
    ASSERT_TRUE(Build(Camera(0, 100, 0, Pi / 2)));
    ASSERT_NEAR((Corner(1) - Corner(0)).GetLength(), 102.0f, 1e-2f);
    struct SCase
    {
        u32 m_Row;
        f32 m_Fade;
    };
    // Distances 0, 18.7, 52.04, 81.2 and 102.
    const SCase cases[] = {{49, 1.0f}, {40, 1.0f}, {24, 0.44898f}, {10, 0.25f}, {0, 0.25f}};
    for (const SCase& c : cases)
        EXPECT_NEAR(Vertex(c.m_Row, 3).m_Color[0], 0.8f * c.m_Fade, 1e-4f) << c.m_Row;
}

TEST_F(SceneToySeaTest, ClockAdvancesAtEveryBuild)
{
    Frame(20);
    const GmIso4 camera = Camera(0, 100, 0, 1.0f);
    Build(camera);
    Build(camera); // a second view in the same frame
    EXPECT_NEAR(m_Sea->GetClock(), 0.04f, 1e-6f);
    Frame(50);
    Build(camera);
    EXPECT_NEAR(m_Sea->GetClock(), 0.09f, 1e-6f);
    // A frame of more than an hour of game time does not move the sea: the
    // last 100 ms frame seen at 40000 times the speed.
    Frame(100);
    CMwGameClock& clock = m_Core->GetClock();
    clock.m_Speed = 40000.0f;
    clock.Update();
    ASSERT_GT(*clock.GetTime() - clock.GetFrameStartTime(), 3600u * 1000u);
    const f32 before = m_Sea->GetClock();
    Build(camera);
    EXPECT_EQ(m_Sea->GetClock(), before);
}

TEST_F(SceneToySeaTest, WindTurnsTheTextureAndTheSwells)
{
    CMwNodRef<CPlugBitmap> bitmap = SwellBitmap();
    CSceneToySeaHoule* houle = Table().AddHouleWithTexture(bitmap.Get(), 100.0f, 100.0f, 255.0f, 10.0f);
    CMwNodRef<CSceneToyMeteo> meteo(new CSceneToyMeteo);
    meteo->SetDirectionGlobale(Pi / 2);
    m_Sea->SetMeteo(meteo.Get());
    m_Sea->m_CoefMovTexture = 4.0f;
    const GmIso4 camera = Camera(0, 100, 0, Pi / 2);
    ASSERT_TRUE(Build(camera));

    // The texture turned by pi - d = pi/2: (u, v) -> (-v, u).
    const GmMat2& turn = m_Sea->GetTextureRotation();
    EXPECT_NEAR(turn.m[0], 0.0f, 1e-6f);
    EXPECT_NEAR(turn.m[1], -1.0f, 1e-6f);
    EXPECT_NEAR(turn.m[2], 1.0f, 1e-6f);
    const CPlugVertex& v = Vertex(7, 9);
    const f32 m = (1.0f - v.m_Color[0] / 0.3f) * 4.0f; // the foam of the first build
    EXPECT_NEAR(Uv(7, 9).x, -(v.m_Position.z + m), 1e-3f);
    EXPECT_NEAR(Uv(7, 9).y, v.m_Position.x + m, 1e-3f);
    // The swell turned with the wind: p = z / 100 there.
    f32 h = 0.0f;
    houle->GetHeight(0, 50, h, 0.0f);
    EXPECT_NEAR(h, 20.0f, 1e-3f);

    // A change of strength alone passes the wind on again, the texture
    // keeps its turn.
    houle->SetWind(0.0f, 0.0f);
    meteo->SetForceGlobale(meteo->GetForceGlobale() + 3.0f);
    Build(camera);
    houle->GetHeight(0, 50, h, 0.0f);
    EXPECT_NEAR(h, 20.0f, 1e-3f);
    EXPECT_NEAR(m_Sea->GetTextureRotation().m[1], -1.0f, 1e-6f);
    // A new direction rebuilds the turn from the identity.
    meteo->SetDirectionGlobale(Pi);
    Build(camera);
    EXPECT_NEAR(m_Sea->GetTextureRotation().m[0], 1.0f, 1e-6f);
    EXPECT_NEAR(m_Sea->GetTextureRotation().m[1], 0.0f, 1e-6f);
}

TEST_F(SceneToySeaTest, NormalsOfTheInteriorOnly)
{
    CMwNodRef<CPlugBitmap> bitmap = SwellBitmap();
    Table().AddHouleWithTexture(bitmap.Get(), 40.0f, 40.0f, 50.0f, 0.0f);
    CPlugVertex* vertices = Grid().GetVertices();
    vertices[0].m_Normal = GmVec3{0, 0, 1}; // a border vertex keeps its normal
    ASSERT_TRUE(Build(Camera(0, 100, 0, Pi / 2)));
    EXPECT_EQ(vertices[0].m_Normal, (GmVec3{0, 0, 1}));
    bool tilted = false;
    for (u32 r = 1; r + 1 < N; ++r)
        for (u32 c = 1; c + 1 < N; ++c)
        {
            const GmVec3& n = Vertex(r, c).m_Normal;
            EXPECT_NEAR(n.GetLength(), 1.0f, 1e-4f);
            EXPECT_GT(n.y, 0.0f);
            tilted = tilted || n.y < 0.999f;
        }
    EXPECT_TRUE(tilted);
}

TEST_F(SceneToySeaTest, TiledTreeFillsEveryTileAndSharesSeamNormals)
{
    CPlugTreeFrustrum* tree = m_Sea->GetSeaTree();
    tree->BuildGrid(2, 1, 20, 10); // two tiles of 10 x 10 side by side
    ASSERT_EQ(tree->GetChildCount(), 2u);
    CMwNodRef<CPlugBitmap> bitmap = SwellBitmap();
    Table().AddHouleWithTexture(bitmap.Get(), 30.0f, 30.0f, 50.0f, 0.0f);
    ASSERT_TRUE(Build(Camera(0, 100, 0, 1.2f)));
    auto* left = static_cast<CPlugVisualGrid*>(tree->GetChild(0)->GetVisual());
    auto* right = static_cast<CPlugVisualGrid*>(tree->GetChild(1)->GetVisual());
    const CPlugVertex* l = left->GetVertices();
    const CPlugVertex* r = right->GetVertices();
    for (const CPlugVisualGrid* grid : {left, right})
        EXPECT_TRUE(grid->HasFlag(CPlugVisual::Flag_DynamicVerticesChanged));
    for (u32 row = 0; row < 10; ++row)
    {
        // The shared column: one position, one normal (interior rows).
        EXPECT_NEAR((l[row * 10 + 9].m_Position - r[row * 10].m_Position).GetLength(), 0.0f, 1e-3f) << row;
        if (row > 0 && row < 9)
        {
            EXPECT_EQ(l[row * 10 + 9].m_Normal, r[row * 10].m_Normal) << row;
            EXPECT_GT(r[row * 10].m_Normal.y, 0.0f);
        }
        // No smoothing: the colour is the faded foam itself.
        EXPECT_EQ(l[row * 10 + 4].m_Color[0], l[row * 10 + 4].m_Color[2]);
    }
    // The left tile's column 0 is the left edge of the whole grid.
    EXPECT_LT(l[0].m_Position.x, r[9].m_Position.x);
    EXPECT_GT(l[0].m_Position.z, l[90].m_Position.z);
}

TEST_F(SceneToySeaTest, ChunksRoundTripAndOldSwellListsAreChecked)
{
    CMwNodRef<CPlugBitmap> bitmap = SwellBitmap();
    Table().AddHouleWithTexture(bitmap.Get(), 100.0f, 50.0f, 5.0f, 2.0f);
    Table().AddHoule();
    const f32 value = 0.25f;
    BoatSet(*m_Sea, CSceneToySea::Member_CoefMinView, &value);
    m_Sea->m_CoefMovTexture = 3.0f;
    Table().m_CoefMovTexture = 3.0f;
    m_Sea->GetSeaTree()->BuildGrid(1, 1, 4, 4); // a small grid keeps the seed small

    CMwNodRef<CSceneToySea> back = RoundTrip(m_Sea.Get(), "sea");
    ASSERT_TRUE(back);
    ASSERT_NE(back->GetHouleTable(), nullptr);
    EXPECT_EQ(back->GetHouleTable()->GetHouleCount(), 2u);
    EXPECT_EQ(back->m_CoefMinView, 0.25f);
    EXPECT_EQ(back->m_CoefMovTexture, 3.0f);
    ASSERT_NE(back->GetSeaTree(), nullptr);
    EXPECT_EQ(back->GetSeaTree(), back->GetTree());
    const CPlugVisualGrid* grid = static_cast<const CPlugVisualGrid*>(back->GetSeaTree()->GetVisual());
    ASSERT_TRUE(grid && grid->IsKindOf(CPlugVisualGrid::ClassId));
    EXPECT_EQ(grid->GetNbPointX(), 4u);
    EXPECT_TRUE(grid->HasFlag(CPlugVisual::Flag_UseColorVertex));
    const CSceneToySeaHoule* first = back->GetHouleTable()->GetHoule(0);
    EXPECT_EQ(first->m_RepresentedZ, 50.0f);
    EXPECT_EQ(first->m_Speed, 2.0f);

    // The old swell list: a new table of what it holds.
    CSceneToySeaHouleTable* before = m_Sea->GetHouleTable();
    const u32 none[2] = {0, 0};
    CClassicArchive ar;
    ReadChunk(ar, *m_Sea, CSceneToySea::ClassId + 1, std::string(reinterpret_cast<const char*>(none), 8));
    ASSERT_NE(m_Sea->GetHouleTable(), nullptr);
    EXPECT_NE(m_Sea->GetHouleTable(), before);
    EXPECT_EQ(m_Sea->GetHouleTable()->GetHouleCount(), 0u);
    // A count beyond the bytes that remain fails the read before any sizing.
    const u32 huge[2] = {0x40000000u, 0};
    EXPECT_THROW(
        ReadChunk(ar, *m_Sea, CSceneToySea::ClassId + 1, std::string(reinterpret_cast<const char*>(huge), 8)),
        CClassicBufferException);
}
} // namespace

// Through the frame pass of a frame: each camera that draws the sea
// rebuilds its grid for that view, so two cameras advance the clock twice.
TEST_F(SceneToySeaTest, FramePassBuildsTheGridForEveryView)
{
    CSceneSector* sector = m_Scene->AddNewSector(0);
    sector->AddMobil(m_Sea.Get(), SceneAt(0, 0, 0));
    CMwNodRef<CHmsRecordingViewport> view(new CHmsRecordingViewport);
    view->Init(nullptr);
    CMwNodRef<CHmsCamera> cameras[2] = {CMwNodRef<CHmsCamera>(new CHmsCamera),
                                        CMwNodRef<CHmsCamera>(new CHmsCamera)};
    for (u32 i = 0; i < 2; ++i)
    {
        cameras[i]->SetViewport(view.Get());
        cameras[i]->SetZoneAndLocation(sector->GetZone(), Camera(0, 20.0f + 30.0f * i, 0, 0.4f));
        view->CameraAdd(cameras[i].Get());
    }
    Frame(20); // the scheduler's render pass draws the frame
    EXPECT_EQ(view->Count("RenderTree"), 2u);
    EXPECT_NEAR(m_Sea->GetClock(), 0.04f, 1e-6f);
    EXPECT_NEAR(Vertex(3, 3).m_Color[0], 0.8f * 0.3f * 1.7f, 1e-5f); // smoothed twice: 0.24, then 0.408
    for (CMwNodRef<CHmsCamera>& camera : cameras)
        view->CameraRemove(camera.Get());
    m_Scene->RemoveMobil(m_Sea.Get());
}
