// The cloud generator: puffs made from a closed mesh, the sprites chosen per
// view, the lighting spread over frames, and the puffs' chunks (with the
// bad links, the endless subdivisions and the counts that must not be
// trusted).
#include "plug/solid/PlugTreeGenClouds.h"
#include "PlugFuzzSeed.h"
#include "foundation/LogCapture.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/Log.h"
#include "foundation/base/MwRandom.h"
#include "foundation/param/MwMemberPath.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapApply.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/solid/PlugSurfaceCrystal.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualSprite.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
using CClouds = CPlugTreeGenClouds;

void ExpectCloudNear(const GmVec3& v, const GmVec3& expected, f32 tolerance = 1e-4f)
{
    EXPECT_NEAR(v.x, expected.x, tolerance);
    EXPECT_NEAR(v.y, expected.y, tolerance);
    EXPECT_NEAR(v.z, expected.z, tolerance);
}

// A crystal surface of the triangles given by corner positions; every
// triangle of a closed shape is turned to face away from `inside`.
CPlugSurfaceCrystal* NewCrystal(const std::vector<std::array<GmVec3, 3>>& triangles, const GmVec3* inside)
{
    CPlugSurfaceCrystal* crystal = new CPlugSurfaceCrystal;
    GmSurf& mesh = crystal->GetMesh();
    mesh.InitMesh();
    const u32 count = static_cast<u32>(triangles.size());
    mesh.m_Vertices.SetCount(3 * count);
    mesh.m_Triangles.SetCount(count);
    for (u32 t = 0; t < count; ++t)
    {
        std::array<GmVec3, 3> c = triangles[t];
        const GmVec3 normal = (c[1] - c[0]).Cross(c[2] - c[0]);
        if (inside && normal.Dot(c[0] - *inside) < 0.0f)
            std::swap(c[1], c[2]);
        GmMeshTriangle tri{};
        for (u32 k = 0; k < 3; ++k)
        {
            mesh.m_Vertices[3 * t + k] = c[k];
            tri.m_Indices[k] = 3 * t + k;
        }
        mesh.m_Triangles[t] = tri;
        mesh.ComputeTrianglePlane(t);
    }
    mesh.BuildMeshTree();
    crystal->UpdateBBox();
    return crystal;
}

// The closed octahedron of the given radius around the origin (its vertices
// repeated per triangle: generation merges them).
CPlugSurfaceCrystal* NewOctahedron(f32 radius)
{
    std::vector<std::array<GmVec3, 3>> triangles;
    for (f32 sx : {1.0f, -1.0f})
        for (f32 sy : {1.0f, -1.0f})
            for (f32 sz : {1.0f, -1.0f})
                triangles.push_back(
                    {GmVec3{sx * radius, 0, 0}, GmVec3{0, sy * radius, 0}, GmVec3{0, 0, sz * radius}});
    const GmVec3 centre{0, 0, 0};
    return NewCrystal(triangles, &centre);
}

CPlugBitmap* NewTexture()
{
    const f32 white[4] = {1, 1, 1, 1};
    CPlugBitmap* bitmap = new CPlugBitmap;
    bitmap->InitPlainImage(white, 2, 2, 4, CPlugBitmap::Color);
    return bitmap;
}

// A view from the eye with the axes of the node's frame.
GmIso4 ViewFrom(const GmVec3& eye)
{
    GmIso4 view;
    view.SetIdentity();
    view.SetTranslation(GmVec3{0, 0, 0} - eye);
    return view;
}

CPlugVisualSprite* SpritesOf(const CPlugTree& node)
{
    CPlugVisual* v = node.GetVisual();
    return v && v->IsKindOf(CPlugVisualSprite::ClassId) ? static_cast<CPlugVisualSprite*>(v) : nullptr;
}

u32 CountTopLevel(const CClouds& clouds)
{
    u32 n = 0;
    for (u32 i = 0; i < clouds.GetPuffs().GetCount(); i = clouds.GetPuffs()[i].m_Next)
        ++n;
    return n;
}

// A cloud with a texture and the octahedron, ready to generate.
struct SCloudFixture
{
    explicit SCloudFixture(f32 radius) : m_Surface(NewOctahedron(radius)), m_Texture(NewTexture())
    {
        m_Clouds->SetTexture(m_Texture.Get());
        m_Clouds->SetSurface(m_Surface.Get());
        m_Clouds->SetJitter(0.0f);
    }
    void Generate() { m_Clouds->Generate(m_Node.Get()); }

