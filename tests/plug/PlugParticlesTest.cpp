// Particle emitters: the point-set surface's buffers and box, the emitter's
// node (sprite visual, particle surface, textured apply shader) and the
// syncing of its sprites with the particles.
#include "plug/solid/PlugParticles.h"
#include "PlugFuzzSeed.h"
#include "foundation/base/ClassicArchive.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapApply.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderSprite.h"
#include "plug/solid/PlugSurfaceParticles.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualSprite.h"
#include "system/KnvTestUtil.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
// Compares each component with EXPECT_FLOAT_EQ, which allows a few units in the last place, so box
// sizes computed by the code can match literals such as 1.001f.
void ExpectVec(const GmVec3& v, const GmVec3& expected)
{
    EXPECT_FLOAT_EQ(v.x, expected.x);
    EXPECT_FLOAT_EQ(v.y, expected.y);
    EXPECT_FLOAT_EQ(v.z, expected.z);
}

// Returns the node's shader as an apply shader only when IsKindOf accepts CPlugShaderApply, so
// derived shaders pass too; a missing shader or any other kind gives nullptr.
const CPlugShaderApply* ApplyShaderOf(const CPlugTree& node)
{
    const CPlugShader* shader = node.GetShader();
    return shader && shader->IsKindOf(CPlugShaderApply::ClassId)
               ? static_cast<const CPlugShaderApply*>(shader)
               : nullptr;
}

// Saves the file at the Windows path below the engine's root.
void SaveBelowRoot(const CSystemTempFolder& root, const std::string& name, CMwNod* nod)
{
    // The name uses backslashes, and the native copy turns them into '/' so std::filesystem can
    // create the parent folders; the save itself goes through root.Win() with the name unchanged.
    std::string native = root.Native() + "/" + name;
    for (char& c : native)
        if (c == '\\')
            c = '/';
    std::filesystem::create_directories(std::filesystem::path(native).parent_path());
    // ASSERT_TRUE inside a void helper only returns from this helper; the calling test records the
    // failure and goes on.
    ASSERT_TRUE(SaveNodToFile((root.Win() + name).c_str(), nod, nullptr, 8, 0, false)) << name;
}
} // namespace

TEST(PlugSurfaceParticles, CapacityResetsAndZeroesBothBuffers)
{
    CMwNodRef<CPlugSurfaceParticles> s = new CPlugSurfaceParticles;
    EXPECT_EQ(s->GetSurfType(), 12u);
    EXPECT_TRUE(s->IsKindOf(CPlugSurface::ClassId));
    s->SetCapacity(3);
    s->SetParticle(1, {1.0f, 2.0f, 3.0f});
    s->GetPositions()[2] = {4.0f, 5.0f, 6.0f};
    s->SetActiveCount(3);
    // SetParticle writes the position into the previous buffer as well as the current one, as slot
    // 1 shows.
    ExpectVec(s->GetPreviousPositions()[1], {1.0f, 2.0f, 3.0f});

    // Growing the capacity from 3 to 4 drops everything: the active count goes back to 0, and both
    // buffers read zero, including slots 1 and 2 that held data.
    s->SetCapacity(4);
    EXPECT_EQ(s->GetCapacity(), 4u);
    EXPECT_EQ(s->GetActiveCount(), 0u);
    for (u32 i = 0; i < 4; ++i)
    {
        ExpectVec(s->GetPositions()[i], {0.0f, 0.0f, 0.0f});
        ExpectVec(s->GetPreviousPositions()[i], {0.0f, 0.0f, 0.0f});
    }
    // Indices and counts beyond the buffers stay inside them.
    s->SetParticle(4, {9.0f, 9.0f, 9.0f});
    // The active count is clamped to the capacity, so 10 becomes 4.
    s->SetActiveCount(10);
    EXPECT_EQ(s->GetActiveCount(), 4u);
}

