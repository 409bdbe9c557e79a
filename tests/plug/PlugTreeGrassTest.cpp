/*
 * Exercises grass tile nodes: settings shared by every grass node and reached through reflection,
 * fade shaders built from a node's shader for each distance level, culling by depth and view
 * angle, picking one of four base orientations from the view, merging, a save and read round trip,
 * and sway driven by game time. The helpers build a one-unit box tile, run a single view update
 * from a chosen depth and view rotation, and read or write a reflected member by id.
 * SSettingsGuard restores the static settings when a test ends, so changes made in one test do not
 * reach the next.
 */
#include "plug/tree/PlugTreeGrass.h"
#include "PlugFuzzSeed.h"
#include "PlugShaderTestUtil.h"
#include "PlugTreeTestUtil.h"
#include "foundation/MwSchedulerTestUtil.h"
#include "foundation/param/MwMemberPath.h"
#include "geometry/GmFrustum.h"
#include "geometry/GmMat3.h"
#include "geometry/GmMath.h"
#include "plug/shader/PlugShaderMaterial.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using PlugTreeGrassTest = CShaderArchiveTest;
using PlugTreeGrassClockTest = CSchedulerFixture;

// A grass tile one unit deep (half size 0.5 along z).
CMwNodRef<CPlugTreeGrass> NewTile(CPlugShader* shader = nullptr)
{
    CMwNodRef<CPlugTreeGrass> tile = new CPlugTreeGrass;
    tile->SetVisual(NewBoxVisual({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}), shader, false);
    // The bounding box is refreshed after the visual is set, so the tile carries the box's extent
    // before any view update.
    tile->UpdateBBox(true);
    return tile;
}

// One update seen from `depth` ahead (the nearest face of a zero-size box
// there), off-centre sideways by `side`, the view turning the tile's axis
// like the given rotation.
bool Update(CPlugTreeGrass& tile, f32 depth, const GmMat3& viewRotation, f32 side = 0.f)
{
    GmFrustum frustum{};
    const GmBox box{{side, 0.f, depth}, {0.f, 0.f, 0.f}};
    GmIso4 view = GmIso4Identity;
    view.m_Rot = viewRotation;
    bool visible = false;
    // The frustum stays default between calls, so only the box position and the view rotation
    // change what the update decides.
    tile.UpdateForView(frustum, box, view, GmIso4Identity, visible);
    // The out flag must agree with the visibility the node stores.
    EXPECT_EQ(visible, tile.IsVisible());
    return visible;
}

GmMat3 TurnAboutY(f32 s, f32 c)
{
    // Turns about y by the angle whose sine is s and cosine is c. Callers pass unit pairs, e.g.
    // (0.8, 0.6) is about 53° and (0.8, -0.6) about 127°.
    return GmMat3{{c, 0.f, s, 0.f, 1.f, 0.f, -s, 0.f, c}};
}

template <class T>
T GetSetting(CMwNod& nod, u32 memberId)
{
    CMwMemberPath path;
    path.SetFromMemberIds({memberId});
    path.ResetCursor();
    CMwValueHolder holder;
    EXPECT_EQ(nod.ParamGet(&path, &holder), MwParam_Ok);
    // A null value gives a default T instead of being dereferenced.
    return holder.m_Value ? *static_cast<const T*>(holder.m_Value) : T{};
}

template <class T>
void SetSetting(CMwNod& nod, u32 memberId, T value)
{
    CMwMemberPath path;
    path.SetFromMemberIds({memberId});
    path.ResetCursor();
    // The value is passed by address, and ParamSet reads a T from there.
    EXPECT_EQ(nod.ParamSet(&path, &value), MwParam_Ok);
}

const GmMat3& Identity()
{
    // Base orientation 0 serves as the view that faces the tile.
    return CPlugTreeGrass::GetOrientation(0);
}

// Keeps the shared settings as they were.
struct SSettingsGuard
{
    CPlugTreeGrass::SSettings m_Saved = CPlugTreeGrass::Settings();
    // Copies the settings back when the guard is destroyed, undoing any writes made through
    // reflection or through Settings().
    ~SSettingsGuard() { CPlugTreeGrass::Settings() = m_Saved; }
};
} // namespace