    CMwNodRef<CClouds> m_Clouds = new CClouds;
    CMwNodRef<CPlugTree> m_Node = new CPlugTree;
    CMwNodRef<CPlugSurfaceCrystal> m_Surface;
    CMwNodRef<CPlugBitmap> m_Texture;
};

CPlugCloudPuff Puff(GmVec3 position, GmVec3 normal, f32 size, u32 next, f32 light = 0.5f, f32 alpha = 0.5f)
{
    return CPlugCloudPuff{position, normal, size, light, alpha, next};
}
} // namespace

TEST(PlugTreeGenClouds, DefaultsAndMembers)
{
    CMwNodRef<CClouds> c = new CClouds;
    EXPECT_TRUE(c->IsKindOf(CPlugTreeGenerator::ClassId));
    ASSERT_EQ(c->GetChunkCount(), 3u);
    EXPECT_EQ(c->GetChunkId(1), CClouds::Chunk_OldPuffs);
    EXPECT_EQ(c->GetChunkId(2), CClouds::Chunk_Puffs);
    EXPECT_EQ(c->GetChunkFlags(CClouds::Chunk_OldPuffs), u32(MwChunk_Read));
    EXPECT_EQ(c->GetChunkFlags(CClouds::Chunk_Puffs), u32(MwChunk_ReadWrite));
    ASSERT_EQ(c->GetMemberCount(), 11u);
    for (u32 i = 0; i < 10; ++i)
        EXPECT_EQ(c->GetMemberId(i + 1), CClouds::ClassId + i);
    const std::pair<u32, f32> defaults[] = {
        {CClouds::Member_ParticlesDensity, 1.0f}, {CClouds::Member_Jitter, 1.0f},
        {CClouds::Member_Subdivision, 1.5f},      {CClouds::Member_Opacity, 0.1f},
        {CClouds::Member_Roundness, 0.2f},        {CClouds::Member_Lod, 0.04f},
        {CClouds::Member_SizeMultiplier, 1.75f},  {CClouds::Member_BlurCoef, 0.45f}};
    for (const auto& [id, value] : defaults)
    {
        CMwMemberPath path(1);
        path.SetFromMemberIds({id});
        path.ResetCursor();
        CMwValueHolder out;
        ASSERT_EQ(c->ParamGet(&path, &out), MwParam_Ok) << std::hex << id;
        EXPECT_FLOAT_EQ(*static_cast<const f32*>(out.m_Value), value) << std::hex << id;
    }

    // The class members take a reference on nodes of their class only.
    CMwNodRef<CPlugBitmap> texture = NewTexture();
    CMwNodRef<CPlugSurfaceCrystal> surface = NewOctahedron(1.0f);
    const u32 references = texture->GetRefCount();
    const std::tuple<u32, CMwNod*, u32> sets[] = {{CClouds::Member_Texture, texture.Get(), MwParam_Ok},
                                                  {CClouds::Member_Texture, surface.Get(), MwParam_NotFound},
                                                  {CClouds::Member_Surface, surface.Get(), MwParam_Ok}};
    for (const auto& [id, nod, expected] : sets)
    {
        CMwMemberPath path(1);
        path.SetFromMemberIds({id});
        path.ResetCursor();
        EXPECT_EQ(c->ParamSet(&path, nod), expected);
    }
    EXPECT_EQ(c->GetTexture(), texture.Get());
    EXPECT_EQ(c->GetSurface(), surface.Get());
    EXPECT_EQ(texture->GetRefCount(), references + 1);
    c = nullptr;
    EXPECT_EQ(texture->GetRefCount(), references);
}

TEST(PlugTreeGenClouds, NothingWithoutTextureOrSurface)
{
    SCloudFixture f(1.0f);
    f.Generate();
    ASSERT_NE(f.m_Node->GetVisual(), nullptr);
    for (const bool withTexture : {false, true})
    {
        CMwNodRef<CClouds> c = new CClouds;
        if (withTexture)
            c->SetTexture(f.m_Texture.Get());
        else
            c->SetSurface(f.m_Surface.Get());
        c->Generate(f.m_Node.Get());
        EXPECT_EQ(f.m_Node->GetVisual(), nullptr);
        EXPECT_EQ(f.m_Node->GetSurface(), nullptr);
        EXPECT_EQ(c->GetPuffs().GetCount(), 0u);
    }
}

