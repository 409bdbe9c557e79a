// Visual device records: layouts and strides, the slot choice, the vertex
// bytes of static buffers (skin packing, colours, strips, 2D visuals), the
// merge of small static buffers and the geometry counters.
#include "VisionVisualFixture.h"

#include "plug/visual/PlugVisual2D.h"
#include "plug/visual/PlugVisualIndexedLines.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"
#include "plug/visual/PlugVisualLines2D.h"
#include "plug/visual/PlugVisualSprite.h"
#include "plug/visual/PlugVisualStrip.h"
#include "plug/visual/PlugVisualTriangles.h"
#include "vision/Dx8StaticVB.h"

namespace
{
// The first three are flags of the visual; Triangles adds them to it unchanged.
constexpr u32 Static = CPlugVisual::Flag_IsGeometryStatic;
constexpr u32 Normal = CPlugVisual::Flag_UseNormal;
constexpr u32 Color = CPlugVisual::Flag_UseColorVertex;
// Each of these is one bit of Dx8VisualRecord::m_ElementMask, one bit per vertex element; Tex1 is
// the element after Tex0.
constexpr u32 Position = 1u << Dx8VisualRecord::Element_Position;
constexpr u32 Weight = 1u << Dx8VisualRecord::Element_BlendWeight;
constexpr u32 Indices = 1u << Dx8VisualRecord::Element_BlendIndices;
constexpr u32 NormalBit = 1u << Dx8VisualRecord::Element_Normal;
constexpr u32 Diffuse = 1u << Dx8VisualRecord::Element_Diffuse;
constexpr u32 Tex0 = 1u << Dx8VisualRecord::Element_TexCoord0;
constexpr u32 Tex1 = 1u << (Dx8VisualRecord::Element_TexCoord0 + 1);
constexpr u32 Tangent = 1u << Dx8VisualRecord::Element_Tangent;

// Fixture that builds triangle visuals with a chosen layout and reads back the static vertex bytes
// each record was given.
class VisionVisualRecord : public VisionVisualFixture
{
protected:
    // A static triangle visual of count vertices with the given flags,
    // texture sets and skin code.
    CPlugVisualTriangles* Triangles(u32 count, u32 flags, u32 sets = 0, u32 skin = 0, bool tangents = false)
    {
        // WithVertices turns normals off and makes indexation dynamic, so the flags below alone
        // decide the layout; the tangent subclass lets the helper fill m_Tangents.
        auto* visual = WithVertices(new CTangentTriangles, count);
        visual->SetUseNormal((flags & Normal) != 0);
        visual->SetUseColorVertex((flags & Color) != 0);
        // When flags includes Static, it is added here, and the record then gets a static buffer
        // instead of the dynamic stream.
        visual->AddFlags(flags);
        for (u32 s = 0; s < sets; ++s)
        {
            // Set s holds u = 10s + i and v = -i, so vertex 1 of set 0 reads (1, -1) in the
            // written bytes.
            visual->AddTexCoords(1.f, 1.f, 0.f, 0.f);
            for (u32 i = 0; i < count; ++i)
                visual->GetTexCoordSet(s)[i] = {f32(10 * s + i), -f32(i)};
        }
        // A nonzero skin code gives every vertex a skin record; four bind locations are set
        // whatever the code is.
        if (skin != 0)
        {
            visual->SetSkinCode(skin);
            visual->GetSkinBindLocations().SetCount(4);
        }
        if (tangents)
        {
            // Tangent i is (1, 0, i), so the tangent of vertex 1 has z = 1.
            visual->m_Tangents.SetCount(count);
            for (u32 i = 0; i < count; ++i)
                visual->m_Tangents[i] = {1.f, 0.f, f32(i)};
        }
        return visual;
    }
    const CRenderVertexBuffer& StaticBuffer(const Dx8VisualRecord* record)
    {
        // Reads the buffer in the slot the record chose. The record must already have a created
        // static buffer there, and a deferred record has none until its first draw or
        // OptimizeStaticGeometry.
        return *record->m_StaticSlots[record->m_Slot].m_Buffer->m_Buffer.Get();
    }
};

// Strides add up as 12 for position and 12 for a normal, 4 for packed colour, 8 per texture set,
// 12 for a tangent, one 4-byte weight per bone but one, and 4 for the bone index bytes.
TEST_F(VisionVisualRecord, LayoutsStridesFormatsAndMasks)
{
    struct SCase
    {
        const char* m_Name;
        u32 m_Flags, m_Sets, m_Skin;
        bool m_Tangents, m_SoftSkinning;
        u32 m_Stride, m_Fvf, m_Mask;
    };
    // Examples: "normal colour two sets" is 12 + 12 + 4 + 8 + 8 = 44; "two bones" is 12 + 4
    // (weight) + 4 (indices) + 12 (normal) = 32; "one bone" has index bytes but no weight, 16.
    const SCase cases[] = {
        {"position", 0, 0, 0, false, false, 12, 0x2, Position},
        {"normal colour two sets", Normal | Color, 2, 0, false, false, 44, 0x2 | 0x10 | 0x40 | 0x200,
         Position | NormalBit | Diffuse | Tex0 | Tex1},
        {"one bone", 0, 0, 1, false, false, 16, 0x6 | 0x1000, Position | Indices},
        {"two bones", Normal, 0, 2, false, false, 32, 0x8 | 0x1000 | 0x10,
         Position | Indices | Weight | NormalBit},
        {"three bones", 0, 1, 3, false, false, 32, 0xA | 0x1000 | 0x100,
         Position | Indices | Weight | 1u << 18 | Tex0},
        {"four bones", 0, 0, 4, false, false, 28, 0xC | 0x1000, Position | Indices | Weight | 2u << 18},
        // Skinned on the CPU: no skin in the vertices, always a normal.
        {"soft skinning", Color, 1, 2, false, true, 36, 0x2 | 0x10 | 0x40 | 0x100,
         Position | NormalBit | Diffuse | Tex0},
        {"tangent", Normal, 1, 0, true, false, 44, 0, Position | NormalBit | Tex0 | Tangent},
    };
    // Every case runs on the same fixture viewport, so the soft-skinning switch is set again for
    // each one.
    for (const SCase& c : cases)
    {
        V().m_IsSkinningDoneByKernova = c.m_SoftSkinning;
        const Dx8VisualRecord* record = Add(Triangles(3, c.m_Flags, c.m_Sets, c.m_Skin, c.m_Tangents));
        EXPECT_EQ(record->m_Stride, c.m_Stride) << c.m_Name;
        EXPECT_EQ(record->m_Fvf, c.m_Fvf) << c.m_Name;
        EXPECT_EQ(record->m_ElementMask, c.m_Mask) << c.m_Name;
    }

    // A sprite vertex is 20 bytes: position, a size float at 12 and colour at 16, as the sorted
    // sprite bytes show.
    auto* sprite = WithVertices(new CPlugVisualSprite, 2);
    EXPECT_EQ(Add(sprite)->m_Stride, 20u);
    EXPECT_EQ(V().FindVisualRecord(sprite)->m_Fvf, 0x2u | 0x20 | 0x40);
    // In rotated quad mode a vertex holds position, colour and one uv pair, 24 bytes.
    auto* rotated = WithVertices(new CPlugVisualSprite, 2);
    rotated->SetRenderMode(CPlugVisualSprite::ERenderMode_RotatedQuad);
    EXPECT_EQ(Add(rotated)->m_Stride, 24u);
    // Mode 1 makes thick lines with 24-byte vertices, and the record is not flagged indexed even
    // though the visual is an indexed-lines visual.
    auto* thick = WithVertices(new CPlugVisualIndexedLines, 2);
    thick->SetMode(1);
    const Dx8VisualRecord* lines = Add(thick);
    EXPECT_EQ(lines->m_Stride, 24u);
    EXPECT_EQ(lines->m_Fvf, 0x2u | 0x40 | 0x100);
    EXPECT_FALSE(lines->HasKindFlag(Dx8VisualRecord::KindFlag_Indexed));
}

// Writes one vertex with every element kind, checks vertex 1 byte by byte, then checks the
// counters and the buffer creation arguments.
TEST_F(VisionVisualRecord, StaticVerticesAreWrittenInLayoutOrderWithTruncatedColours)
{
    auto* visual = Triangles(3, Static | Normal | Color, 1, 0, true);
    visual->GetVertices()[1].m_Color[0] = 1.5f; // 382: low byte 0x7E
    const Dx8VisualRecord* record = Add(visual);
    ASSERT_NE(record->m_StaticSlots[0].m_Buffer, nullptr);
    const CRenderVertexBuffer& buffer = StaticBuffer(record);
    const u32 stride = record->m_Stride; // 12 + 12 + 4 + 8 + 12
    ASSERT_EQ(stride, 48u);
    const size_t v1 = stride;
    EXPECT_EQ(F32At(buffer, v1 + 0), 1.f);
    EXPECT_EQ(F32At(buffer, v1 + 8), 3.f);
    EXPECT_EQ(F32At(buffer, v1 + 16), 1.f); // normal y
    // Colour packs a, r, g, b from the high byte down, each component times 255 and truncated: a 1
    // gives FF, r 382 gives 7E, g 127.5 gives 7F, b 63.75 gives 3F.
    EXPECT_EQ(U32At(buffer, v1 + 24), 0xFF7E7F3Fu);
    // Vertex 0 keeps r = 1, so its red byte is FF.
    EXPECT_EQ(U32At(buffer, 24), 0xFFFF7F3Fu);
    EXPECT_EQ(F32At(buffer, v1 + 28), 1.f); // u of set 0
    EXPECT_EQ(F32At(buffer, v1 + 32), -1.f);
    EXPECT_EQ(F32At(buffer, v1 + 44), 1.f); // tangent z
    // Writing the static buffer clears the visual's geometry-changed flag.
    EXPECT_FALSE(visual->HasFlag(CPlugVisual::Flag_GeometryChanged));
    EXPECT_EQ(V().m_UsedVBCount, 1u);
    // One buffer of 3 vertices at 48 bytes each is 144 bytes.
    EXPECT_EQ(V().m_BytesUsedByGeometry, 3 * 48u);
    // In the CreateVertexBuffer arguments, index 1 is the usage and index 3 the pool.
    const std::vector<uint64_t> create = LastArgs("CreateVertexBuffer");
    ASSERT_EQ(create.size(), 5u);
    EXPECT_EQ(create[1], u64(RenderUsage_WriteOnly));
    EXPECT_EQ(create[3], u64(RenderPool_Managed));

    // Removing the visual takes both its buffer and its bytes out of the counters.
    V().VisualRemove(visual, 0, 0);
    EXPECT_EQ(V().m_UsedVBCount, 0u);
    EXPECT_EQ(V().m_BytesUsedByGeometry, 0u);
}

// A skin record is read as index bytes followed by weights, and written into the vertex as the
// weights followed by one word of index bytes.
TEST_F(VisionVisualRecord, SkinRecordsArePackedWeightsThenIndexBytes)
{
    struct SCase
    {
        u32 m_Skin;
        std::vector<u8> m_Record; // of vertex 0
        std::vector<u32> m_Words; // after the position
    };
    auto f = [](f32 x)
    {
        u32 w;
        std::memcpy(&w, &x, 4);
        return w;
    };
    auto bytes = [](std::initializer_list<u8> head, std::initializer_list<f32> weights)
    {
        std::vector<u8> r(head);
        for (f32 w : weights)
        {
            u8 b[4];
            std::memcpy(b, &w, 4);
            r.insert(r.end(), b, b + 4);
        }
        return r;
    };
    // Code 1 is a single index byte, so its word is 7. Codes 2 to 4 are four index bytes followed
    // by n - 1 weights; for code 2, bytes 3 and 5 become the word 0x0503 after the weight 0.25.
    const SCase cases[] = {
        {1, {7}, {7}},
        {2, bytes({3, 5, 0, 0}, {0.25f}), {f(0.25f), 0x0503}},
        {3, bytes({1, 2, 3, 0}, {0.5f, 0.25f}), {f(0.5f), f(0.25f), 0x030201}},
        {4, bytes({1, 2, 3, 4}, {0.5f, 0.25f, 0.125f}), {f(0.5f), f(0.25f), f(0.125f), 0x04030201}},
    };
    for (const SCase& c : cases)
    {
        auto* visual = Triangles(3, Static, 0, c.m_Skin);
        // Only the record of vertex 0 is written; the rest of the skin data stays as the visual
        // made it.
        std::memcpy(visual->GetSkinData(), c.m_Record.data(), c.m_Record.size());
        const Dx8VisualRecord* record = Add(visual);
        // The stride is position plus one word per expected word: 16, 20, 24 and 28 for codes 1 to
        // 4.
        ASSERT_EQ(record->m_Stride, 12 + 4 * c.m_Words.size()) << c.m_Skin;
        for (size_t k = 0; k < c.m_Words.size(); ++k)
            EXPECT_EQ(U32At(StaticBuffer(record), 12 + 4 * k), c.m_Words[k]) << c.m_Skin << " word " << k;
    }
}

TEST_F(VisionVisualRecord, StripsGoColumnByColumnAnd2DVisualsFlat)
{
    auto* strip = WithVertices(new CPlugVisualStrip, 6);
    strip->SetRows(2, 4, 0); // first row 4, 5; second row 0, 1
    strip->AddFlags(Static);
    const Dx8VisualRecord* record = Add(strip);
    // The strip is written column by column, first-row vertex before second-row vertex; since x
    // equals the vertex index, x shows which vertex landed where.
    const u32 order[4] = {4, 0, 5, 1};
    for (u32 k = 0; k < 4; ++k)
        EXPECT_EQ(F32At(StaticBuffer(record), k * 12), f32(order[k])) << k;

    // Lines2D vertices are written flat: x, y, then z = 0, then the second pair with a zero third
    // float, then colour, 28 bytes in all.
    auto* flat = new CPlugVisualLines2D;
    flat->SetVertexCount(2);
    flat->AddFlags(Static | Normal | Color);
    // GetVertex2D returns const references, so the test writes through a const_cast.
    const_cast<CPlugVertex2D&>(flat->GetVertex2D(0)) = {{1.f, 2.f}, {1.f, 1.f}, {1.f, 1.f, 1.f, 1.f}};
    CPlugVertex2D& v = const_cast<CPlugVertex2D&>(flat->GetVertex2D(1));
    v = {{5.f, 6.f}, {0.5f, -0.5f}, {0.f, 0.f, 1.f, 0.f}};
    const Dx8VisualRecord* flatRecord = Add(flat);
    ASSERT_EQ(flatRecord->m_Stride, 28u);
    const CRenderVertexBuffer& bytes = StaticBuffer(flatRecord);
    const f32 expected[6] = {5.f, 6.f, 0.f, 0.5f, -0.5f, 0.f};
    for (u32 k = 0; k < 6; ++k)
        EXPECT_EQ(F32At(bytes, 28 + 4 * k), expected[k]) << k;
    // Colour (0, 0, 1, 0) packs to blue in the low byte and alpha 0 in the high byte.
    EXPECT_EQ(U32At(bytes, 28 + 24), 0x000000FFu);
}

TEST_F(VisionVisualRecord, SlotFollowsTheProcessingModeAndMixedNeeds)
{
    // Under software processing a record gets slot 1, and under hardware slot 0, whatever
    // wantSoftware asks; under mixed processing wantSoftware decides.
    V().m_VertexProcessing = CVisionViewportDx8::Processing_Software;
    EXPECT_EQ(Add(Triangles(3, 0))->m_Slot, 1u);
    V().m_VertexProcessing = CVisionViewportDx8::Processing_Hardware;
    EXPECT_EQ(Add(Triangles(3, 0), true)->m_Slot, 0u);
    V().m_VertexProcessing = CVisionViewportDx8::Processing_Mixed;
    EXPECT_EQ(Add(Triangles(3, 0), true)->m_Slot, 1u);
    EXPECT_EQ(Add(Triangles(3, 0), false)->m_Slot, 0u);
    // Four bones named, a device blending with index 0 at most: software.
    EXPECT_EQ(Add(Triangles(3, 0, 0, 2), false)->m_Slot, 1u);
    // Without vertex shader support a sprite goes to slot 1, even under mixed processing with
    // wantSoftware false.
    V().m_AreVertexShadersSupported = false;
    EXPECT_EQ(Add(WithVertices(new CPlugVisualSprite, 2), false)->m_Slot, 1u);
}

TEST_F(VisionVisualRecord, SmallStaticBuffersOfOneLayoutAreMergedBelow64KiB)
{
    // Stride 12: 40,000 bytes and 30,000 bytes do not fit together.
    auto make = [&](u32 bytes) { return Add(Triangles(bytes / 12, Static), false, true); };
    // 39996 / 12 = 3333 vertices for a; b and c have 2500 vertices each.
    Dx8VisualRecord* a = make(39996);
    Dx8VisualRecord* b = make(30000);
    Dx8VisualRecord* c = make(30000);
    // With deferStatic no buffer is created yet, but the bytes are already counted: 39996 + 2 x
    // 30000.
    EXPECT_EQ(V().m_UsedVBCount, 0u); // deferred: sizes only
    EXPECT_EQ(V().m_BytesUsedByGeometry, 39996u + 60000);

    // a with b would be 69996 bytes, more than 65536, so a stays alone. b and c, 60000 bytes
    // together, share one buffer, with c starting after b's 2500 vertices.
    V().OptimizeStaticGeometry();
    EXPECT_NE(a->m_StaticSlots[0].m_Buffer, b->m_StaticSlots[0].m_Buffer);
    EXPECT_EQ(b->m_StaticSlots[0].m_Buffer, c->m_StaticSlots[0].m_Buffer);
    EXPECT_EQ(b->m_StaticSlots[0].m_StartVertex, 0u);
    EXPECT_EQ(c->m_StaticSlots[0].m_StartVertex, 2500u);
    // The shared buffer holds one reference for each record that uses it.
    EXPECT_EQ(c->m_StaticSlots[0].m_Buffer->m_RefCount, 2u);
    EXPECT_EQ(V().m_UsedVBCount, 2u);
    // c's vertex 1 after b's 2500.
    EXPECT_EQ(F32At(*c->m_StaticSlots[0].m_Buffer->m_Buffer.Get(), (2500 + 1) * 12), 1.f);

    // A second merge finds nothing to move.
    Device().ClearRecords();
    V().OptimizeStaticGeometry();
    EXPECT_EQ(Device().GetLog().Count("CreateVertexBuffer"), 0u);

    // Removing b drops one reference; the shared buffer stays for c, so the buffer count is still
    // 2.
    V().VisualRemove(b->m_Visual, 0, 0);
    EXPECT_EQ(V().m_UsedVBCount, 2u);
    EXPECT_EQ(c->m_StaticSlots[0].m_Buffer->m_RefCount, 1u);
    V().VisualRemove(c->m_Visual, 0, 0);
    // Once every record is removed, both counters are back at zero.
    V().VisualRemove(a->m_Visual, 0, 0);
    EXPECT_EQ(V().m_UsedVBCount, 0u);
    EXPECT_EQ(V().m_BytesUsedByGeometry, 0u);
}

TEST_F(VisionVisualRecord, DeferredBufferIsMadeBeforeItsFirstDraw)
{
    // A deferred record already has its static buffer entry, but that entry holds no device buffer
    // yet.
    Dx8VisualRecord* record = Add(Triangles(3, Static), false, true);
    EXPECT_FALSE(record->m_StaticSlots[0].m_Buffer->m_Buffer);
    // The first draw creates the buffer and then draws a triangle list of 1 triangle from vertex
    // 0.
    EXPECT_TRUE(Draw(record));
    EXPECT_TRUE(record->m_StaticSlots[0].m_Buffer->m_Buffer);
    const std::vector<uint64_t> draw = LastArgs("DrawPrimitive");
    EXPECT_EQ(draw, (std::vector<uint64_t>{RenderPrim_TriangleList, 0, 1}));
}

// There is no fixture here: the viewport is built with false as its second argument, and the
// CMwNodRef keeps the visual alive until RemoveAllResources.
TEST(VisionVisualRecordNoDevice, RefusedBuffersAreNotCountedAndNothingIsDrawn)
{
    SVisionTestViewport test(RenderProfilePc2(), false);
    auto* visual = WithVertices(new CPlugVisualTriangles, 3);
    visual->AddFlags(Static);
    CMwNodRef<CPlugVisual> keep(visual);
    ASSERT_EQ(test->VisualAdd(visual, 0, 0), 1u);
    Dx8VisualRecord* record = test->FindVisualRecord(visual);
    // With the buffer refused, the record keeps no static buffer, the counters stay unchanged and
    // PrepareVisual reports nothing to draw.
    EXPECT_EQ(record->m_StaticSlots[0].m_Buffer, nullptr);
    EXPECT_EQ(test->m_UsedVBCount, 0u);
    EXPECT_EQ(test->m_BytesUsedByGeometry, 0u);
    EXPECT_FALSE(test->PrepareVisual(record, nullptr, 0, nullptr, 0));
    test->RemoveAllResources(0);
}
} // namespace