TEST_F(PlugTreeGrassTest, SettingsAreSharedAndFadeShadersFollowTheLevels)
{
    SSettingsGuard guard;
    CMwNodRef<CPlugShaderMaterial> shader = new CPlugShaderMaterial;
    CMwNodRef<CPlugTreeGrass> a = NewTile(shader.Get());
    CMwNodRef<CPlugTreeGrass> b = NewTile(shader.Get());
    // Pins the reflected member count and the default of each shared setting.
    EXPECT_EQ(a->GetMemberCount(), 32u);
    EXPECT_FLOAT_EQ(GetSetting<f32>(*a, CPlugTreeGrass::Member_CullingAngle), 0.6f);
    EXPECT_FLOAT_EQ(GetSetting<f32>(*a, CPlugTreeGrass::Member_FarZ), 5.f);
    EXPECT_EQ(GetSetting<u32>(*a, CPlugTreeGrass::Member_Animate), 1u);
    EXPECT_EQ(GetSetting<u32>(*a, CPlugTreeGrass::Member_AnimPeriod), 8000u);
    EXPECT_FLOAT_EQ(GetSetting<f32>(*a, CPlugTreeGrass::Member_AnimAmplitude), 0.08f);
    EXPECT_EQ(GetSetting<u32>(*a, CPlugTreeGrass::Member_NumDisappearLevels), 10u);
    SetSetting<f32>(*a, CPlugTreeGrass::Member_FarZ, 7.f);
    // A write through node a shows up when read through b, because the settings are static.
    EXPECT_FLOAT_EQ(GetSetting<f32>(*b, CPlugTreeGrass::Member_FarZ), 7.f);

    // Setting the level count builds the fade shaders from the node's shader.
    SetSetting<u32>(*b, CPlugTreeGrass::Member_NumDisappearLevels, 4u);
    ASSERT_EQ(CPlugTreeGrass::GetFadeShaderCount(), 4u);
    for (u32 i = 0; i < 4; ++i)
    {
        auto* fade = static_cast<CPlugShaderGeneric*>(CPlugTreeGrass::GetFadeShader(i));
        ASSERT_TRUE(fade && fade->IsKindOf(CPlugShaderGeneric::ClassId));
        EXPECT_NE(fade, shader.Get());
        // Alpha falls as (1 − i/levels)^3.5, e.g. i = 2 of 4 gives 0.5^3.5 ≈ 0.088.
        EXPECT_FLOAT_EQ(fade->GetColor(SPlugColorBlock::DiffuseAlpha)[0],
                        std::pow(1.f - static_cast<f32>(i) / 4.f, 3.5f));
        EXPECT_EQ(fade->GetColor(SPlugColorBlock::EmissiveRGB)[1], 1.f);
        // Only the fade list holds each built shader.
        EXPECT_EQ(fade->GetRefCount(), 1u);
    }
    SetSetting<u32>(*a, CPlugTreeGrass::Member_NumDisappearLevels, 0u);
    // A count of zero is raised to one level.
    EXPECT_EQ(GetSetting<u32>(*a, CPlugTreeGrass::Member_NumDisappearLevels), 1u);
    EXPECT_EQ(CPlugTreeGrass::GetFadeShaderCount(), 1u);
    // Holds the remaining shader so its release can be checked once the list is emptied.
    CMwNodRef<CPlugShader> last = CPlugTreeGrass::GetFadeShader(0);

    // A node without a shader leaves no fade shaders.
    CMwNodRef<CPlugTreeGrass> bare = new CPlugTreeGrass;
    SetSetting<u32>(*bare, CPlugTreeGrass::Member_NumDisappearLevels, 3u);
    // Rebuilding from a node without a shader leaves the list empty instead of keeping the old
    // shaders.
    EXPECT_EQ(CPlugTreeGrass::GetFadeShaderCount(), 0u);
    SetSetting<u32>(*a, CPlugTreeGrass::Member_NumDisappearLevels, 3u);
    EXPECT_EQ(CPlugTreeGrass::GetFadeShaderCount(), 3u);

    // Released with the last grass node.
    ASSERT_EQ(CPlugTreeGrass::GetLiveCount(), 3u);
    a.Reset();
    b.Reset();
    // The list outlives a and b while bare is still alive.
    EXPECT_EQ(CPlugTreeGrass::GetFadeShaderCount(), 3u);
    bare.Reset();
    EXPECT_EQ(CPlugTreeGrass::GetLiveCount(), 0u);
    EXPECT_EQ(CPlugTreeGrass::GetFadeShaderCount(), 0u);
    // Only `last` still holds the shader, so the list released its reference.
    EXPECT_EQ(last->GetRefCount(), 1u);
}