TEST(PlugTreeGenClouds, SmallTrianglesGiveOneTopLevelPuffEach)
{
    SCloudFixture f(1.0f);
    f.Generate();
    const CClouds& c = *f.m_Clouds;
    ASSERT_EQ(c.GetPuffs().GetCount(), 8u);
    for (u32 i = 0; i < 8; ++i)
    {
        const CPlugCloudPuff& p = c.GetPuffs()[i];
        EXPECT_EQ(p.m_Next, i + 1);
        EXPECT_FLOAT_EQ(p.m_Light, 0.5f);
        EXPECT_FLOAT_EQ(p.m_Alpha, 0.5f);
        EXPECT_NEAR(p.m_Normal.GetLength(), 1.0f, 1e-5f);
        // The vertex normals of an octahedron are its axes: the puff's
        // normal points along the face's diagonal, out of the shape.
        EXPECT_NEAR(std::fabs(p.m_Normal.x), 1.0f / std::sqrt(3.0f), 1e-5f);
        EXPECT_GT(p.m_Normal.Dot(p.m_Position), 0.0f);
    }
    // The corners move inwards by a quarter of the mean edge (sqrt 2): the
    // centroid of the first face, whose corners stand at 1 - sqrt(2)/4.
    const f32 corner = 1.0f - std::sqrt(2.0f) / 4.0f;
    const f32 g = corner * 0.3333f;
    const CPlugCloudPuff& first = c.GetPuffs()[0];
    ExpectCloudNear(first.m_Position, {g, g, g});
    const f32 spread = 2.0f * g * g + (corner - g) * (corner - g);
    EXPECT_NEAR(first.m_Size, std::sqrt(3.0f * spread * 0.3333f + 1.5f * 1.5f), 1e-4f);

    // The node: the merged mesh as surface, rotated sprites sorted back to
    // front, one faint sprite per top-level puff, the textured apply layer.
    EXPECT_EQ(f.m_Node->GetSurface(), f.m_Surface.Get());
    EXPECT_EQ(f.m_Surface->GetMesh().m_Vertices.GetCount(), 6u);
    const CPlugVisualSprite* sprites = SpritesOf(*f.m_Node);
    ASSERT_NE(sprites, nullptr);
    EXPECT_EQ(sprites->GetRenderMode(), u32(CPlugVisualSprite::ERenderMode_RotatedQuad));
    EXPECT_TRUE(sprites->IsSortBackToFront());
    ASSERT_EQ(sprites->GetVertexCount(), 8u);
    GmVec3 centre;
    f32 size, color[4];
    sprites->GetSprite(3, centre, size, color);
    ExpectCloudNear(centre, c.GetPuffs()[3].m_Position);
    EXPECT_FLOAT_EQ(size, 1.0f);
    EXPECT_FLOAT_EQ(color[3], 0.1f);
    ASSERT_TRUE(f.m_Node->GetShader() && f.m_Node->GetShader()->IsKindOf(CPlugShaderApply::ClassId));
    const CPlugShaderApply& apply = *static_cast<const CPlugShaderApply*>(f.m_Node->GetShader());
    ASSERT_EQ(apply.GetBitmapApplyCount(), 1u);
    EXPECT_EQ(apply.GetBitmapApply(0)->GetBitmap(), f.m_Texture.Get());
    EXPECT_EQ(apply.GetBitmapApply(0)->GetTextureOp(), 1u);
    EXPECT_EQ(apply.GetBitmapApply(0)->GetTexCoordIndex(), 0);
    EXPECT_EQ(apply.GetBlendSrc(), 4u);
    EXPECT_EQ(apply.GetBlendDst(), 5u);
}

TEST(PlugTreeGenClouds, JitterIsDrawnZYXThenSize)
{
    SCloudFixture f(1.0f);
    f.Generate();
    const CPlugCloudPuff still = f.m_Clouds->GetPuffs()[0];

    f.m_Clouds->SetJitter(0.5f);
    GetMwRandom().Seed(1234);
    f.Generate();
    CMwRandom random(1234);
    const auto draw = [&random]
    {
        f32 sum = 0.0f;
        for (u32 k = 0; k < 3; ++k)
            sum += -0.5f + 1.0f * static_cast<f32>(random.Next()) / 32767.0f;
        return sum;
    };
    const f32 z = draw();
    const f32 y = draw();
    const f32 x = draw();
    const f32 s = draw();
    const CPlugCloudPuff& moved = f.m_Clouds->GetPuffs()[0];
    ExpectCloudNear(moved.m_Position, still.m_Position + GmVec3{x, y, z});
    EXPECT_NEAR(moved.m_Size, still.m_Size + s, 1e-4f);
    EXPECT_GT(std::fabs(z - x), 1e-3f); // the order is seen
}

