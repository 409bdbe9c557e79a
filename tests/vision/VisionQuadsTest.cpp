// Screen quads in the dynamic quad buffer, and specular sphere maps: atlas
// entries, light records and the end-of-frame rebuild.
#include "VisionFrameFixture.h"
#include "geometry/GmBox.h"
#include "light/GxLightDirectional.h"
#include "light/GxLightPoint.h"
#include "platform/render/RenderFormat.h"
#include "plug/image/PlugBitmapAddress.h"
#include "plug/shader/PlugShaderApply.h"
#include "vision/Dx8StateSet.h"
#include "vision/Dx8TextureKeeper.h"

#include <cstring>
#include <vector>

namespace
{
using SQuadVertex = CVisionViewportDx8::SQuadVertex;

// Fixture that adds access to the viewport's built-in specular atlas and a test zone whose light
// buckets are handed to the viewport through SetZoneLights.
class VisionQuadsTest : public VisionFrameFixture
{
protected:
    // Returns the viewport's built-in specular atlas bitmap; callers that dereference it assert
    // first that it is not null.
    CPlugBitmap* Atlas() const
    {
        return m_Viewport->m_BuiltinBitmaps[CVisionViewportDx8::SpecularAtlasBitmap].Get();
    }
    // Dereferences the atlas and its specular record without checks, so it needs an atlas that
    // already carries a specular record.
    SPlugBitmapSpecular& AtlasSettings() const { return *Atlas()->GetSpecularRecord(); }