TEST_F(PlugTreeGrassTest, TilesAreCulledByDistanceAndViewAngle)
{
    SSettingsGuard guard;
    // The tile's axis seen edge-on (turned onto y), or facing the camera.
    GmMat3 edgeOn = GmMat3{{1.f, 0.f, 0.f, 0.f, 0.f, -1.f, 0.f, 1.f, 0.f}};
    struct
    {
        f32 depth;
        bool facing;
        bool visible;
    } const cases[] = {
        {1.9f, false, true}, {1.9f, true, true}, {3.f, false, false},
        {3.f, true, true},   {4.9f, true, true}, {5.1f, true, false},
    };
    for (const auto& c : cases)
    {
        CMwNodRef<CPlugTreeGrass> tile = NewTile();
        EXPECT_EQ(Update(*tile, c.depth, c.facing ? Identity() : edgeOn), c.visible)
            << c.depth << (c.facing ? " facing" : " edge-on");
    }
}

TEST_F(PlugTreeGrassTest, OrientationFollowsTheViewInBands)
{
    SSettingsGuard guard;
    // With animation off, the location rotation is exactly a base orientation, with no sway added.
    CPlugTreeGrass::Settings().m_Animate = 0;
    struct
    {
        f32 depth;
        GmMat3 view;
        u32 orientation;
    } const cases[] = {
        // Beyond two units: by the axis seen in view space.
        {3.f, CPlugTreeGrass::GetOrientation(0), 0},
        {3.f, CPlugTreeGrass::GetOrientation(1), 3},
        {3.f, CPlugTreeGrass::GetOrientation(2), 2},
        {3.f, CPlugTreeGrass::GetOrientation(3), 1},
        // Between one and two units: by the direction to the tile.
        {1.5f, CPlugTreeGrass::GetOrientation(0), 0},
        {1.5f, TurnAboutY(0.8f, 0.6f), 1},
        {1.5f, TurnAboutY(0.8f, -0.6f), 3},
        {1.5f, TurnAboutY(0.6f, -0.8f), 2},
    };
    for (const auto& c : cases)
    {
        CMwNodRef<CPlugTreeGrass> tile = NewTile();
        ASSERT_TRUE(Update(*tile, c.depth, c.view));
        EXPECT_EQ(tile->GetOrientationIndex(), c.orientation) << c.depth;
        // Without sway the location is the base turned exactly.
        for (u32 k = 0; k < 9; ++k)
            EXPECT_EQ(tile->GetLocation().m_Rot.m[k], CPlugTreeGrass::GetOrientation(c.orientation).m[k]);
    }
    // Within one unit the orientation is kept.
    CMwNodRef<CPlugTreeGrass> tile = NewTile();
    ASSERT_TRUE(Update(*tile, 3.f, CPlugTreeGrass::GetOrientation(2)));
    ASSERT_TRUE(Update(*tile, 0.5f, CPlugTreeGrass::GetOrientation(0)));
    // At half a unit the index from the earlier update at depth 3 is kept, even though the view
    // has turned.
    EXPECT_EQ(tile->GetOrientationIndex(), 2u);
}