TEST(PlugTreeGenClouds, LargeTrianglesSubdivideIntoAValidTree)
{
    SCloudFixture f(10.0f);
    f.Generate();
    const CClouds& c = *f.m_Clouds;
    const CFastBuffer<CPlugCloudPuff>& puffs = c.GetPuffs();
    ASSERT_GT(puffs.GetCount(), 8u);
    EXPECT_EQ(CountTopLevel(c), 8u);
    EXPECT_TRUE(CClouds::ArePuffLinksValid(puffs.GetData(), puffs.GetCount()));
    for (u32 i = 0; i < puffs.GetCount(); ++i)
    {
        // Without jitter the size is the radius: leaves stop at twice the
        // subdivision, split puffs lie above it.
        if (puffs[i].HasChildren(i))
            EXPECT_GT(puffs[i].m_Size, 3.0f) << i;
        else
            EXPECT_LE(puffs[i].m_Size, 3.0f) << i;
    }
    EXPECT_EQ(SpritesOf(*f.m_Node)->GetVertexCount(), 8u);
}

// The longest edge is split (AB when longer than both, else AC when longer
// than BC, else BC); the first half keeps the corners the rule names.
TEST(PlugTreeGenClouds, SplitsTheLongestEdgeWithItsTieRules)
{
    struct SCase
    {
        const char* m_Name;
        GmVec3 m_A, m_B, m_C;
        char m_Edge;
    };
    // Squared lengths exact in floats, so that the ties are ties.
    const SCase cases[] = {
        {"AB longest", {0, 0, 0}, {20, 0, 0}, {9, 12, 0}, 'a'},
        {"AB ties AC, both longer: AC", {0, 0, 0}, {15, 0, 0}, {9, 12, 0}, 'b'},
        {"AB ties BC, both longer: BC", {15, 0, 0}, {0, 0, 0}, {9, 12, 0}, 'c'},
        {"AC longest", {0, 0, 0}, {9, 12, 0}, {20, 0, 0}, 'b'},
        {"BC longest", {0, 0, 0}, {12, 0, 0}, {0, 16, 0}, 'c'},
    };
    for (const SCase& k : cases)
    {
        SCOPED_TRACE(k.m_Name);
        CMwNodRef<CPlugSurfaceCrystal> crystal = NewCrystal({{k.m_A, k.m_B, k.m_C}}, nullptr);
        CMwNodRef<CClouds> c = new CClouds;
        CMwNodRef<CPlugTree> node = new CPlugTree;
        CMwNodRef<CPlugBitmap> texture = NewTexture();
        c->SetTexture(texture.Get());
        c->SetSurface(crystal.Get());
        c->SetJitter(0.0f);
        c->SetRoundness(0.0f);
        c->SetSubdivision(1.0f);
        c->Generate(node.Get());
        ASSERT_GT(c->GetPuffs().GetCount(), 1u);
        // Every corner moves by the same offset along the plane's normal.
        const f32 sum = (k.m_B - k.m_A).GetSquaredLength() + (k.m_C - k.m_A).GetSquaredLength() +
                        (k.m_C - k.m_B).GetSquaredLength();
        const GmVec3 n = crystal->GetMesh().m_Triangles[0].m_Normal;
        const GmVec3 shift = n * (-0.25f * std::sqrt(sum / 3.0f));
        GmVec3 p = k.m_A, q = k.m_B, r = k.m_C;
        if (k.m_Edge == 'a')
            q = (k.m_A + k.m_B) * 0.5f;
        else if (k.m_Edge == 'b')
            r = (k.m_A + k.m_C) * 0.5f;
        else
            q = (k.m_B + k.m_C) * 0.5f;
        ExpectCloudNear(c->GetPuffs()[1].m_Position, (p + q + r) * 0.3333f + shift * (3.0f * 0.3333f), 1e-3f);
    }
}

TEST(PlugTreeGenClouds, EndlessSubdivisionsAreCapped)
{
    const std::pair<f32, f32> cases[] = {{0.0f, 0.2f}, {-1.0f, 0.2f}, {0.5f, 50.0f}};
    for (const auto& [subdivision, roundness] : cases)
    {
        SCOPED_TRACE(subdivision);
        SCloudFixture f(10.0f);
        f.m_Clouds->SetSubdivision(subdivision);
        f.m_Clouds->SetRoundness(roundness);
        f.Generate();
        const CFastBuffer<CPlugCloudPuff>& puffs = f.m_Clouds->GetPuffs();
        EXPECT_LE(puffs.GetCount(), CClouds::MaxPuffCount + 8 * CClouds::MaxSubdivideDepth);
        EXPECT_EQ(CountTopLevel(*f.m_Clouds), 8u);
        EXPECT_TRUE(CClouds::ArePuffLinksValid(puffs.GetData(), puffs.GetCount()));
    }
}