TEST(PlugSurfaceParticles, BoxOfCurrentAndPreviousPositions)
{
    CMwNodRef<CPlugSurfaceParticles> s = new CPlugSurfaceParticles;
    s->SetCapacity(4);
    s->SetParticle(0, {1.0f, 1.0f, 1.0f});
    s->SetParticle(1, {3.0f, 1.0f, 1.0f});
    // An inactive particle does not count.
    s->SetParticle(2, {100.0f, 100.0f, 100.0f});
    s->SetActiveCount(2);
    // Particles 0 and 1 span x from 1 to 3 at y = z = 1, which gives centre (2, 1, 1) and half
    // size (1, 0, 0) widened by 0.001 on each axis. Particle 2 lies past the active count of 2 and
    // is left out.
    s->UpdateBBox();
    const GmBox first = s->GetBBox();
    ExpectVec(first.m_Center, {2.0f, 1.0f, 1.0f});
    ExpectVec(first.m_HalfSize, {1.001f, 0.001f, 0.001f});

    // After a step the previous positions still widen the box.
    s->SwapPositions();
    // SwapPositions makes the old current positions the previous ones, and the box then spans both
    // sets: x 1..3, y 1..5 from new particle 0, z -1..1 from new particle 1. That gives centre (2,
    // 3, 0) and half size (1, 2, 1) plus 0.001.
    s->GetPositions()[0] = {1.0f, 5.0f, 1.0f};
    s->GetPositions()[1] = {3.0f, 1.0f, -1.0f};
    s->UpdateBBox();
    ExpectVec(s->GetBBox().m_Center, {2.0f, 3.0f, 0.0f});
    ExpectVec(s->GetBBox().m_HalfSize, {1.001f, 2.001f, 1.001f});
    ExpectVec(s->GetPreviousPositions()[0], {1.0f, 1.0f, 1.0f});

    // With no active particle the box is kept.
    const GmBox kept = s->GetBBox();
    s->SetActiveCount(0);
    // With no active particles, UpdateBBox leaves the box from the last update in place instead of
    // shrinking it.
    s->UpdateBBox();
    ExpectVec(s->GetBBox().m_Center, kept.m_Center);
    ExpectVec(s->GetBBox().m_HalfSize, kept.m_HalfSize);
}

TEST(PlugSurfaceParticles, NeverCollides)
{
    // Fills the pair tables before GetPairFunc reads them; after that, particles paired with every
    // surface type map to CollideNone.
    CPlugSurface::InitPairTables();
    for (u32 other = 0; other < CPlugSurface::SurfTypeCount; ++other)
        EXPECT_EQ(CPlugSurface::GetPairFunc(CPlugSurface::SurfType_Particles, other),
                  &CPlugSurface::CollideNone)
            << other;
}

TEST(PlugParticles, IsAPlainSolidUntilBuilt)
{
    CMwNodRef<CPlugParticles> p = new CPlugParticles;
    CMwNodRef<CPlugSolid> solid = new CPlugSolid;
    EXPECT_TRUE(p->IsKindOf(CPlugSolid::ClassId));
    // With the same chunk ids, chunk flags and member count as a plain CPlugSolid, the emitter
    // adds no chunk or member of its own to the archive.
    ASSERT_EQ(p->GetChunkCount(), solid->GetChunkCount());
    for (u32 i = 0; i < p->GetChunkCount(); ++i)
    {
        EXPECT_EQ(p->GetChunkId(i), solid->GetChunkId(i));
        EXPECT_EQ(p->GetChunkFlags(p->GetChunkId(i)), solid->GetChunkFlags(solid->GetChunkId(i)));
    }
    EXPECT_EQ(p->GetMemberCount(), solid->GetMemberCount());
    // Before Build there is no particle node, and SyncSprites has to return without touching
    // anything.
    EXPECT_EQ(p->GetParticleNode(), nullptr);
    p->SyncSprites(); // nothing to sync
}

