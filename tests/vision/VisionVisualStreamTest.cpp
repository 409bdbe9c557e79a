// Dynamic vertex streams, indices and draw calls: the append discipline, the
// same-frame reuse, sorted sprites, thick lines, software skinning, grid and
// quad indices, clip planes beyond the device's, the draw call of each kind,
// and the draws that must draw nothing or in several parts.
#include "VisionVisualFixture.h"

#include "foundation/LogCapture.h"
#include "foundation/base/Log.h"
#include "platform/render/ShaderAssembler.h"
#include "plug/text/PlugFileVsh.h"
#include "plug/visual/PlugVisualGrid.h"
#include "plug/visual/PlugVisualIndexedLines.h"
#include "plug/visual/PlugVisualIndexedStrip.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"
#include "plug/visual/PlugVisualIndexedTriangles2D.h"
#include "plug/visual/PlugVisualLines.h"
#include "plug/visual/PlugVisualQuads.h"
#include "plug/visual/PlugVisualQuads2D.h"
#include "plug/visual/PlugVisualSprite.h"
#include "plug/visual/PlugVisualStrip.h"
#include "plug/visual/PlugVisualTriangles.h"
#include "plug/visual/PlugVisualVertexs.h"
#include "vision/Dx8StateCache.h"
#include "vision/Dx8VertexShaderVariants.h"

#include <cmath>
#include <functional>
#include <string>

namespace
{
// Colour passed to AddSprite and AddLine; the sprite test reads it back as 0xFFFFFFFF.
constexpr f32 White[4] = {1.f, 1.f, 1.f, 1.f};

// Fixture that reads the recording device's log, in order: the locks of one buffer and every draw
// call.
class VisionVisualStream : public VisionVisualFixture
{
protected:
    // Clears the captured log text so that LogText holds only the warnings of this test.
    VisionVisualStream() { GetLog().GetCollector().Reset(); }