    // Lights are added with AddLight; the viewport only sees them once m_Buckets is passed to
    // SetZoneLights.
    SVisionTestZone m_Zone;
};

TEST_F(VisionQuadsTest, WholeScreenQuadVerticesAndSecondCoordinates)
{
    CVisionViewportDx8* viewport = Make(RenderProfilePc2());
    // BeginQuads answers 1 once it has locked the buffer for the requested number of quads.
    ASSERT_EQ(viewport->BeginQuads(2), 1u);
    const SRenderCall* lock = Device()->GetLog().Last("Buffer::Lock");
    ASSERT_NE(lock, nullptr);
    // Each quad takes 216 bytes: six vertices of the 36-byte stride that the draw checks later, so
    // two quads lock 432 bytes.
    EXPECT_EQ(lock->m_Args[2], 2u * 216u);
    EXPECT_EQ(lock->m_Args[3], u64(RenderLock_Discard));

    const f32 rect[4] = {-1.f, -1.f, 1.f, 1.f};
    const f32 uv[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    // AddQuad returns the six vertices it wrote (two triangles), carrying the given colour, z, rhw
    // and first UV set.
    SQuadVertex* q = viewport->AddQuad(0x80FF0000u, rect, 0.5f, 2.f, uv);
    struct SExpected
    {
        f32 x, y, u, v;
    };
    // (u0, v0) at the pixel corner (0, 480).
    const SExpected expected[6] = {{0, 480, 0.1f, 0.2f}, {640, 480, 0.3f, 0.2f}, {0, 0, 0.1f, 0.4f},
                                   {0, 0, 0.1f, 0.4f},   {640, 480, 0.3f, 0.2f}, {640, 0, 0.3f, 0.4f}};
    for (u32 i = 0; i < 6; ++i)
    {
        EXPECT_EQ(q[i].m_X, expected[i].x) << i;
        EXPECT_EQ(q[i].m_Y, expected[i].y) << i;
        EXPECT_EQ(q[i].m_U0, expected[i].u) << i;
        EXPECT_EQ(q[i].m_V0, expected[i].v) << i;
        EXPECT_EQ(q[i].m_Z, 0.5f);
        EXPECT_EQ(q[i].m_Rhw, 2.f);
        EXPECT_EQ(q[i].m_Color, 0x80FF0000u);
    }
    const f32 uv2[4] = {1.f, 2.f, 3.f, 4.f};
    // SetQuadUV2 writes the second coordinate set with the same corner pattern as the first: (u0,
    // v0) for the first, third and fourth vertices, u1 for the second, fifth and sixth.
    viewport->SetQuadUV2(q, uv2);
    const f32 second[6][2] = {{1, 2}, {3, 2}, {1, 4}, {1, 4}, {3, 2}, {3, 4}};
    for (u32 i = 0; i < 6; ++i)
    {
        EXPECT_EQ(q[i].m_U1, second[i][0]) << i;
        EXPECT_EQ(q[i].m_V1, second[i][1]) << i;
    }

    // A quarter of the screen: x from 0.5 to 1 maps to pixels 0 to 160.
    const f32 corner[4] = {0.5f, 0.f, 1.f, 1.f};
    const SQuadVertex* c = viewport->AddQuad(0, corner, 0.f, 1.f, uv);
    // Quads are packed back to back, so the second quad starts six vertices after the first.
    EXPECT_EQ(c - q, 6);
    EXPECT_EQ(c[0].m_X, 0.f);
    EXPECT_EQ(c[1].m_X, 160.f);
    EXPECT_EQ(c[0].m_Y, 240.f);
    EXPECT_EQ(c[2].m_Y, 0.f);
    // Unlocks the buffer with no extra state set, so the next test step starts from a closed
    // buffer.
    viewport->FlushQuads(nullptr);
}

TEST_F(VisionQuadsTest, FlushDrawsWholeQuadsOnlyAndTheBufferNeverShrinks)
{
    CVisionViewportDx8* viewport = Make(RenderProfilePc2());
    ASSERT_EQ(Device()->BeginScene(), RenderOk);
    const f32 rect[4] = {-1.f, -1.f, 1.f, 1.f};
    const f32 uv[4] = {0.f, 0.f, 1.f, 1.f};

    // The first BeginQuads creates a buffer sized exactly for the requested quads: 4 × 216 = 864
    // bytes.
    ASSERT_EQ(viewport->BeginQuads(4), 1u);
    EXPECT_EQ(viewport->m_QuadVBBytes, 4u * 216u);
    const size_t created = Count("CreateVertexBuffer");
    // Advances the write pointer by five vertices directly, which is one short of a whole quad.
    viewport->m_QuadWrite += 5 * CVisionViewportDx8::QuadVertexBytes; // five vertices
    viewport->FlushQuads(nullptr);
    // The flush records all five vertices written, but with fewer than six it has no complete quad
    // to draw.
    EXPECT_EQ(viewport->m_QuadVertexCount, 5u);
    EXPECT_EQ(Count("DrawPrimitive"), 0u);

    // Fewer quads reuse the buffer.
    ASSERT_EQ(viewport->BeginQuads(2), 1u);
    EXPECT_EQ(Count("CreateVertexBuffer"), created);
    EXPECT_EQ(viewport->m_QuadVBBytes, 4u * 216u);
    viewport->AddQuad(0xFFFFFFFFu, rect, 0.f, 1.f, uv);
    viewport->AddQuad(0xFFFFFFFFu, rect, 0.f, 1.f, uv);
    // Mixed processing in software mode switches to hardware for the draw.
    viewport->m_VertexProcessing = CVisionViewportDx8::Processing_Mixed;
    Dx8StateCache::SetRenderState(CVisionViewportDx8::State_SoftwareVertexProcessing, 1);
    viewport->m_ActiveCaps = &viewport->m_DeviceCaps.m_SoftCaps;
    // The state set records Lighting = 0; FlushQuads applies it to the draw, as the recorded draw
    // state shows.
    CDx8StateSet set;
    set.Begin();
    set.SetRenderState(RenderState_Lighting, 0);
    set.End();
    viewport->FlushQuads(&set);
    ASSERT_EQ(Device()->GetDraws().size(), 1u);
    const SRecordedDraw& draw = Device()->GetDraws().front();
    EXPECT_EQ(draw.m_PrimitiveType, u32(RenderPrim_TriangleList));
    EXPECT_EQ(draw.m_StartVertex, 0u);
    // Two quads give 12 vertices, which is four triangles in a triangle list starting at vertex 0.
    EXPECT_EQ(draw.m_PrimitiveCount, 4u);
    EXPECT_EQ(draw.m_State.m_VertexShader, CVisionViewportDx8::QuadVertexFormat);
    EXPECT_EQ(draw.m_State.m_Streams[0].m_Stride, 36u);
    EXPECT_EQ(draw.m_State.m_Streams[0].m_Buffer.Get(), viewport->m_QuadVB.Get());
    EXPECT_EQ(draw.m_State.m_RenderStates[RenderState_Lighting], 0u);
    EXPECT_EQ(draw.m_State.m_RenderStates[CVisionViewportDx8::State_SoftwareVertexProcessing], 0u);
    // After the flush the software-processing state is 0 and the HAL caps are active, so the
    // switch to hardware persists past the draw.
    EXPECT_EQ(viewport->m_ActiveCaps, &viewport->m_DeviceCaps.m_HalCaps);
    // A null base means the flush left the buffer unlocked.
    EXPECT_EQ(viewport->m_QuadBase, nullptr);

    // More quads than ever: a larger buffer.
    ASSERT_EQ(viewport->BeginQuads(9), 1u);
    EXPECT_EQ(Count("CreateVertexBuffer"), created + 1);
    EXPECT_EQ(viewport->m_QuadVBBytes, 9u * 216u);
    viewport->FlushQuads(nullptr);
}

TEST_F(VisionQuadsTest, AtlasEntriesStayWithTheirTreesAndASixthGetsNone)
{
    CVisionViewportDx8* viewport = Make(RenderProfilePc2());
    ASSERT_NE(Atlas(), nullptr);
    // The atlas holds exactly five entries; entry 3's rectangle starts at texel (32, 16), which
    // the rebuild test relies on.
    ASSERT_EQ(AtlasSettings().m_Entries.GetCount(), 5u);
    EXPECT_EQ(AtlasSettings().m_Entries[3].m_Rect.m_X0, 32u);
    EXPECT_EQ(AtlasSettings().m_Entries[3].m_Rect.m_Y0, 16u);
    // A single directional light, so each entry gets exactly one light record when it is updated.
    m_Zone.AddLight<GxLightDirectional>({1.f, 1.f, 1.f}, 1.f);
    viewport->SetZoneLights(&m_Zone.m_Buckets, true);

    CMwNodRef<CPlugShaderApply> shader(new CPlugShaderApply);
    const f32 rgb[3] = {0.5f, 0.25f, 1.f};
    // Turns specularity on with colour (0.5, 0.25, 1) and exponent 12, both copied into every
    // entry this shader fills.
    shader->SetSpecular(true, rgb, 12.f);
    CPlugBitmapAddress address;
    GmBox box{};
    int trees[6];
    for (u32 i = 0; i < 5; ++i)
        EXPECT_TRUE(viewport->UpdateSpecularEntry(&trees[i], shader.Get(), box, i == 1 ? &address : nullptr));
    // With all five entries taken, a sixth tree is refused.
    EXPECT_FALSE(viewport->UpdateSpecularEntry(&trees[5], shader.Get(), box, nullptr));
    ASSERT_EQ(viewport->m_AtlasAssignments.size(), 5u);
    for (u32 i = 0; i < 5; ++i)
    {
        EXPECT_EQ(viewport->m_AtlasAssignments[i].m_Tree, &trees[i]);
        EXPECT_EQ(viewport->m_AtlasAssignments[i].m_Entry, i);
        EXPECT_EQ(AtlasSettings().m_Entries[i].m_Mark, 0.f);
        EXPECT_EQ(AtlasSettings().m_Entries[i].m_LightCount, 1u);
        // Each entry appends its one record after the earlier entries' records, so entry i's first
        // record is at index i.
        EXPECT_EQ(AtlasSettings().m_Entries[i].m_FirstLight, i);
    }
    const SPlugSpecularEntry& second = AtlasSettings().m_Entries[1];
    EXPECT_EQ(second.m_Color[1], 0.25f);
    EXPECT_EQ(second.m_Exponent, 12.f);
    // The entry's UV transform: scale ((16 - 1) / 64, (16 - 1) / 32), offset (32.5 / 64, 0.5 / 32).
    ASSERT_NE(address.GetTexCoordTransfo(), nullptr);
    // The scale and offset run from the centre of the entry's first texel to the centre of its
    // last: for x, 32.5/64 up to (32.5 + 15)/64.
    EXPECT_FLOAT_EQ(address.GetTexCoordTransfo()->m_Rot.m[0], 15.f / 64.f);
    EXPECT_FLOAT_EQ(address.GetTexCoordTransfo()->m_Rot.m[3], 15.f / 32.f);
    EXPECT_FLOAT_EQ(address.GetTexCoordTransfo()->m_Trans.x, 32.5f / 64.f);
    EXPECT_FLOAT_EQ(address.GetTexCoordTransfo()->m_Trans.y, 0.5f / 32.f);
    EXPECT_EQ(VisionFindResource(viewport->m_PendingBitmaps, Atlas()), 0);
    // Five updates of the same atlas queue it only once for the end-of-frame rebuild.
    EXPECT_EQ(viewport->m_PendingBitmaps.size(), 1u);

    // Drawn again in the frame, the third tree adds to its own entry; the
    // later groups move up.
    EXPECT_TRUE(viewport->UpdateSpecularEntry(&trees[2], shader.Get(), box, nullptr));
    EXPECT_EQ(AtlasSettings().m_Entries[2].m_LightCount, 2u);
    // The third tree's second record is inserted after its first, so entry 3's group moves from
    // index 3 to 4 and the total becomes 6.
    EXPECT_EQ(AtlasSettings().m_Entries[3].m_FirstLight, 4u);
    EXPECT_EQ(AtlasSettings().m_Lights.GetCount(), 6u);
    // After the rebuild every entry is free of records but stays taken.
    viewport->UpdatePendingBitmaps();
    EXPECT_EQ(AtlasSettings().m_Lights.GetCount(), 0u);
    // After the rebuild the five trees still hold their entries, so the sixth is still refused.
    EXPECT_FALSE(viewport->UpdateSpecularEntry(&trees[5], shader.Get(), box, nullptr));
    EXPECT_TRUE(viewport->UpdateSpecularEntry(&trees[4], shader.Get(), box, nullptr));
    // Tree 4 keeps entry 4, and because the record list was emptied its records start again at
    // index 0.
    EXPECT_EQ(AtlasSettings().m_Entries[4].m_FirstLight, 0u);
}

TEST_F(VisionQuadsTest, LightRecordsDirectionsAndColours)
{
    CVisionViewportDx8* viewport = Make(RenderProfilePc2());
    // The object 5 units along z in camera and world space: the sphere-map
    // frame M is diag(1, 1, -1).
    const GmVec3 object{0.f, 0.f, 5.f};
    GmIso4 onObject = GmIso4Identity;
    onObject.m_Trans = object;
    GmIso4 beyond = GmIso4Identity;
    beyond.m_Trans.Set(0.f, 0.f, 9.f);
    m_Zone.AddLight<GxLightPoint>({1.f, 0.5f, 0.f}, 0.f, onObject);  // intensity 0 still counts
    m_Zone.AddLight<GxLightPoint>({1.f, 1.f, 1.f}, -0.5f, onObject); // negative: skipped
    m_Zone.AddLight<GxLightPoint>({0.f, 1.f, 0.f}, 1.f, beyond);     // direction +z
    m_Zone.AddLight<GxLightDirectional>({0.f, 0.f, 1.f}, 1.f);       // pointing +z
    viewport->SetZoneLights(&m_Zone.m_Buckets, true);

    SPlugBitmapSpecular settings;
    SPlugSpecularEntry entry{};
    entry.m_Color[0] = 1.5f;
    entry.m_Color[1] = 1.f;
    entry.m_Color[2] = 1.f;
    settings.m_Entries.Add(entry);
    // Fills entry 0 of the local settings from the zone lights for an object at the given
    // position; the last argument picks the entry.
    viewport->ComputeSpecularLights(object, settings, 0);
    // Three of the four lights give records; only the point light with negative intensity is left
    // out.
    ASSERT_EQ(settings.m_Entries[0].m_LightCount, 3u);
    ASSERT_EQ(settings.m_Lights.GetCount(), 3u);
    // 1 x 1.5 x 255 = 382 keeps 126; 0.5 x 255 truncates to 127.
    // Directional lights come first (bucket order), then the point lights.
    EXPECT_EQ(settings.m_Lights[0].m_Color, 0xFF0000FFu);
    EXPECT_EQ(settings.m_Lights[1].m_Color, 0xFF7E7F00u);
    EXPECT_EQ(settings.m_Lights[2].m_Color, 0xFF00FF00u);
    struct SDir
    {
        f32 x, y, z;
    };
    // M x -(0, 0, 1); column 0 of M for the light at the object; M (0, 0, 1).
    const SDir dirs[3] = {{0.f, 0.f, 1.f}, {1.f, 0.f, 0.f}, {0.f, 0.f, -1.f}};
    for (u32 i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(settings.m_Lights[i].m_Direction.x, dirs[i].x, 1e-6f) << i;
        EXPECT_NEAR(settings.m_Lights[i].m_Direction.y, dirs[i].y, 1e-6f) << i;
        EXPECT_NEAR(settings.m_Lights[i].m_Direction.z, dirs[i].z, 1e-6f) << i;
    }

    // A one-entry kind-7 bitmap: used once per frame until rebuilt.
    CMwNodRef<CPlugBitmap> bitmap(new CPlugBitmap);
    bitmap->SetDynamicKind(CPlugBitmap::Kind_Specular);
    // A dynamic bitmap of the specular kind gets a record with one entry; the second call in the
    // same frame adds nothing, so the count stays at 3 and not 6.
    viewport->UseSpecularEntry(bitmap.Get(), object);
    viewport->UseSpecularEntry(bitmap.Get(), object);
    EXPECT_EQ(bitmap->GetSpecularRecord()->m_Entries[0].m_LightCount, 3u);
    // The bitmap is queued once for the end-of-frame rebuild, at position 0.
    EXPECT_EQ(VisionFindResource(viewport->m_PendingBitmaps, bitmap.Get()), 0);
    EXPECT_EQ(viewport->m_PendingBitmaps.size(), 1u);

    // Without lights beyond the ambient bucket nothing is added.
    SHmsLightBuckets empty;
    // Replaces the zone buckets with empty ones, so only the ambient bucket is left to consult.
    viewport->SetZoneLights(&empty, true);
    SPlugBitmapSpecular none;
    none.m_Entries.Add(entry);
    viewport->ComputeSpecularLights(object, none, 0);
    EXPECT_EQ(none.m_Lights.GetCount(), 0u);
}

TEST_F(VisionQuadsTest, RebuildFillsTheUnionRectangleAndRefusesTwoByteTexels)
{
    CVisionViewportDx8* viewport = Make(RenderProfilePc2());
    m_Zone.AddLight<GxLightDirectional>({1.f, 1.f, 1.f}, 1.f);
    viewport->SetZoneLights(&m_Zone.m_Buckets, true);
    CPlugBitmap* atlas = Atlas();
    // The atlas may not have a texture keeper yet; BitmapAdd creates one in m_RendererData.
    if (atlas->m_RendererData == nullptr)
        viewport->BitmapAdd(atlas);
    auto* keeper = static_cast<CDx8TextureKeeper*>(atlas->m_RendererData);
    ASSERT_NE(keeper, nullptr);
    // The rebuild writes into a separate fill texture distinct from the device texture, then
    // copies it with one UpdateTexture.
    auto* system = dynamic_cast<CRenderTexture*>(keeper->GetFillTexture());
    ASSERT_NE(system, nullptr);
    ASSERT_NE(keeper->GetTexture(), system);
    CRenderRef<CRenderSurface> level;
    ASSERT_EQ(system->GetSurfaceLevel(0, level), RenderOk);
    const u32 bytes = RenderFormatBytesPerPixel(level->GetFormat());
    // At least three bytes per texel are required for the three colour channels the rebuild
    // writes.
    ASSERT_GE(bytes, 3u);
    // Marks outside the rebuilt rectangle must survive.
    for (u32 y = 0; y < 32; ++y)
        std::memset(level->GetRow(y), 0x11, size_t(64) * bytes);

    int trees[2];
    GmBox box{};
    // Places the object 5 units along z, so the directional light has a direction to shade the
    // sphere with.
    box.m_Center.Set(0.f, 0.f, 5.f);
    // A null shader is still accepted and takes the next free entry.
    ASSERT_TRUE(viewport->UpdateSpecularEntry(&trees[0], nullptr, box, nullptr)); // entry 0
    ASSERT_TRUE(viewport->UpdateSpecularEntry(&trees[1], nullptr, box, nullptr)); // entry 1
    Device()->ClearRecords();
    viewport->UpdatePendingBitmaps();
    // The rebuild empties the pending queue and drops every entry's light records.
    EXPECT_TRUE(viewport->m_PendingBitmaps.empty());
    EXPECT_EQ(Count("UpdateTexture"), 1u);
    EXPECT_EQ(AtlasSettings().m_Lights.GetCount(), 0u);
    // Entries 0 and 1 span (0, 0)-(48, 32): entry 3 at (32, 16) is cleared
    // with them although it had no records; x 48 and beyond keep the marks.
    u32 lit = 0;
    for (u32 y = 0; y < 32; ++y)
    {
        const u8* row = level->GetRow(y);
        for (u32 x = 0; x < 64; ++x)
        {
            const u8* t = row + x * bytes;
            if (x >= 48)
            {
                EXPECT_EQ(t[0], 0x11) << x << "," << y;
                continue;
            }
            if (x >= 32 && y >= 16)
                continue; // entry 3: inside the lock, not redrawn
            if (bytes == 4)
            {
                // In four-byte texels the rebuild writes alpha 0 across the cleared rectangle.
                EXPECT_EQ(t[3], 0) << x << "," << y;
            }
            // Counts texels whose first channel was drawn non-zero, so at least part of the sphere
            // must show.
            lit += t[0] != 0 ? 1u : 0u;
        }
    }
    EXPECT_GT(lit, 0u);
    EXPECT_EQ(level->GetRow(0)[0], 0); // a corner outside the sphere stays black

    // Two-byte texels cannot hold the three channels: the entries are dropped unrebuilt.
    const u32 layout = keeper->m_PixelLayout;
    // Forces the low byte of the pixel layout to 2 bytes per texel and keeps the other bits; the
    // layout is restored straight after the rebuild.
    keeper->m_PixelLayout = (layout & ~0xFFu) | 2u;
    for (u32 y = 0; y < 32; ++y)
        std::memset(level->GetRow(y), 0x22, size_t(64) * bytes);
    ASSERT_TRUE(viewport->UpdateSpecularEntry(&trees[0], nullptr, box, nullptr));
    Device()->ClearRecords();
    viewport->UpdatePendingBitmaps();
    keeper->m_PixelLayout = layout;
    EXPECT_EQ(Count("UpdateTexture"), 0u);
    // Texel (16, 16) still holds the 0x22 fill, so no entry was redrawn and the texture was not
    // uploaded.
    EXPECT_EQ(level->GetRow(16)[16 * bytes], 0x22);
    // Even without a rebuild the entry's records are dropped, so its light count returns to 0.
    EXPECT_EQ(AtlasSettings().m_Entries[0].m_LightCount, 0u);
    EXPECT_EQ(Occurrences("Specular map of 2-byte texels not rebuilt."), 1u);
}
} // namespace