TEST(PlugTreeGenClouds, SpritesSkipFacesTurnedAwayAndFallBack)
{
    SCloudFixture f(1.0f);
    f.Generate();
    const CClouds& c = *f.m_Clouds;
    // From far along +x, the four faces turned towards -x face away.
    const f32 nearest = f.m_Clouds->BuildSprites(f.m_Node.Get(), ViewFrom({100, 0, 0}), {1, 1, 1}, {0, 0, 0});
    const CPlugVisualSprite& sprites = *SpritesOf(*f.m_Node);
    ASSERT_EQ(sprites.GetVertexCount(), 4u);
    f32 closest = 1e9f;
    for (u32 i = 0; i < 8; ++i)
        closest = std::min(closest, (c.GetPuffs()[i].m_Position - GmVec3{100, 0, 0}).GetLength() + 0.0001f);
    EXPECT_FLOAT_EQ(nearest, closest);
    for (u32 i = 0; i < 4; ++i)
    {
        GmVec3 centre;
        f32 size, color[4];
        sprites.GetSprite(i, centre, size, color);
        EXPECT_GT(centre.x, 0.0f);
        EXPECT_NEAR(size, c.GetPuffs()[0].m_Size * 1.75f, 1e-5f);
        EXPECT_FLOAT_EQ(color[0], 0.5f);
        EXPECT_FLOAT_EQ(color[3], 0.5f);
    }

    // From the centre every puff faces away: one transparent sprite remains.
    f.m_Clouds->BuildSprites(f.m_Node.Get(), ViewFrom({0, 0, 0}), {1, 1, 1}, {0, 0, 0});
    ASSERT_EQ(sprites.GetVertexCount(), 1u);
    GmVec3 centre;
    f32 size, color[4];
    sprites.GetSprite(0, centre, size, color);
    ExpectCloudNear(centre, {0, 0, 0});
    EXPECT_FLOAT_EQ(size, 1.0f);
    EXPECT_FLOAT_EQ(color[3], 0.0f);

    // A node without a sprite visual.
    CMwNodRef<CPlugTree> bare = new CPlugTree;
    EXPECT_FLOAT_EQ(f.m_Clouds->BuildSprites(bare.Get(), ViewFrom({0, 0, 0}), {1, 1, 1}, {0, 0, 0}),
                    CClouds::FarDistance);
}

// A parent of size 4 with two children of size 1 at distance 100 in front of
// the eye: the level of detail chooses the parent, the children, or the
// children blended towards the parent.
TEST(PlugTreeGenClouds, LevelOfDetailRefinesAndBlends)
{
    SCloudFixture f(1.0f);
    f.Generate();
    CClouds& c = *f.m_Clouds;
    CFastBuffer<CPlugCloudPuff>& puffs = c.GetPuffs();
    const GmVec3 towardsEye{0, 0, -1};
    puffs.SetCount(3);
    puffs[0] = Puff({0, 0, 100}, towardsEye, 4.0f, 3, 0.8f, 0.2f);
    puffs[1] = Puff({3, 0, 100}, towardsEye, 1.0f, 2, 0.2f, 0.95f);
    puffs[2] = Puff({-3, 0, 100}, towardsEye, 1.0f, 3, 0.4f, 0.6f);
    const CPlugVisualSprite& sprites = *SpritesOf(*f.m_Node);
    const GmIso4 view = ViewFrom({0, 0, 0});
    const GmVec3 scale{2, 1, 0.5f}, offset{0, 0.1f, 0};

    c.SetLod(1.0f); // threshold 100: the parent alone
    c.BuildSprites(f.m_Node.Get(), view, scale, offset);
    ASSERT_EQ(sprites.GetVertexCount(), 1u);
    GmVec3 centre;
    f32 size, color[4];
    sprites.GetSprite(0, centre, size, color);
    ExpectCloudNear(centre, {0, 0, 100});
    EXPECT_FLOAT_EQ(size, 4.0f * 1.75f);
    EXPECT_FLOAT_EQ(color[0], 1.0f); // 1.6 clamped
    EXPECT_FLOAT_EQ(color[1], 0.9f);
    EXPECT_FLOAT_EQ(color[2], 0.4f);
    EXPECT_FLOAT_EQ(color[3], 0.3f); // 0.2 raised to the floor

    c.SetLod(0.001f); // threshold 0.1: the children as they are
    c.BuildSprites(f.m_Node.Get(), view, scale, offset);
    ASSERT_EQ(sprites.GetVertexCount(), 2u);
    sprites.GetSprite(0, centre, size, color);
    ExpectCloudNear(centre, {3, 0, 100});
    EXPECT_FLOAT_EQ(size, 1.75f);
    EXPECT_FLOAT_EQ(color[3], 0.9f); // 0.95 lowered to the ceiling

    // Threshold 2 (distance 100.0451 for the first child): w = (t - 1) / 3.
    c.SetLod(0.02f);
    c.BuildSprites(f.m_Node.Get(), view, scale, offset);
    ASSERT_EQ(sprites.GetVertexCount(), 2u);
    const f32 d = std::sqrt(9.0f + 10000.0f) + 0.0001f;
    const f32 t = d * 0.02f;
    const f32 w = (t - 1.0f) / 3.0f;
    sprites.GetSprite(0, centre, size, color);
    ExpectCloudNear(centre, {3.0f * (1.0f - w), 0, 100});
    EXPECT_NEAR(size, t * 1.75f, 1e-4f);
    EXPECT_NEAR(color[0], (w * 0.8f + (1 - w) * 0.2f) * 2.0f, 1e-4f);
    EXPECT_NEAR(color[3], w * 0.2f + (1 - w) * 0.95f, 1e-4f);
}