TEST(PlugParticles, BuildWithoutTheTextureFile)
{
    CSystemTempFolder root;
    // The engine is rooted at an empty temp folder, so the default texture file does not exist.
    CKnvTestEngine engine(root);
    CMwNodRef<CPlugParticles> p = new CPlugParticles;
    p->Build();
    CPlugTree* node = p->GetParticleNode();
    ASSERT_NE(node, nullptr);
    ASSERT_NE(p->GetTree(), nullptr);
    EXPECT_TRUE(p->GetTree()->Contains(node));
    ASSERT_NE(p->GetParticleSurface(), nullptr);
    // Build sizes the particle surface to 50 and reserves at least 50 sprite vertices, none in use
    // yet. The node starts hidden until a sync finds active particles.
    EXPECT_EQ(p->GetParticleSurface()->GetCapacity(), 50u);
    ASSERT_NE(p->GetSpriteVisual(), nullptr);
    EXPECT_EQ(p->GetSpriteVisual()->GetVertexCount(), 0u);
    EXPECT_GE(p->GetSpriteVisual()->GetVertexCapacity(), 50u);
    EXPECT_FALSE(node->IsVisible());
    const CPlugShaderApply* apply = ApplyShaderOf(*node);
    // Without the texture, the node may have no apply shader or one with no layers, and both
    // outcomes are accepted.
    EXPECT_TRUE(apply == nullptr || apply->GetBitmapApplyCount() == 0u);
    EXPECT_TRUE(CKnvTestEngine::Logged("default texture could not be loaded"));
}

TEST(PlugParticles, BuildLayersTheDefaultTexture)
{
    CSystemTempFolder root;
    CKnvTestEngine engine(root);
    {
        const f32 grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
        CMwNodRef<CPlugBitmap> bitmap = new CPlugBitmap;
        bitmap->InitPlainImage(grey, 2, 2, 4, CPlugBitmap::Color);
        // A 2x2 grey bitmap and a default sprite shader are written below the root before the
        // engine restarts, so Build can load both by those names.
        SaveBelowRoot(root, "GameData\\Media\\Texture\\MagneticFlare.Texture.knv", bitmap.Get());
        // The point sprites' shader, an apply shader, takes the texture.
        CMwNodRef<CPlugShaderSprite> sprite = new CPlugShaderSprite;
        SaveBelowRoot(root, "Resource\\Media\\Shader\\Default.ShaderSprite.knv", sprite.Get());
    }
    engine.Restart();
    CMwNodRef<CPlugParticles> p = new CPlugParticles;
    p->Build();
    ASSERT_NE(p->GetParticleNode(), nullptr);
    const CPlugShaderApply* apply = ApplyShaderOf(*p->GetParticleNode());
    ASSERT_NE(apply, nullptr);
    ASSERT_EQ(apply->GetBitmapApplyCount(), 1u);
    const CPlugBitmapApply* layer = apply->GetBitmapApply(0);
    // The default texture becomes a single layer with texture op 1 on texture-coordinate set 0,
    // holding a CPlugBitmap.
    EXPECT_EQ(layer->GetTextureOp(), 1u);
    EXPECT_EQ(layer->GetTexCoordIndex(), 0);
    ASSERT_NE(layer->GetBitmap(), nullptr);
    EXPECT_EQ(layer->GetBitmap()->GetClassId(), CPlugBitmap::ClassId);
}