TEST_F(PlugTreeGrassTest, DistanceChoosesTheFadeShader)
{
    SSettingsGuard guard;
    CMwNodRef<CPlugShaderMaterial> shader = new CPlugShaderMaterial;
    CMwNodRef<CPlugTreeGrass> tile = NewTile(shader.Get());
    CPlugTreeGrass::Settings().m_NumDisappearLevels = 10;
    // Writing the field directly bypasses the reflected setter, so the shaders are built by hand.
    CPlugTreeGrass::BuildFadeShaders(tile.Get());
    struct
    {
        f32 depth;
        u32 level;
    } const cases[] = {{0.1f, 0}, {2.75f, 5}, {4.95f, 9}, {5.f, 9}};
    for (const auto& c : cases)
    {
        ASSERT_TRUE(Update(*tile, c.depth, Identity()));
        EXPECT_EQ(tile->GetShader(), CPlugTreeGrass::GetFadeShader(c.level)) << c.depth;
    }
    // With an empty list the node keeps its shader.
    CPlugTreeGrass::ReleaseFadeShaders();
    CMwNodRef<CPlugTreeGrass> own = NewTile(shader.Get());
    ASSERT_TRUE(Update(*own, 2.75f, Identity()));
    // With no fade shaders the update leaves the node's own shader in place.
    EXPECT_EQ(own->GetShader(), shader.Get());
}

TEST_F(PlugTreeGrassTest, MergingKeepsTheTileAloneAndReadTilesBuildTheFadeShaders)
{
    SSettingsGuard guard;
    CMwNodRef<CPlugShaderMaterial> shader = new CPlugShaderMaterial;
    CMwNodRef<CPlugTreeGrass> tile = NewTile(shader.Get());
    AddNamedChild(*tile, 2);
    CPlugTree* out = nullptr;
    tile->Merge(out, TreeMergeParams{});
    CMwNodRef<CPlugTree> merged = out;
    ASSERT_TRUE(merged && merged->IsKindOf(CPlugTreeGrass::ClassId));
    EXPECT_NE(merged.Get(), tile.Get());
    // Merging yields a new grass node without the children.
    EXPECT_EQ(merged->GetChildCount(), 0u);

    CPlugTreeGrass::ReleaseFadeShaders();
    // Clears the fade list and the view-update flag, so the read can be seen to restore both.
    tile->SetFlag(CPlugTree::Flag_HasViewUpdate, false);
    // The saved bytes are also written as a seed named tree_grass.
    WriteKnvReadSeedBytes("tree_grass", Save(tile.Get()));
    CMwNodRef<CPlugTreeGrass> back = RoundTrip(tile.Get());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->HasFlag(CPlugTree::Flag_HasViewUpdate));
    // Reading a tile rebuilds the fade shaders for the current level count.
    EXPECT_EQ(CPlugTreeGrass::GetFadeShaderCount(), CPlugTreeGrass::Settings().m_NumDisappearLevels);
}

TEST_F(PlugTreeGrassClockTest, TilesSwayWithTheGameTime)
{
    SSettingsGuard guard;
    CMwNodRef<CPlugTreeGrass> tile = NewTile();
    GmIso4 placed = GmIso4Identity;
    // x = 10 sets the phase: π·cos(0.2·10) = π·cos 2 ≈ −1.31, the same at every step.
    placed.m_Trans.Set(10.f, 0.f, 0.f);
    tile->SetLocation(placed);
    for (u32 step : {0u, 1500u, 2500u})
    {
        Frame(step);
        ASSERT_TRUE(Update(*tile, 3.f, Identity()));
        const f32 phase = GmPi * std::cos(0.2f * 10.f);
        EXPECT_FLOAT_EQ(tile->GetPhase(), phase);
        // The angle runs over the default 8000 period, taken from GameTime() modulo 8000.
        const f32 h = 2.f * GmPi / 8000.f * static_cast<f32>(GameTime() % 8000);
        const GmMat3& r = tile->GetLocation().m_Rot;
        // Sway with amplitude 0.08 at twice the rate in m[1], and at the base rate offset by one
        // radian in m[7]; the translation is left alone.
        EXPECT_NEAR(r.m[1], 0.08f * std::cos(2.f * h + phase), 1e-6f) << GameTime();
        EXPECT_NEAR(r.m[7], 0.08f * std::cos(h + phase + 1.f), 1e-6f) << GameTime();
        EXPECT_EQ(tile->GetLocation().m_Trans.x, 10.f);
    }
}