TEST(PlugTreeGenClouds, InsideFractionOfSegments)
{
    SCloudFixture f(2.0f);
    const GmVec3 onFace = GmVec3{1.0f, 0.1f, 0.2f} * (2.0f / 1.3f);
    struct SCase
    {
        const char* m_Name;
        GmVec3 m_P, m_V;
        f32 m_Fraction;
    };
    const SCase cases[] = {
        {"from the centre out", {0, 0, 0}, onFace * 2.0f, 0.5f},
        {"through the whole shape", onFace * -2.0f, onFace * 4.0f, 0.5f},
        {"wholly inside", {0, 0, 0}, onFace * 0.5f, 0.0f},
        {"outside", {10, 10, 10}, {1, 0, 0}, 0.0f},
    };
    for (const SCase& k : cases)
        EXPECT_NEAR(f.m_Clouds->GetInsideFraction(k.m_P, k.m_V), k.m_Fraction, 1e-5f) << k.m_Name;
}

TEST(PlugTreeGenClouds, LightingSweepsFromTheCursor)
{
    SCloudFixture f(1.0f);
    f.Generate();
    CClouds& c = *f.m_Clouds;
    c.SetBlurCoef(0.0f); // each visited puff takes its targets
    const GmIso4 view = ViewFrom({100, 0, 0});
    const GmVec3 light{0, 100, 0};
    const auto mark = [&c]
    {
        for (CPlugCloudPuff& p : c.GetPuffs())
            p.m_Light = p.m_Alpha = 7.0f;
    };
    const auto visited = [&c]
    {
        std::vector<u32> out;
        for (u32 i = 0; i < c.GetPuffs().GetCount(); ++i)
            if (c.GetPuffs()[i].m_Light != 7.0f)
                out.push_back(i);
        return out;
    };

    // Two puffs: stride 4 from the cursor.
    mark();
    c.SetLightingCursor(1);
    c.UpdateLighting(f.m_Node.Get(), view, light, 2);
    EXPECT_EQ(visited(), (std::vector<u32>{1, 5}));
    EXPECT_EQ(c.GetLightingCursor(), 2u);
    const CPlugCloudPuff& p = c.GetPuffs()[1];
    EXPECT_GT(p.m_Light, 0.0f);
    EXPECT_LT(p.m_Light, 1.0f);
    EXPECT_GT(p.m_Alpha, 0.0f);
    EXPECT_LT(p.m_Alpha, 1.0f);

    // At least the puff count: every puff once, the same as exactly the count.
    c.SetBlurCoef(0.45f);
    std::vector<CPlugCloudPuff> results[2];
    for (u32 n : {8u, 20u})
    {
        for (CPlugCloudPuff& q : c.GetPuffs())
            q.m_Light = q.m_Alpha = 0.5f;
        c.SetLightingCursor(7);
        c.UpdateLighting(f.m_Node.Get(), view, light, n);
        EXPECT_EQ(c.GetLightingCursor(), 0u);
        results[n == 20u].assign(c.GetPuffs().begin(), c.GetPuffs().end());
    }
    for (u32 i = 0; i < 8; ++i)
    {
        EXPECT_NE(results[0][i].m_Light, 0.5f) << i;
        EXPECT_FLOAT_EQ(results[0][i].m_Light, results[1][i].m_Light) << i;
        EXPECT_FLOAT_EQ(results[0][i].m_Alpha, results[1][i].m_Alpha) << i;
    }

    // No puff to update, or no sprite visual: nothing moves.
    mark();
    c.SetLightingCursor(3);
    c.UpdateLighting(f.m_Node.Get(), view, light, 0);
    CMwNodRef<CPlugTree> bare = new CPlugTree;
    c.UpdateLighting(bare.Get(), view, light, 8);
    EXPECT_TRUE(visited().empty());
    EXPECT_EQ(c.GetLightingCursor(), 3u);
}