TEST(PlugParticles, SyncGivesNewSpritesDefaultsAndMovesTheOthers)
{
    CSystemTempFolder root;
    CKnvTestEngine engine(root);
    CMwNodRef<CPlugParticles> p = new CPlugParticles;
    p->Build();
    CPlugSurfaceParticles& s = *p->GetParticleSurface();
    CPlugVisualSprite& v = *p->GetSpriteVisual();
    // Five positions are written but only two are active, so the first sync makes two sprites and
    // shows the node.
    for (u32 i = 0; i < 5; ++i)
        s.SetParticle(i, {static_cast<f32>(i), 0.0f, 0.0f});
    s.SetActiveCount(2);
    s.UpdateBBox();
    p->SyncSprites();
    EXPECT_TRUE(p->GetParticleNode()->IsVisible());
    ASSERT_EQ(v.GetVertexCount(), 2u);
    const f32 red[4] = {1.0f, 0.0f, 0.0f, 0.5f};
    // The two existing sprites get custom sizes of 2.0 and 0.5 and a red colour, to see whether a
    // later sync keeps them.
    v.SetSprite(0, {0.0f, 0.0f, 0.0f}, 2.0f, red, 0.0f, 1.0f);
    v.SetSprite(1, {0.0f, 0.0f, 0.0f}, 0.5f, red, 0.0f, 1.0f);

    for (u32 i = 0; i < 5; ++i)
        s.GetPositions()[i] = {static_cast<f32>(i), 1.0f, 0.0f};
    s.SetActiveCount(5);
    s.UpdateBBox();
    // Raising the active count to 5 moves every sprite to y = 1. Sprites 0 and 1 keep their size
    // and colour, while sprites 2 to 4 get size 0.3, white, angle 0 and ratio 1.
    p->SyncSprites();
    ASSERT_EQ(v.GetVertexCount(), 5u);
    for (u32 i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        GmVec3 centre;
        f32 size, angle, ratio;
        f32 color[4];
        v.GetSpriteEx(i, centre, size, color, angle, ratio);
        ExpectVec(centre, {static_cast<f32>(i), 1.0f, 0.0f});
        if (i < 2)
        {
            EXPECT_FLOAT_EQ(size, i == 0 ? 2.0f : 0.5f);
            EXPECT_FLOAT_EQ(color[0], 1.0f);
            EXPECT_FLOAT_EQ(color[1], 0.0f);
            EXPECT_FLOAT_EQ(color[3], 0.5f);
        }
        else
        {
            EXPECT_FLOAT_EQ(size, 0.3f);
            for (f32 c : color)
                EXPECT_FLOAT_EQ(c, 1.0f);
            EXPECT_FLOAT_EQ(angle, 0.0f);
            EXPECT_FLOAT_EQ(ratio, 1.0f);
        }
    }
    // The surface's box moved out by half the largest sprite (2.0).
    ExpectVec(v.GetBBox().m_Center, s.GetBBox().m_Center);
    // The largest sprite size is 2.0, so the visual's box has the surface box's centre and its
    // half size grown by 1.0 on every axis.
    ExpectVec(v.GetBBox().m_HalfSize, s.GetBBox().m_HalfSize + GmVec3{1.0f, 1.0f, 1.0f});

    s.SetActiveCount(0);
    // With no active particles, the sync hides the node but leaves the vertex count at 5.
    p->SyncSprites();
    EXPECT_FALSE(p->GetParticleNode()->IsVisible());
    EXPECT_EQ(v.GetVertexCount(), 5u);
}

TEST(PlugParticles, BuiltEmitterRoundTripsAsASolid)
{
    CSystemTempFolder root;
    CKnvTestEngine engine(root);
    CMwNodRef<CPlugParticles> p = new CPlugParticles;
    p->Build();
    // The node gets a named id so FindTreeById can find it again in the loaded copy.
    p->GetParticleNode()->SetId(MwId::CreateFromName("Sparks"));
    CMwNodRef<CMwNod> loaded = SaveAndLoadWithSeed(*p, "particles");
    ASSERT_TRUE(loaded && loaded->GetClassId() == CPlugParticles::ClassId);
    const CPlugParticles& back = static_cast<const CPlugParticles&>(*loaded);
    const CPlugTree* node = back.FindTreeById(MwId::CreateFromName("Sparks"));
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->GetSurface(), nullptr);
    // After loading, the named node still carries a particle surface and a sprite visual.
    EXPECT_EQ(node->GetSurface()->GetClassId(), CPlugSurfaceParticles::ClassId);
    ASSERT_NE(node->GetVisual(), nullptr);
    EXPECT_EQ(node->GetVisual()->GetClassId(), CPlugVisualSprite::ClassId);
}