    // Locks of a buffer in the log: (offset, size, flags) each.
    std::vector<std::vector<uint64_t>> Locks(const CRenderBuffer* buffer)
    {
        std::vector<std::vector<uint64_t>> locks;
        // Lock calls are matched to the buffer by its serial in argument 0; arguments 1 to 3 are
        // offset, size and flags.
        for (const SRenderCall& call : Device().GetLog().GetCalls())
            if (call.m_Name == "Buffer::Lock" && call.m_Args[0] == buffer->GetSerial())
                locks.push_back({call.m_Args[1], call.m_Args[2], call.m_Args[3]});
        return locks;
    }
    // The vertex buffer of dynamic slot 0, which the tests read back for their streamed vertices.
    const CRenderVertexBuffer* SlotBuffer() { return V().GetDynamicVertexBuffer(0)->m_Vertices.Get(); }
    // The draws of the log as (name, arguments).
    std::vector<std::pair<std::string, std::vector<uint64_t>>> Draws()
    {
        std::vector<std::pair<std::string, std::vector<uint64_t>>> draws;
        for (const SRenderCall& call : Device().GetLog().GetCalls())
            if (call.m_Name.rfind("Draw", 0) == 0)
                draws.emplace_back(call.m_Name, call.m_Args);
        return draws;
    }
};

// Lock flags of an append that starts the buffer over, and of an append that writes behind data
// already handed out in the frame.
constexpr u32 Discard = RenderLock_Discard | RenderLock_NoSysLock;
constexpr u32 NoOverwrite = RenderLock_NoOverwrite | RenderLock_NoSysLock;

// Appends hand out a start vertex in the stride of each call and lock only the bytes they write.
TEST_F(VisionVisualStream, AppendsDiscardFirstThenFollowAndWrapWhenFull)
{
    // The test uses its own 100-byte buffer, so three small appends are enough to reach the wrap.
    SDx8DynamicBuffer buffer;
    buffer.m_Usage = RenderUsage_WriteOnly;
    ASSERT_TRUE(buffer.Reallocate(V().GetDevice(), 100));
    // The discard count is read after NewFrame, so the expected difference counts only the
    // appends.
    buffer.NewFrame();
    const u32 discards = buffer.m_DiscardCount;
    // start is an output; the value 99 shows that it gets overwritten.
    u32 start = 99;
    ASSERT_NE(buffer.Append(V().GetDevice(), 3, 12, start), nullptr);
    buffer.Unlock();
    EXPECT_EQ(start, 0u);
    // The start vertex is counted in the new stride: the 36 bytes in use round up to vertex 3,
    // which is byte 48.
    ASSERT_NE(buffer.Append(V().GetDevice(), 2, 16, start), nullptr); // from ceil(36 / 16) = 3
    buffer.Unlock();
    EXPECT_EQ(start, 3u);
    // After the second append 80 bytes are in use; rounded up to stride 12 that is vertex 7, byte
    // 84.
    ASSERT_NE(buffer.Append(V().GetDevice(), 2, 12, start), nullptr); // 84 + 24 > 100: wraps
    buffer.Unlock();
    EXPECT_EQ(start, 0u);
    // One discard for the first append of the frame and one for the wrap.
    EXPECT_EQ(buffer.m_DiscardCount, discards + 2);
    const std::vector<std::vector<uint64_t>> expected = {
        {0, 36, Discard}, {48, 32, NoOverwrite}, {0, 24, Discard}};
    EXPECT_EQ(Locks(buffer.m_Vertices.Get()), expected);
    EXPECT_EQ(Device().GetOverwriteLocks(), 0u);
}

TEST_F(VisionVisualStream, TooSmallBufferIsMadeAgainWithAWarning)
{
    // The fixture's slot 0 buffer, made by CreateDynamicBuffers, is too small for 30000 vertices
    // of 24 bytes, so the append remakes it.
    SDx8DynamicBuffer& buffer = *V().GetDynamicVertexBuffer(0);
    u32 start = 0;
    ASSERT_NE(buffer.Append(V().GetDevice(), 30000, 24, start), nullptr);
    buffer.Unlock();
    // 30000 x 24 = 720000; the warning is logged once and is the whole captured text.
    EXPECT_EQ(::LogText(),
              "Dx8DynamicVB Warning : reallocating vertex buffer up to 30000 vertices (24 byte size, "
              "720000 total)\r\n");
    EXPECT_EQ(buffer.m_Size, 720000u);
    // The new buffer is created at exactly the requested byte size, with no slack beyond it.
    EXPECT_EQ(LastArgs("CreateVertexBuffer")[0], 720000u);
    // A buffer that may not grow refuses instead.
    EXPECT_EQ(buffer.Append(V().GetDevice(), 40000, 24, start, false), nullptr);
}

TEST_F(VisionVisualStream, DynamicVisualIsUploadedOncePerFrame)
{
    // a takes 3 x 12 = 36 bytes and b takes 6 x 12 = 72 bytes.
    Dx8VisualRecord* a = Add(WithVertices(new CPlugVisualTriangles, 3));
    Dx8VisualRecord* b = Add(WithVertices(new CPlugVisualTriangles, 6));
    NextFrame();
    ASSERT_TRUE(Draw(a));
    ASSERT_TRUE(Draw(b));
    ASSERT_TRUE(Draw(a)); // written earlier in the frame: drawn from there
    const std::vector<std::vector<uint64_t>> frame1 = {{0, 36, Discard}, {36, 72, NoOverwrite}};
    EXPECT_EQ(Locks(SlotBuffer()), frame1);
    // The third draw of a reuses offset 0, where a was written first, with no new lock.
    EXPECT_EQ(LastArgs("DrawPrimitive"), (std::vector<uint64_t>{RenderPrim_TriangleList, 0, 1}));

    // A new frame starts the buffer over, so a is written again with a discard at 0.
    NextFrame();
    Device().ClearRecords();
    ASSERT_TRUE(Draw(a));
    EXPECT_EQ(Locks(SlotBuffer()), (std::vector<std::vector<uint64_t>>{{0, 36, Discard}}));

    // Changed vertices are written again in the same frame.
    a->m_Visual->AddFlags(CPlugVisual::Flag_DynamicVerticesChanged);
    // Drawing b and then a, whose flag is now set, adds two locks, three in all for this frame.
    ASSERT_TRUE(Draw(b));
    ASSERT_TRUE(Draw(a));
    EXPECT_EQ(Locks(SlotBuffer()).size(), 3u);
    EXPECT_EQ(Device().GetOverwriteLocks(), 0u);
}

TEST_F(VisionVisualStream, ReuseNeedsTheSameStride)
{
    // A tangent kept for a caller's program (44 bytes) and dropped otherwise (32).
    auto* visual = WithVertices(new CTangentTriangles, 3);
    // Normal plus one texture set is 12 + 12 + 8 = 32 bytes; a kept tangent adds 12, for 44.
    visual->AddFlags(CPlugVisual::Flag_UseNormal);
    visual->AddTexCoords(1.f, 1.f, 0.f, 0.f);
    visual->m_Tangents.SetCount(3);
    Dx8VisualRecord* record = Add(visual);
    Dx8VisualRecord* other = Add(WithVertices(new CPlugVisualTriangles, 3));
    // A vertex program is assembled from source; its tokens are copied into the plug file as
    // 32-bit words, size / 4 of them.
    CMwNodRef<CPlugFileVsh> program = new CPlugFileVsh;
    program->m_ProcessedText = "vs.1.1\nmov oPos, v0\n";
    program->m_Decl[0] = {1, 0};
    CRenderRef<CRenderBlob> tokens;
    ASSERT_TRUE(RenderSucceeded(AssembleShader("vs.1.1\nmov oPos, v0\n", 20, 0, nullptr, &tokens, nullptr)));
    program->m_ShaderTokens.SetCount(tokens->GetBufferSize() / 4);
    std::memcpy(program->m_ShaderTokens.GetData(), tokens->GetBufferPointer(), tokens->GetBufferSize());
    // The program is registered with the viewport here and removed at the end of the test.
    V().VertexShaderAdd(program.Get());

    NextFrame();
    // Preparing with the program keeps the tangent element, bit 17 of the mask, and streams
    // 44-byte vertices.
    ASSERT_TRUE(V().PrepareVisual(record, nullptr, 0, program.Get(), 0));
    EXPECT_EQ(V().m_DrawState.m_ElementMask & (1u << Dx8VisualRecord::Element_Tangent), 1u << 17);
    EXPECT_EQ(Dx8StateCache::GetStreamSource(0).m_Stride, 44u);
    // other is written in between. record, drawn without a program, needs 32-byte vertices, so its
    // 44-byte copy is not reused and a third lock of 3 x 32 bytes writes it again.
    ASSERT_TRUE(Draw(other));
    ASSERT_TRUE(Draw(record));
    EXPECT_EQ(Dx8StateCache::GetStreamSource(0).m_Stride, 32u);
    const auto locks = Locks(SlotBuffer());
    ASSERT_EQ(locks.size(), 3u);
    EXPECT_EQ(locks[2][1], 3 * 32u);
    EXPECT_EQ(LastArgs("SetVertexShader"), (std::vector<uint64_t>{0x2 | 0x10 | 0x100}));
    V().VertexShaderRemove(program.Get(), 0, 0);
}

TEST_F(VisionVisualStream, SortedSpritesAreWrittenFarthestFirst)
{
    auto* sprites = new CPlugVisualSprite;
    // Each sprite sits at (z, 0, z) with size 2, so both its x and its z read its depth.
    for (f32 z : {1.f, 5.f, -2.f, 3.f})
        sprites->AddSprite({z, 0.f, z}, 2.f, White, 0.f, 1.f);
    // Back-to-front sorting writes the largest z first: 5, 3, 1, -2.
    sprites->SetSortBackToFront(true);
    Dx8VisualRecord* record = Add(sprites);
    NextFrame();
    ASSERT_TRUE(Draw(record));
    // Sorted sprites go to the separate point sprite buffer at 20 bytes each: z at 8, size at 12,
    // colour at 16.
    const CRenderVertexBuffer& points = *V().GetPointSpriteBuffer()->m_Vertices.Get();
    const f32 order[4] = {5.f, 3.f, 1.f, -2.f};
    for (u32 k = 0; k < 4; ++k)
    {
        EXPECT_EQ(F32At(points, 20 * k + 8), order[k]) << k;
        EXPECT_EQ(F32At(points, 20 * k + 12), 2.f) << k;
        EXPECT_EQ(U32At(points, 20 * k + 16), 0xFFFFFFFFu) << k;
    }
    EXPECT_EQ(LastArgs("DrawPrimitive"), (std::vector<uint64_t>{RenderPrim_PointList, 0, 4}));
    EXPECT_EQ(LastArgs("SetVertexShader"), (std::vector<uint64_t>{0x2 | 0x20 | 0x40}));
}

TEST_F(VisionVisualStream, RotatedSpritesAreFourCameraFacingCorners)
{
    auto* sprites = new CPlugVisualSprite;
    sprites->AddSprite({0.f, 0.f, 5.f}, 2.f, White, 0.f, 3.f);
    sprites->SetRenderMode(CPlugVisualSprite::ERenderMode_RotatedQuad);
    Dx8VisualRecord* record = Add(sprites);
    NextFrame();
    ASSERT_TRUE(Draw(record));
    // S = y axis x 1, T = x axis x 3: (p - S + T), (p - S - T), (p + S + T), (p + S - T).
    const f32 corners[4][2] = {{3.f, -1.f}, {-3.f, -1.f}, {3.f, 1.f}, {-3.f, 1.f}};
    const f32 uv[4][2] = {{0.f, 0.f}, {1.f, 0.f}, {0.f, 1.f}, {1.f, 1.f}};
    for (u32 k = 0; k < 4; ++k)
    {
        // Each corner is 24 bytes: x at 0, y at 4, u at 16, v at 20.
        EXPECT_EQ(F32At(*SlotBuffer(), 24 * k), corners[k][0]) << k;
        EXPECT_EQ(F32At(*SlotBuffer(), 24 * k + 4), corners[k][1]) << k;
        EXPECT_EQ(F32At(*SlotBuffer(), 24 * k + 16), uv[k][0]) << k;
        EXPECT_EQ(F32At(*SlotBuffer(), 24 * k + 20), uv[k][1]) << k;
    }
    // One sprite: 6 indices, 2 triangles over its 4 vertices.
    EXPECT_EQ(LastArgs("DrawIndexedPrimitive"), (std::vector<uint64_t>{RenderPrim_TriangleList, 0, 4, 0, 2}));
}

TEST_F(VisionVisualStream, ThickLinesShareOnePairAtAJoint)
{
    auto* lines = new CPlugVisualIndexedLines;
    // The first segment runs from (0, 0, 0) to (1, 0, 0) with v going from 0 to 0.5; ContinueLine
    // adds a second segment to (1, 1, 0).
    lines->AddLine({0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, White, White, 1.f, 1.f, 0.f, 0.5f);
    lines->ContinueLine({1.f, 1.f, 0.f}, White, 1.f, 1.f);
    // In mode 1 both segments share the vertex pair at the joint: 6 vertices drawn as one strip of
    // 4 triangles.
    lines->SetMode(1);
    Dx8VisualRecord* record = Add(lines);
    NextFrame();
    // The draw may change the cull mode, but it must leave the mode as it found it.
    const u32 cull = Dx8StateCache::GetRenderState(RenderState_CullMode);
    ASSERT_TRUE(Draw(record));
    EXPECT_EQ(Dx8StateCache::GetRenderState(RenderState_CullMode), cull);
    EXPECT_EQ(LastArgs("DrawIndexedPrimitive"),
              (std::vector<uint64_t>{RenderPrim_TriangleStrip, 0, 6, 0, 4}));
    // At the joint the side (-1, 1)/sqrt 2 at width 1 moves the pair by (+h, -h) and (-h, +h) from
    // (1, 0).
    const f32 h = std::sqrt(0.5f);
    // Pairs: at 0 (side +y), at the joint (side (-1, 1)/sqrt 2), at the end (side -x).
    const f32 expected[6][2] = {{0.f, -1.f}, {0.f, 1.f}, {1.f + h, -h}, {1.f - h, h}, {2.f, 1.f}, {0.f, 1.f}};
    for (u32 k = 0; k < 6; ++k)
    {
        EXPECT_NEAR(F32At(*SlotBuffer(), 24 * k), expected[k][0], 1e-6f) << k;
        EXPECT_NEAR(F32At(*SlotBuffer(), 24 * k + 4), expected[k][1], 1e-6f) << k;
    }
    // This is the 0.5 given to AddLine for the end of the first segment.
    EXPECT_EQ(F32At(*SlotBuffer(), 24 * 2 + 20), 0.5f); // v of the joint
    // The indices are plain 0 to 5, because the strip order alone joins the segments.
    const CRenderIndexBuffer& indices = *V().GetDynamicIndexBuffer(0)->m_Indices.Get();
    for (u32 k = 0; k < 6; ++k)
        EXPECT_EQ(U16At(indices, k), k);
}

TEST_F(VisionVisualStream, SoftwareSkinningBlendsOncePerFrame)
{
    // With skinning done on the CPU the record carries no skin, only position and normal, 24
    // bytes.
    V().m_IsSkinningDoneByKernova = 1;
    auto* visual = WithVertices(new CPlugVisualTriangles, 3);
    visual->GetVertices()[0].m_Position = {1.f, 0.f, 0.f};
    visual->GetVertices()[1].m_Position = {1.f, 0.f, 0.f};
    visual->GetVertices()[2].m_Position = {1.f, 0.f, 0.f};
    visual->SetSkinCode(2);
    visual->GetSkinBindLocations().SetCount(2);
    visual->GetSkinBindLocations()[0] = GmIso4Identity;
    visual->GetSkinBindLocations()[1] = GmIso4Identity;
    u8* skin = visual->GetSkinData();
    const f32 weight = 0.25f;
    // Each record is 4 index bytes followed by the single weight, 8 bytes; the second bone gets 1
    // - 0.25.
    const u8 records[3][4] = {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 9, 0, 0}}; // vertex 2 names bone 9
    for (u32 v = 0; v < 3; ++v)
    {
        std::memcpy(skin + 8 * v, records[v], 4);
        std::memcpy(skin + 8 * v + 4, &weight, 4);
    }
    // Bone 0 moves by (10, 0, 0) and bone 1 by (0, 10, 0); the bind locations are identity, so a
    // vertex at (1, 0, 0) goes to (11, 0, 0) or (1, 10, 0).
    V().m_SkeletonBones.assign(2, GmIso4Identity);
    V().m_SkeletonBones[0].SetTranslation(10.f, 0.f, 0.f);
    V().m_SkeletonBones[1].SetTranslation(0.f, 10.f, 0.f);
    Dx8VisualRecord* record = Add(visual);
    ASSERT_EQ(record->m_Stride, 24u);
    NextFrame();
    ASSERT_TRUE(Draw(record));
    // The blended vertices are read from whichever buffer the draw bound to stream 0.
    const CRenderVertexBuffer* buffer = Dx8StateCache::GetStreamSource(0).m_Buffer;
    ASSERT_NE(buffer, nullptr);
    // 0.25 (11, 0, 0) + 0.75 (1, 10, 0); then 0.25 (1, 10, 0) + 0.75 (11, 0, 0).
    const f32 expected[3][2] = {{3.5f, 7.5f}, {8.5f, 2.5f}, {1.f, 0.f}};
    // Vertex 2 names bone 9, outside the two bones, and is left unblended at (1, 0).
    for (u32 v = 0; v < 3; ++v)
    {
        EXPECT_FLOAT_EQ(F32At(*buffer, 24 * v), expected[v][0]) << v;
        EXPECT_FLOAT_EQ(F32At(*buffer, 24 * v + 4), expected[v][1]) << v;
    }
    EXPECT_EQ(Locks(buffer).size(), 1u);
    // Clearing the prepared visual forces a second prepare in the same frame, which must not blend
    // or lock again.
    V().m_PreparedVisual = nullptr;
    ASSERT_TRUE(Draw(record));
    EXPECT_EQ(Locks(buffer).size(), 1u);
    // A new frame blends again, which makes a second lock.
    NextFrame();
    ASSERT_TRUE(Draw(record));
    EXPECT_EQ(Locks(buffer).size(), 2u);
}

TEST_F(VisionVisualStream, SkinRecordsAreSteppedByTheirOwnSize)
{
    // One-byte records put the whole weight on their bone; three bones blend
    // with the last weight 1 minus the others.
    V().m_IsSkinningDoneByKernova = 1;
    // Bone i moves by 10(i + 1) along x and both vertices start at x = 0, so x reads the blend
    // directly.
    V().m_SkeletonBones.assign(3, GmIso4Identity);
    for (u32 i = 0; i < 3; ++i)
        V().m_SkeletonBones[i].SetTranslation(f32(10 * (i + 1)), 0.f, 0.f);
    struct SCase
    {
        u32 m_Skin;
        std::vector<u8> m_Records; // two vertices
        f32 m_X[2];
    };
    // A three-bone record is three index bytes padded to 4, then two weights, 12 bytes.
    auto three = [](u8 i0, u8 i1, u8 i2, f32 w0, f32 w1)
    {
        std::vector<u8> r = {i0, i1, i2, 0};
        u8 b[8];
        std::memcpy(b, &w0, 4);
        std::memcpy(b + 4, &w1, 4);
        r.insert(r.end(), b, b + 8);
        return r;
    };
    // Vertex 0 blends bones 0, 1 and 2 at 0.5, 0.25 and 1 - 0.75 = 0.25, giving 5 + 5 + 7.5 =
    // 17.5; vertex 1 uses bone 2 alone, giving 30.
    std::vector<u8> threeBones = three(0, 1, 2, 0.5f, 0.25f);
    const std::vector<u8> second = three(2, 2, 2, 0.5f, 0.25f);
    threeBones.insert(threeBones.end(), second.begin(), second.end());
    // Under code 1, vertex 0 names bone 1 (x = 20) and vertex 1 names bone 2 (x = 30). Vertex 1,
    // at byte 24, comes out right only when records are stepped by 1 byte for code 1 and by 12
    // bytes for code 3.
    const SCase cases[] = {
        {1, {1, 2}, {20.f, 30.f}},
        {3, threeBones, {0.5f * 10 + 0.25f * 20 + 0.25f * 30, 30.f}},
    };
    for (const SCase& c : cases)
    {
        auto* visual = WithVertices(new CPlugVisualTriangles, 2);
        // WithVertices put vertex 1 at x = 1, so it is moved to the origin like vertex 0.
        visual->GetVertices()[1].m_Position = {0.f, 0.f, 0.f};
        visual->SetSkinCode(c.m_Skin);
        visual->GetSkinBindLocations().SetCount(3);
        for (u32 i = 0; i < 3; ++i)
            visual->GetSkinBindLocations()[i] = GmIso4Identity;
        std::memcpy(visual->GetSkinData(), c.m_Records.data(), c.m_Records.size());
        Dx8VisualRecord* record = Add(visual);
        NextFrame();
        // Prepare alone writes and binds the skinned vertices; no draw is needed to read them.
        V().PrepareVisual(record, nullptr, 0, nullptr, 0);
        const CRenderVertexBuffer* buffer = Dx8StateCache::GetStreamSource(0).m_Buffer;
        ASSERT_NE(buffer, nullptr);
        EXPECT_FLOAT_EQ(F32At(*buffer, 0), c.m_X[0]) << c.m_Skin;
        EXPECT_FLOAT_EQ(F32At(*buffer, 24), c.m_X[1]) << c.m_Skin;
    }
}

TEST_F(VisionVisualStream, GridIsOneJoinedStrip)
{
    auto* grid = new CPlugVisualGrid;
    grid->SetIsIndexationStatic(false);
    grid->SetVertexCount(12);
    for (u32 i = 0; i < 12; ++i)
        grid->GetVertices()[i] = {{f32(i % 4), 0.f, f32(i / 4)}, {0.f, 1.f, 0.f}, {1.f, 1.f, 1.f, 1.f}};
    // The grid is 4 columns by 3 rows; vertex i sits at column i % 4, row i / 4.
    grid->SetGridVertices(4, 3, grid->GetVertices());
    Dx8VisualRecord* record = Add(grid);
    NextFrame();
    ASSERT_TRUE(Draw(record));
    EXPECT_EQ(LastArgs("DrawIndexedPrimitive"),
              (std::vector<uint64_t>{RenderPrim_TriangleStrip, 0, 12, 0, 16}));
    // Each band goes column by column with the lower row's vertex first. Repeating 3 and 8 joins
    // the two bands through degenerate triangles, so 18 indices give 16 triangles.
    const u16 expected[18] = {4, 0, 5, 1, 6, 2, 7, 3, 3, 8, 8, 4, 9, 5, 10, 6, 11, 7};
    const CRenderIndexBuffer& indices = *V().GetDynamicIndexBuffer(0)->m_Indices.Get();
    for (u32 k = 0; k < 18; ++k)
        EXPECT_EQ(U16At(indices, k), expected[k]) << k;
}

TEST_F(VisionVisualStream, QuadsDrawFromTheSharedPatternInChunksOf16384)
{
    // 400 vertices are 100 quads, drawn as 200 triangles from the shared quad index pattern.
    Dx8VisualRecord* record = Add(WithVertices(new CPlugVisualQuads, 400));
    NextFrame();
    ASSERT_TRUE(Draw(record));
    EXPECT_EQ(LastArgs("DrawIndexedPrimitive"),
              (std::vector<uint64_t>{RenderPrim_TriangleList, 0, 400, 0, 200}));
    const CRenderIndexBuffer& quads = *V().m_SharedQuadIndices[0]->m_Buffer.Get();
    // The shared pattern holds 16384 quads of 6 indices each, 98304 u16 values.
    EXPECT_EQ(quads.GetBytes().size(), 2u * 98304);
    // Quad 1 uses vertices 4 to 7 as two triangles: 4, 5, 6 and 5, 7, 6.
    for (u32 k = 0; k < 6; ++k)
        EXPECT_EQ(U16At(quads, 6 + k), (std::vector<u16>{4, 5, 6, 5, 7, 6})[k]);

    // 16385 quads are one more than the pattern holds, so the draw splits into 16384 quads (65536
    // vertices, 32768 triangles) and then 1 quad.
    Dx8VisualRecord* large = Add(WithVertices(new CPlugVisualQuads, 4 * 16385));
    Device().ClearRecords();
    ASSERT_TRUE(Draw(large));
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].second, (std::vector<uint64_t>{RenderPrim_TriangleList, 0, 65536, 0, 32768}));
    EXPECT_EQ(draws[1].second, (std::vector<uint64_t>{RenderPrim_TriangleList, 0, 4, 0, 2}));
    // The second chunk binds the indices again with the base vertex moved on by the first chunk's
    // 65536 vertices.
    const u32 base = V().m_DrawState.m_BaseVertex;
    EXPECT_EQ(LastArgs("SetIndices")[1], base + 65536u);
}