TEST(PlugTreeGenClouds, LightingBlendsChildrenWithTheirParent)
{
    SCloudFixture f(1.0f);
    f.Generate();
    CClouds& c = *f.m_Clouds;
    // Far outside the mesh: every target is alpha 0, light 1.
    CFastBuffer<CPlugCloudPuff>& puffs = c.GetPuffs();
    puffs.SetCount(3);
    puffs[0] = Puff({50, 0, 0}, {1, 0, 0}, 4.0f, 3, 0.2f, 0.6f);
    puffs[1] = Puff({51, 0, 0}, {1, 0, 0}, 1.0f, 2, 0.4f, 0.4f);
    puffs[2] = Puff({52, 0, 0}, {1, 0, 0}, 1.0f, 3, 0.8f, 0.2f);
    c.SetBlurCoef(0.5f);
    c.SetLightingCursor(0);
    c.UpdateLighting(f.m_Node.Get(), ViewFrom({100, 0, 0}), {200, 0, 0}, 1);
    // Children: halfway to the parent (0.3, 0.5); parent: half the mean of
    // the children (0.4) and half its own (0.2) = 0.3, then halfway to the
    // target 1 = 0.65. Alpha: children 0.5, 0.4; parent 0.5·0.45 + 0.5·0.6 =
    // 0.525, then halfway to 0 = 0.2625.
    EXPECT_NEAR(puffs[1].m_Light, 0.3f, 1e-5f);
    EXPECT_NEAR(puffs[2].m_Light, 0.5f, 1e-5f);
    EXPECT_NEAR(puffs[1].m_Alpha, 0.5f, 1e-5f);
    EXPECT_NEAR(puffs[0].m_Light, 0.65f, 1e-5f);
    EXPECT_NEAR(puffs[0].m_Alpha, 0.2625f, 1e-5f);
}

namespace
{
// A cloud that saves itself in the older form: one more float after each
// puff's size.
class COlderClouds : public CClouds
{
public:
    u32 GetChunkFlags(u32 chunkId) const override
    {
        if (chunkId == Chunk_OldPuffs)
            return MwChunk_ReadWrite;
        if (chunkId == Chunk_Puffs)
            return MwChunk_Read;
        return CClouds::GetChunkFlags(chunkId);
    }
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        if (!ar.IsWriting() || chunkId != Chunk_OldPuffs)
            return CClouds::ArchiveChunk(ar, chunkId);
        f32 reals[8] = {2.0f, 0.5f, 1.25f, 0.3f, 0.1f, 0.05f, 1.5f, 0.25f};
        ar.ArchiveReal(reals, 8);
        CMwNod* texture = GetTexture();
        CMwNod* surface = GetSurface();
        ar.ArchiveNodRef(texture);
        ar.ArchiveNodRef(surface);
        u32 count = GetPuffs().GetCount();
        ar.ArchiveNat32(&count);
        for (CPlugCloudPuff& p : GetPuffs())
        {
            f32 values[8] = {p.m_Position.x, p.m_Position.y, p.m_Position.z, p.m_Normal.x,
                             p.m_Normal.y,   p.m_Normal.z,   p.m_Size,       99.0f};
            ar.ArchiveNat32(&p.m_Next);
            ar.ArchiveReal(values, 8);
        }
        return 0;
    }
};

void ExpectSamePuffs(const CClouds& back, const CClouds& saved)
{
    ASSERT_EQ(back.GetPuffs().GetCount(), saved.GetPuffs().GetCount());
    for (u32 i = 0; i < saved.GetPuffs().GetCount(); ++i)
    {
        const CPlugCloudPuff& a = back.GetPuffs()[i];
        const CPlugCloudPuff& b = saved.GetPuffs()[i];
        // The file may take the text form, whose decimals keep about seven digits.
        EXPECT_EQ(a.m_Next, b.m_Next);
        ExpectCloudNear(a.m_Position, b.m_Position, 1e-5f);
        ExpectCloudNear(a.m_Normal, b.m_Normal, 1e-5f);
        EXPECT_NEAR(a.m_Size, b.m_Size, 1e-5f);
        EXPECT_EQ(a.m_Light, 0.5f);
        EXPECT_EQ(a.m_Alpha, 0.5f);
    }
}
} // namespace