TEST_F(VisionVisualStream, PointSpritesAndThickLinesBeyondOneBufferAreDrawnInParts)
{
    auto* sprites = new CPlugVisualSprite;
    // 16385 sprites are drawn as 16384 points and then 1.
    for (u32 i = 0; i < 16385; ++i)
        sprites->AddSprite({f32(i), 0.f, 1.f}, 1.f, White, 0.f, 1.f);
    Dx8VisualRecord* spriteRecord = Add(sprites);
    auto* lines = new CPlugVisualIndexedLines;
    lines->AddLine({0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, White, White, 1.f, 1.f, 0.f, 0.f);
    // AddLine makes the first segment and each ContinueLine adds one more: 10923 segments over
    // 10924 points.
    for (u32 i = 1; i < 10923; ++i)
        lines->ContinueLine({f32(i + 1), 0.f, 0.f}, White, 1.f, 0.f);
    lines->SetMode(1);
    Dx8VisualRecord* lineRecord = Add(lines);
    NextFrame();
    ASSERT_TRUE(Draw(spriteRecord));
    ASSERT_TRUE(Draw(lineRecord));
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(draws[0].second, (std::vector<uint64_t>{RenderPrim_PointList, 0, 16384}));
    EXPECT_EQ(draws[1].second, (std::vector<uint64_t>{RenderPrim_PointList, 0, 1}));
    // 10,922 joined segments, then the last one alone.
    EXPECT_EQ(draws[2].second,
              (std::vector<uint64_t>{RenderPrim_TriangleStrip, 0, 10923 * 2, 0, 10923 * 2 - 2}));
    // The last segment is drawn alone as 4 vertices and 2 triangles. The grown slot buffer holds 4
    // x 10922 = 43688 vertices of 24 bytes, 1048512 bytes.
    EXPECT_EQ(draws[3].second, (std::vector<uint64_t>{RenderPrim_TriangleStrip, 0, 4, 0, 2}));
    // Room for 10,922 disjoint segments: the slot buffer grows, the point buffer never does.
    EXPECT_EQ(::LogText(), "Dx8DynamicVB Warning : reallocating vertex buffer up to 43688 vertices (24 byte "
                           "size, 1048512 total)\r\n");
}

TEST_F(VisionVisualStream, IndexListLongerThanTheDynamicIndexBufferGrowsIt)
{
    auto* visual = WithVertices(new CPlugVisualIndexedTriangles, 3);
    // 65538 indices cycle through 0, 1, 2 over the three vertices, giving 21846 triangles.
    for (u32 i = 0; i < 65538; ++i)
        visual->GetIndices().Add(static_cast<u16>(i % 3));
    Dx8VisualRecord* record = Add(visual);
    NextFrame();
    ASSERT_TRUE(Draw(record));
    EXPECT_EQ(LastArgs("DrawIndexedPrimitive"),
              (std::vector<uint64_t>{RenderPrim_TriangleList, 0, 3, 0, 21846}));
    EXPECT_EQ(::LogText(), "Dx8DynamicIB Warning : reallocating index buffer up to 65538 indices\r\n");
    // The dynamic index buffer grows to exactly 65538 u16 values, 131076 bytes.
    EXPECT_EQ(V().GetDynamicIndexBuffer(0)->m_Size, 2u * 65538);
}

TEST_F(VisionVisualStream, ClipPlanesBeyondTheDeviceGoThroughAnAlphaTestedStage)
{
    Dx8VisualRecord* record = Add(WithVertices(new CPlugVisualTriangles, 3));
    // Plane 6, the seventh, gets a z coefficient of 1 and a constant of -2.
    V().m_ClipPlanes[6][2] = 1.f;
    V().m_ClipPlanes[6][3] = -2.f;
    NextFrame();
    // Mask 0x3F asks only for planes 0 to 5, which all go to the device; stage 1 stays off and so
    // does the alpha test.
    ASSERT_TRUE(Draw(record, 0, 0, 0x3F));
    EXPECT_EQ(Dx8StateCache::GetRenderState(RenderState_ClipPlaneEnable), 0x3Fu);
    EXPECT_EQ(Dx8StateCache::GetStageState(1, RenderStage_ColorOp), u32(RenderTop_Disable));
    EXPECT_EQ(Dx8StateCache::GetRenderState(RenderState_AlphaTestEnable), 0u);

    V().m_PreparedVisual = nullptr;
    // 0x7F adds plane 6; the device still gets six planes, and plane 6 goes through stage 1.
    ASSERT_TRUE(Draw(record, 0, 0, 0x7F));
    EXPECT_EQ(Dx8StateCache::GetRenderState(RenderState_ClipPlaneEnable), 0x3Fu);
    // Stage 1 passes colour through and takes alpha from its texture, which is clamped,
    // point-filtered and addressed by the camera-space position through the texture transform.
    const std::pair<u32, u32> stage1[] = {
        {RenderStage_ColorOp, RenderTop_SelectArg2},
        {RenderStage_ColorArg2, RenderTa_Current},
        {RenderStage_AlphaOp, RenderTop_SelectArg1},
        {RenderStage_AlphaArg1, RenderTa_Texture},
        {RenderStage_AlphaArg2, RenderTa_Current},
        {RenderStage_MagFilter, RenderFilter_Point},
        {RenderStage_MinFilter, RenderFilter_Point},
        {RenderStage_MipFilter, RenderFilter_None},
        {RenderStage_AddressU, RenderAddress_Clamp},
        {RenderStage_AddressV, RenderAddress_Clamp},
        {RenderStage_TexCoordIndex, RenderTci_CameraSpacePosition | 1},
        {RenderStage_TextureTransformFlags, RenderTtff_Count2},
    };
    for (const auto& [state, value] : stage1)
        EXPECT_EQ(Dx8StateCache::GetStageState(1, state), value) << state;
    // With reference 0 and not-equal, the alpha test drops the pixels whose stage alpha is 0.
    EXPECT_EQ(Dx8StateCache::GetRenderState(RenderState_AlphaTestEnable), 1u);
    EXPECT_EQ(Dx8StateCache::GetRenderState(RenderState_AlphaRef), 0u);
    EXPECT_EQ(Dx8StateCache::GetRenderState(RenderState_AlphaFunc), u32(RenderCmp_NotEqual));
    // u = z - 2 + 0.5 of the camera-space position, v = 1.
    const SRenderMatrix& m = Device().GetState().m_Transforms.at(RenderTransform_Texture0 + 1);
    const f32 expected[16] = {0.f, 0.f, 0.f, 0.f, 0.f,   0.f, 0.f, 0.f,
                              1.f, 0.f, 0.f, 0.f, -1.5f, 1.f, 0.f, 0.f};
    for (u32 k = 0; k < 16; ++k)
        EXPECT_EQ(m.m[k], expected[k]) << k;
}

TEST_F(VisionVisualStream, DrawCallOfEachKind)
{
    using TMake = std::function<CPlugVisual*()>;
    // An indexed visual of 4 vertices with the given index list.
    auto indexed = [](CPlugVisualIndexed* visual, std::initializer_list<u16> indices)
    {
        WithVertices(visual, 4);
        for (u16 i : indices)
            visual->GetIndices().Add(i);
        return visual;
    };
    struct SCase
    {
        const char* m_Name;
        TMake m_Make;
        u32 m_FillMode;
        const char* m_Call;
        std::vector<uint64_t> m_Args;
    };
    // Each case makes a fresh visual, draws it in a new frame and expects exactly one draw call.
    // Counts are primitives: 6 vertices give 2 triangles or 3 lines, and the strip's 6 vertices
    // give 4 triangles.
    const SCase cases[] = {
        {"triangles",
         [] { return WithVertices(new CPlugVisualTriangles, 6); },
         0,
         "DrawPrimitive",
         {RenderPrim_TriangleList, 0, 2}},
        {"lines",
         [] { return WithVertices(new CPlugVisualLines, 6); },
         0,
         "DrawPrimitive",
         {RenderPrim_LineList, 0, 3}},
        {"vertexs",
         [] { return WithVertices(new CPlugVisualVertexs, 5); },
         0,
         "DrawPrimitive",
         {RenderPrim_PointList, 0, 5}},
        {"strip",
         []
         {
             auto* strip = WithVertices(new CPlugVisualStrip, 6);
             strip->SetRows(3, 0, 3);
             return strip;
         },
         0,
         "DrawPrimitive",
         {RenderPrim_TriangleStrip, 0, 4}},
        {"indexed triangles",
         [&] {
             return indexed(new CPlugVisualIndexedTriangles, {0, 1, 2, 2, 1, 3});
         },
         0,
         "DrawIndexedPrimitive",
         {RenderPrim_TriangleList, 0, 4, 0, 2}},
        {"indexed strip",
         [&] {
             return indexed(new CPlugVisualIndexedStrip, {0, 1, 2, 3});
         },
         0,
         "DrawIndexedPrimitive",
         {RenderPrim_TriangleStrip, 0, 4, 0, 2}},
        {"indexed lines",
         [&] {
             return indexed(new CPlugVisualIndexedLines, {0, 1, 2, 3});
         },
         0,
         "DrawIndexedPrimitive",
         {RenderPrim_LineList, 0, 4, 0, 2}},
        {"edges",
         [&] {
             // With fill mode 2, the 3 indices of one triangle are drawn as a line list of 3
             // lines.
             return indexed(new CPlugVisualIndexedTriangles, {0, 1, 2});
         },
         2,
         "DrawIndexedPrimitive",
         {RenderPrim_LineList, 0, 4, 0, 3}},
        {"quads 2D",
         []
         {
             // Two quads of 4 vertices each, the second starting at vertex 4: 8 vertices and 4
             // triangles.
             auto* quads = new CPlugVisualQuads2D;
             quads->SetQuadCount(2);
             const CPlugVisualQuads2D::Color white = {1.f, 1.f, 1.f, 1.f};
             quads->SetQuadCentered(0.f, 0.f, 1.f, 1.f, white, 0);
             quads->SetQuadCentered(1.f, 0.f, 1.f, 1.f, white, 4);
             return quads;
         },
         0,
         "DrawIndexedPrimitive",
         {RenderPrim_TriangleList, 0, 8, 0, 4}},
    };
    for (const SCase& c : cases)
    {
        Dx8VisualRecord* record = Add(c.m_Make());
        NextFrame();
        Device().ClearRecords();
        EXPECT_TRUE(Draw(record, c.m_FillMode)) << c.m_Name;
        const auto draws = Draws();
        ASSERT_EQ(draws.size(), 1u) << c.m_Name;
        EXPECT_EQ(draws[0].first, c.m_Call) << c.m_Name;
        EXPECT_EQ(draws[0].second, c.m_Args) << c.m_Name;
    }

    // Flat indexed triangles have no draw.
    auto* flat = new CPlugVisualIndexedTriangles2D;
    flat->SetVertexCount(3);
    flat->SetVertexArray(3, new CPlugVertex2D[3]{{{0.f, 0.f}, {1.f, 1.f}, {1.f, 1.f, 1.f, 1.f}},
                                                 {{1.f, 0.f}, {1.f, 1.f}, {1.f, 1.f, 1.f, 1.f}},
                                                 {{0.f, 1.f}, {1.f, 1.f}, {1.f, 1.f, 1.f, 1.f}}});
    Dx8VisualRecord* record = Add(flat);
    Device().ClearRecords();
    // The result of Draw is not checked here; only the absence of any draw call is.
    Draw(record);
    EXPECT_TRUE(Draws().empty());
}

TEST_F(VisionVisualStream, SubVisualsSelectTheirRangeAndAnIndexOutsideTheTableDrawsNothing)
{
    auto* visual = WithVertices(new CPlugVisualIndexedTriangles, 6);
    for (u16 i : {0, 1, 2, 3, 4, 5})
        visual->GetIndices().Add(i);
    // With entry {3, 3, 3}, sub-visual 1 draws 3 vertices from index 3 as one triangle, with the
    // indices bound at base vertex 3.
    visual->GetSubVisuals().SetCount(2);
    visual->GetSubVisuals()[0] = {0, 0, 3};
    visual->GetSubVisuals()[1] = {3, 3, 3};
    Dx8VisualRecord* record = Add(visual);
    NextFrame();
    ASSERT_TRUE(Draw(record, 0, 1));
    EXPECT_EQ(LastArgs("DrawIndexedPrimitive"), (std::vector<uint64_t>{RenderPrim_TriangleList, 0, 3, 3, 1}));
    EXPECT_EQ(LastArgs("SetIndices")[1], 3u);

    Device().ClearRecords();
    // Sub-visual 2 is past the two entries, so PrepareVisual reports false and nothing is drawn.
    EXPECT_FALSE(Draw(record, 0, 2));
    EXPECT_TRUE(Draws().empty());
}

TEST_F(VisionVisualStream, TooFewRowsOrIndicesDrawNothing)
{
    auto* grid = new CPlugVisualGrid;
    grid->SetVertexCount(4);
    for (u32 i = 0; i < 4; ++i)
        grid->GetVertices()[i] = {{f32(i), 0.f, 0.f}, {0.f, 1.f, 0.f}, {1.f, 1.f, 1.f, 1.f}};
    // 4 columns by 1 row leave no band of two rows to draw.
    grid->SetGridVertices(4, 1, grid->GetVertices());
    auto* strip = WithVertices(new CPlugVisualIndexedStrip, 4);
    // A strip with a single index makes no triangle.
    strip->GetIndices().Add(0);
    auto* lines = WithVertices(new CPlugVisualIndexedLines, 4);
    lines->GetIndices().Add(0);
    lines->GetIndices().Add(9); // beyond the vertices
    lines->SetMode(1);
    // Each visual is added and drawn in its own frame; the result of Draw is ignored and only the
    // log is checked.
    for (CPlugVisual* visual : std::initializer_list<CPlugVisual*>{grid, strip, lines})
    {
        Dx8VisualRecord* record = Add(visual);
        NextFrame();
        Draw(record);
    }
    EXPECT_TRUE(Draws().empty());
}
} // namespace