TEST(PlugTreeGenClouds, FilesRoundTripBothForms)
{
    SCloudFixture f(10.0f);
    f.m_Clouds->SetLod(0.125f);
    f.Generate();
    // Lighting changed: writing stores none of it and resets it.
    f.m_Clouds->GetPuffs()[0].m_Light = 0.9f;
    CMwNodRef<CMwNod> loaded = SaveAndLoadWithSeed(*f.m_Clouds, "clouds");
    EXPECT_EQ(f.m_Clouds->GetPuffs()[0].m_Light, 0.5f);
    ASSERT_TRUE(loaded && loaded->GetClassId() == CClouds::ClassId);
    const CClouds& back = static_cast<const CClouds&>(*loaded);
    ExpectSamePuffs(back, *f.m_Clouds);
    EXPECT_EQ(back.GetLod(), 0.125f);
    ASSERT_NE(back.GetTexture(), nullptr);
    ASSERT_NE(back.GetSurface(), nullptr);
    EXPECT_EQ(back.GetSurface()->GetMesh().m_Triangles.GetCount(), 8u);

    CMwNodRef<COlderClouds> older = new COlderClouds;
    older->SetTexture(f.m_Texture.Get());
    older->SetSurface(f.m_Surface.Get());
    older->GetPuffs() = f.m_Clouds->GetPuffs();
    loaded = SaveAndLoadWithSeed(*older, "clouds_older");
    ASSERT_TRUE(loaded && loaded->GetClassId() == CClouds::ClassId);
    const CClouds& fromOlder = static_cast<const CClouds&>(*loaded);
    ExpectSamePuffs(fromOlder, *f.m_Clouds);
    EXPECT_EQ(fromOlder.GetSubdivision(), 1.25f);
    EXPECT_EQ(fromOlder.GetBlurCoef(), 0.25f);
    EXPECT_NE(fromOlder.GetSurface(), nullptr);
}

// Links that would loop the walks or run past the array drop the puffs read.
TEST(PlugTreeGenClouds, BadLinksDropThePuffs)
{
    const GmVec3 n{0, 0, 1};
    struct SCase
    {
        const char* m_Seed;
        std::vector<u32> m_Next;
    };
    const SCase cases[] = {
        {"clouds_link_to_itself", {1, 1, 3}},
        {"clouds_link_backwards", {3, 0, 3}},
        {"clouds_link_past_the_end", {1, 5}},
        {"clouds_child_outside_its_parent", {2, 3, 3}},
    };
    for (const SCase& k : cases)
    {
        SCOPED_TRACE(k.m_Seed);
        CMwNodRef<CClouds> c = new CClouds;
        for (u32 next : k.m_Next)
            c->GetPuffs().Add(Puff({0, 0, 0}, n, 1.0f, next));
        GetLog().GetCollector().Reset();
        CMwNodRef<CMwNod> loaded = SaveAndLoadWithSeed(*c, k.m_Seed);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(static_cast<const CClouds&>(*loaded).GetPuffs().GetCount(), 0u);
        EXPECT_NE(LogText().find("Clouds: the puffs read link outside their tree"), std::string::npos);
    }
    // A nested tree whose links are all sound is kept.
    const std::vector<u32> sound = {5, 4, 3, 4, 5, 6};
    CFastBuffer<CPlugCloudPuff> puffs;
    for (u32 next : sound)
        puffs.Add(Puff({0, 0, 0}, n, 1.0f, next));
    EXPECT_TRUE(CClouds::ArePuffLinksValid(puffs.GetData(), puffs.GetCount()));
}

TEST(PlugTreeGenClouds, CountBeyondTheBytesFailsTheRead)
{
    for (const u32 chunk : {CClouds::Chunk_Puffs, CClouds::Chunk_OldPuffs})
    {
        CClassicBufferMemory stream;
        CClassicArchive out;
        out.OpenWrite(&stream);
        f32 reals[8] = {};
        out.ArchiveReal(reals, 8);
        u32 count = 1000000;
        out.ArchiveNat32(&count);
        f32 record[9] = {};
        out.ArchiveReal(record, 9);
        out.CloseWrite();
        stream.Rewind();
        CMwNodRef<CClouds> c = new CClouds;
        CClassicArchive in;
        in.OpenRead(&stream);
        EXPECT_THROW(c->ArchiveChunk(in, chunk), CClassicBufferException);
        in.CloseRead(); // the archive lets go of the stream
        EXPECT_EQ(c->GetPuffs().GetCount(), 0u);
    }
}
