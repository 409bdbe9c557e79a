// Resource registration of the Direct3D viewport: the lists and their
// dependencies, change and release handling at frame begin, shader records
// and their order, device-only removal, video-memory relief and palettes.
#include "VisionTestViewport.h"

#include "foundation/LogCapture.h"
#include "foundation/base/Log.h"
#include "plug/image/PlugBitmap.h"
#include "plug/visual/PlugVisualQuads2D.h"
#include "plug/visual/PlugVisualTriangles.h"
#include "vision/Dx8ShaderRecord.h"
#include "vision/Dx8TextureKeeper.h"
#include "vision/Dx8VisualRecord.h"
#include "vision/VisionVisualSlot.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
// The three vertices of one triangle.
void WriteRegistrationTriangle(CPlugVisualTriangles& visual)
{
    // Writes three vertices at (0,0,0), (1,0,0) and (0,1,0), each with normal −z and opaque white.
    visual.SetVertexCount(3);
    const GmVec3 corners[3] = {{0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {0.f, 1.f, 0.f}};
    for (u32 i = 0; i < 3; ++i)
        visual.GetVertices()[i] = CPlugVertex{corners[i], {0.f, 0.f, -1.f}, {1.f, 1.f, 1.f, 1.f}};
}

// A triangle visual with one triangle's vertices, so registration takes it.
CPlugVisualTriangles* NewTriangle()
{
    CPlugVisualTriangles* visual = new CPlugVisualTriangles;
    WriteRegistrationTriangle(*visual);
    return visual;
}

// A node that notes its deletion.
class CWatchedNod : public CPlugVisualTriangles
{
public:
    // Writes a triangle into itself so VisualAdd accepts it, and sets the caller's flag when it is
    // destroyed.
    explicit CWatchedNod(bool* deleted) : m_Deleted(deleted) { WriteRegistrationTriangle(*this); }
    ~CWatchedNod() override { *m_Deleted = true; }

private:
    bool* m_Deleted;
};

// A bitmap that holds a counted node (the render shader of a shader-render
// bitmap) and notes its deletion.
class CHoldingBitmap : public CPlugBitmap
{
public:
    CHoldingBitmap(CMwNod* held, bool* deleted) : m_Held(held), m_Deleted(deleted) {}
    ~CHoldingBitmap() override { *m_Deleted = true; }

private:
    // The counted reference keeps the held node alive for as long as this bitmap exists, so
    // deleting the bitmap drops that hold.
    CMwNodRef<CMwNod> m_Held;
    bool* m_Deleted;
};

// Shader records that count the bitmap changes they are told.
class CCountingRecord : public CDx8ShaderRecord
{
public:
    using CDx8ShaderRecord::CDx8ShaderRecord;
    // Counts each bitmap change the viewport reports, without doing anything else.
    void OnBitmapChanged(CMwNod*, CPlugBitmap*) override { ++m_BitmapChanges; }
    u32 m_BitmapChanges = 0;
};

class CCountingViewport : public CVisionViewportDx8
{
public:
    // Every record the viewport creates is a counting record, which is why the test can cast the
    // result of GetShaderRecord.
    CVisionShaderRecord* NewShaderRecord() override { return new CCountingRecord(this); }
};

class VisionRegistration : public testing::Test
{
protected:
    // Clears the collected log so that LogText holds only this test's output.
    void SetUp() override { GetLog().GetCollector().Reset(); }
    // Restores the static resource-access hooks, which a test replaces.
    void TearDown() override { CVisionViewport::s_ResourceAccess = SVisionResourceAccess(); }

    SVisionTestViewport m_Viewport{RenderProfilePc2()};
    CVisionViewportDx8& V() { return *m_Viewport.m_Viewport.Get(); }
};

TEST_F(VisionRegistration, ListsHoldNoDuplicatesAndRemovalMovesTheLast)
{
    CMwNodRef<CPlugBitmap> bitmaps[3] = {WithImage(new CPlugBitmap), WithImage(new CPlugBitmap),
                                         WithImage(new CPlugBitmap)};
    for (auto& bitmap : bitmaps)
        V().SetTexture(bitmap.Get(), 0);
    // A bitmap that is already registered is not added again when it is set on another stage.
    V().SetTexture(bitmaps[1].Get(), 1); // registered already
    ASSERT_EQ(V().m_Bitmaps.size(), 3u);
    EXPECT_EQ(bitmaps[0]->GetDependantCount(), 1u);

    EXPECT_EQ(V().BitmapRemove(bitmaps[0].Get(), 0, 0), 1u);
    // Removal moves the last bitmap into the freed slot, so {0, 1, 2} becomes {2, 1}.
    EXPECT_EQ(V().m_Bitmaps, (CVisionViewport::ResourceList{bitmaps[2].Get(), bitmaps[1].Get()}));
    EXPECT_EQ(bitmaps[0]->GetDependantCount(), 0u);
    // Removal drops both the dependency and the bitmap's renderer data; removing the same bitmap
    // again answers 0.
    EXPECT_EQ(bitmaps[0]->m_RendererData, nullptr);
    EXPECT_EQ(V().BitmapRemove(bitmaps[0].Get(), 0, 0), 0u);
    V().RemoveAllResources(0);
}

TEST_F(VisionRegistration, BitmapChangedThreeTimesIsUpdatedOnce)
{
    CCountingViewport viewport;
    viewport.SetDeviceForTests(m_Viewport.m_System.Get(), m_Viewport.m_Device.Get());
    // Gives the viewport the harness's video-memory budget.
    viewport.m_VideoByteFree = s32(SVisionTestViewport::VideoBudget);
    CMwNodRef<CMwNod> shader = new CMwNod;
    auto* record = static_cast<CCountingRecord*>(viewport.GetShaderRecord(shader.Get(), nullptr));
    CMwNodRef<CPlugBitmap> bitmap = WithImage(new CPlugBitmap);
    CMwNodRef<CPlugBitmap> unregistered = new CPlugBitmap;
    viewport.BitmapAdd(bitmap.Get());

    for (int i = 0; i < 3; ++i)
        bitmap->SetDirty(1);
    unregistered->SetDirty(1); // no texture record: not the viewport's business
    // Three SetDirty calls on one bitmap queue it only once, and a bitmap without a texture record
    // is never queued.
    EXPECT_EQ(viewport.m_DirtyBitmaps.size(), 1u);
    viewport.BeginFrameResources();
    // BeginFrameResources reports the change to the shader record once and empties the queue; the
    // next frame begin reports nothing.
    EXPECT_EQ(record->m_BitmapChanges, 1u);
    EXPECT_TRUE(viewport.m_DirtyBitmaps.empty());
    viewport.BeginFrameResources();
    EXPECT_EQ(record->m_BitmapChanges, 1u);
    viewport.RemoveAllResources(0);
}

TEST_F(VisionRegistration, ChangedShaderGetsAFreshRecordAtItsNextUse)
{
    CMwNodRef<CMwNod> shader = new CMwNod;
    CVisionShaderRecord* first = V().GetShaderRecord(shader.Get(), nullptr);
    EXPECT_EQ(V().GetShaderRecord(shader.Get(), nullptr), first);
    // Looking up an existing record does not raise its use count: after two calls it is still 1.
    EXPECT_EQ(first->GetUseCount(), 1u);
    EXPECT_EQ(first->GetOwner(), shader.Get());

    V().MarkShaderChanged(shader.Get());
    V().MarkShaderChanged(shader.Get()); // twice is allowed
    // The dirty-shader list keeps duplicates; both marks are processed at the next frame begin.
    EXPECT_EQ(V().m_DirtyShaders.size(), 2u);
    V().BeginFrameResources();
    // Processing the change drops both the record and the shader's registration; the count of 1
    // shows only this test's reference remains.
    EXPECT_TRUE(V().m_Shaders.empty());
    EXPECT_TRUE(V().m_ShaderRecords.empty());
    EXPECT_EQ(V().FindShaderRecord(shader.Get()), nullptr);
    EXPECT_EQ(shader->GetRefCount(), 1u); // not collected

    CVisionShaderRecord* second = V().GetShaderRecord(shader.Get(), nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(V().m_Shaders.size(), 1u);
    // The fresh record is created on the next use and numbered from the emptied list, so it gets
    // index 0.
    EXPECT_EQ(second->GetIndex(), 0u);
    V().RemoveAllResources(0);
}

TEST_F(VisionRegistration, ReleasedVisualIsRemovedAtTheNextFrameBeginAndDeleted)
{
    bool deleted = false;
    CMwNodRef<CWatchedNod> visual = new CWatchedNod(&deleted);
    ASSERT_EQ(V().VisualAdd(visual.Get(), 0, 0), 1u);
    ASSERT_NE(V().FindVisualRecord(visual.Get()), nullptr);

    // Dropping the last outside reference does not delete the visual at once; it goes into the
    // release queue.
    visual = nullptr;
    EXPECT_FALSE(deleted);
    EXPECT_EQ(V().m_ReleasedVisuals.size(), 1u);
    EXPECT_TRUE(V().HasReleasePending());
    // The next frame begin drains that queue, deleting the visual and unregistering it.
    V().BeginFrameResources();
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(V().m_Visuals.empty());
    EXPECT_FALSE(V().HasReleasePending());
}

TEST_F(VisionRegistration, ReleaseIntoAQueueAlreadyDrainedWaitsForTheNextDrain)
{
    bool shaderDeleted = false;
    bool bitmapDeleted = false;
    // The shader is held only by the bitmap, through its counted reference.
    auto* shader = new CWatchedNod(&shaderDeleted);
    V().GetShaderRecord(shader, nullptr);
    CMwNodRef<CHoldingBitmap> bitmap =
        WithImage(new CHoldingBitmap(shader, &bitmapDeleted)); // the last hold on the shader
    V().BitmapAdd(bitmap.Get());

    bitmap = nullptr;
    ASSERT_EQ(V().m_ReleasedBitmaps.size(), 1u);
    // The first drain deletes the bitmap; this releases the shader into a queue that this pass has
    // already drained, so the shader stays registered and a release is still pending.
    V().DrainReleaseQueues();
    EXPECT_TRUE(bitmapDeleted);
    EXPECT_FALSE(shaderDeleted);
    EXPECT_EQ(V().m_Shaders, (CVisionViewport::ResourceList{shader}));
    EXPECT_TRUE(V().HasReleasePending());

    // The second drain deletes the shader and removes its registration and record.
    V().DrainReleaseQueues();
    EXPECT_TRUE(shaderDeleted);
    EXPECT_TRUE(V().m_Shaders.empty());
    EXPECT_TRUE(V().m_ShaderRecords.empty());
    EXPECT_FALSE(V().HasReleasePending());
}

TEST_F(VisionRegistration, DeviceOnlyRemovalKeepsRegistrationsFullRemovalEmptiesThem)
{
    CMwNodRef<CMwNod> shader = new CMwNod;
    CMwNodRef<CPlugBitmap> bitmap = WithImage(new CPlugBitmap);
    CMwNodRef<CMwNod> visual = new CMwNod;
    CMwNodRef<CMwNod> vertexFile = new CMwNod;
    CMwNodRef<CMwNod> pixelFile = new CMwNod;
    V().GetShaderRecord(shader.Get(), nullptr);
    V().BitmapAdd(bitmap.Get());
    V().VisualAdd(visual.Get(), 0, 0);
    V().VertexShaderAdd(vertexFile.Get());
    V().PixelShaderAdd(pixelFile.Get());

    // Passing 1 releases only device-side data: every list, the record and the bitmap's renderer
    // data survive.
    V().RemoveAllResources(1);
    EXPECT_EQ(V().m_Shaders.size(), 1u);
    EXPECT_EQ(V().m_Bitmaps.size(), 1u);
    EXPECT_EQ(V().m_Visuals.size(), 1u);
    EXPECT_EQ(V().m_VertexShaderFiles.size(), 1u);
    EXPECT_EQ(V().m_PixelShaderFiles.size(), 1u);
    EXPECT_NE(V().FindShaderRecord(shader.Get()), nullptr);
    EXPECT_NE(bitmap->m_RendererData, nullptr);
    EXPECT_EQ(V().m_ShaderRecords.size(), 1u);

    // Passing 0 empties every list and drops every record, the renderer data and all dependencies,
    // leaving each node held only by this test.
    V().RemoveAllResources(0);
    for (const auto* list :
         {&V().m_Shaders, &V().m_Bitmaps, &V().m_Visuals, &V().m_VertexShaderFiles, &V().m_PixelShaderFiles})
        EXPECT_TRUE(list->empty());
    EXPECT_TRUE(V().m_ShaderRecords.empty());
    EXPECT_EQ(bitmap->m_RendererData, nullptr);
    for (CMwNod* nod :
         {shader.Get(), static_cast<CMwNod*>(bitmap.Get()), visual.Get(), vertexFile.Get(), pixelFile.Get()})
    {
        EXPECT_EQ(nod->GetDependantCount(), 0u);
        EXPECT_EQ(nod->GetRefCount(), 1u);
    }
}

// A visual without vertices is refused with its log line; one with vertices
// registers.
TEST_F(VisionRegistration, EmptyVisualIsRefusedWithItsLogLine)
{
    CMwNodRef<CPlugVisualQuads2D> empty = new CPlugVisualQuads2D;
    // A visual with no quads is refused with 0, is not registered, and gains no dependency.
    EXPECT_EQ(V().VisualAdd(empty.Get(), 0, 0), 0u);
    EXPECT_TRUE(V().m_Visuals.empty());
    EXPECT_EQ(V().FindVisualRecord(empty.Get()), nullptr);
    EXPECT_EQ(empty->GetDependantCount(), 0u);
    EXPECT_EQ(::LogText(), "VisionViewport::VisualAdd() : Invalid visual discarded from render (maybe "
                           "empty).\r\n\t=> Containing Tree is set as non-visible.\r\n");

    GetLog().GetCollector().Reset();
    CMwNodRef<CPlugVisualQuads2D> quad = new CPlugVisualQuads2D;
    quad->SetQuadCount(1);
    const CPlugVisualQuads2D::Color white = {1.f, 1.f, 1.f, 1.f};
    quad->SetQuadCentered(0.f, 0.f, 1.f, 1.f, white, 0);
    // With one quad set the visual is registered without any log line.
    EXPECT_EQ(V().VisualAdd(quad.Get(), 0, 0), 1u);
    EXPECT_EQ(V().m_Visuals, CVisionViewport::ResourceList{quad.Get()});
    EXPECT_EQ(::LogText(), "");
    V().RemoveAllResources(0);
}

// Reached by the captureless hook below as a namespace-scope variable; it maps each shader to its
// first bitmap and is cleared at the end of the test.
std::map<CMwNod*, CPlugBitmap*> s_FirstBitmaps;

TEST_F(VisionRegistration, RecordsAreSortedByTheirFirstBitmapFromThreeOn)
{
    // Resets the count of the last sort, so the first processing with three or more records always
    // sorts.
    CVisionViewport::s_LastSortedRecordCount = 0;
    CVisionViewport::s_ResourceAccess.m_ShaderFirstBitmap = [](CMwNod* shader) -> CPlugBitmap*
    {
        const auto it = s_FirstBitmaps.find(shader);
        return it == s_FirstBitmaps.end() ? nullptr : it->second;
    };
    CMwNodRef<CPlugBitmap> bitmaps[2] = {WithImage(new CPlugBitmap), WithImage(new CPlugBitmap)};
    for (auto& bitmap : bitmaps)
        V().BitmapAdd(bitmap.Get());
    CMwNodRef<CMwNod> shaders[3] = {new CMwNod, new CMwNod, new CMwNod};
    // Shader 0 maps to bitmap 1 and shader 1 to bitmap 0; shader 2 has no bitmap, and the hook
    // returns null for it.
    s_FirstBitmaps = {{shaders[0].Get(), bitmaps[1].Get()}, {shaders[1].Get(), bitmaps[0].Get()}};

    // Two records: never sorted.
    CVisionShaderRecord* a = V().GetShaderRecord(shaders[0].Get(), nullptr);
    CVisionShaderRecord* b = V().GetShaderRecord(shaders[1].Get(), nullptr);
    V().ProcessDirtyShaders();
    // By bitmap position the order would be b, a, but with only two records the creation order is
    // kept.
    EXPECT_EQ(V().m_ShaderRecords, (std::vector<CVisionShaderRecord*>{a, b}));

    // Three: the shader without bitmap (-1) first, then by bitmap position.
    CVisionShaderRecord* c = V().GetShaderRecord(shaders[2].Get(), nullptr);
    V().ProcessDirtyShaders();
    // Shader c has no bitmap and sorts first as −1, then b (bitmap position 0), then a (bitmap
    // position 1).
    ASSERT_EQ(V().m_ShaderRecords, (std::vector<CVisionShaderRecord*>{c, b, a}));
    for (u32 i = 0; i < 3; ++i)
    {
        EXPECT_EQ(V().m_ShaderRecords[i]->GetIndex(), i);
        // The index is also stored in the record's word: 14 bits starting at IndexShift.
        EXPECT_EQ(V().m_ShaderRecords[i]->GetWord() >> CVisionShaderRecord::IndexShift & 0x3FFF, i);
    }

    // The same count again: not sorted again.
    s_FirstBitmaps[shaders[2].Get()] = bitmaps[1].Get();
    V().ProcessDirtyShaders();
    EXPECT_EQ(V().m_ShaderRecords, (std::vector<CVisionShaderRecord*>{c, b, a}));
    V().RemoveAllResources(0);
    s_FirstBitmaps.clear();
}

TEST_F(VisionRegistration, RecordIndexesBeyondTheWordsFieldStayExact)
{
    const u32 count = 0x4001; // one more than the word's 14 bits can count
    std::vector<CVisionShaderRecord*> records;
    for (u32 i = 0; i < count; ++i)
        records.push_back(V().NewShaderRecord());
    CVisionShaderRecord* last = records.back();
    EXPECT_EQ(last->GetIndex(), 0x4000u);
    EXPECT_EQ(last->GetWord() & CVisionShaderRecord::IndexMask, 0u); // the word's field wraps

    delete records.front();
    // Deleting the front record shifts every later index down by one, so the last drops from
    // 0x4000 to 0x3FFF.
    EXPECT_EQ(last->GetIndex(), 0x3FFFu);
    EXPECT_EQ(V().m_ShaderRecords.size(), count - 1);
    delete last; // removes itself, not the record whose wrapped index it shared
    EXPECT_EQ(V().m_ShaderRecords.size(), count - 2);
    EXPECT_EQ(V().m_ShaderRecords.back(), records[count - 2]);
    while (!V().m_ShaderRecords.empty())
        delete V().m_ShaderRecords.back();
}

TEST_F(VisionRegistration, FreeVideoMemoryWalksFromTheLargestAndWarns)
{
    // With no bitmaps there is nothing to free: 0 is returned and the general warning is logged.
    EXPECT_EQ(V().FreeVideoMemory(), 0u);
    EXPECT_EQ(::LogText(), "ViewportDx8::Warning : can't free video memory from loaded textures\r\n");
    GetLog().GetCollector().Reset();

    struct SCase
    {
        u32 m_Bytes;
        u32 m_Freed;
        u32 m_Width;
        bool m_MipMapped;
    };
    // The mip-mapped one has given up all the levels it may.
    const SCase cases[] = {
        {200, 0, 4, false}, {300, 0, 8, false}, {200, 2, 16, false}, {100, 0, 32, false}, {250, 3, 64, true}};
    std::vector<CMwNodRef<CPlugBitmap>> bitmaps;
    for (const SCase& c : cases)
    {
        bitmaps.emplace_back(WithImage(new CPlugBitmap, c.m_Width, 2));
        CPlugBitmap* bitmap = bitmaps.back().Get();
        if (!c.m_MipMapped)
            bitmap->SetFlags(bitmap->GetFlags() & ~CPlugBitmap::Flag_WantMipMapping);
        ASSERT_EQ(V().BitmapAdd(bitmap), 1u);
        auto* keeper = static_cast<CDx8TextureKeeper*>(bitmap->m_RendererData);
        // The keeper's video-memory figure and freed-level count are then set by hand, so
        // GetBitmapVideoBytes reports the case's byte count.
        keeper->Release();
        keeper->m_VideoBytes = c.m_Bytes;
        // The number of levels already given up is stored in the keeper flags at FreedShift.
        keeper->m_Flags |= c.m_Freed << CDx8TextureKeeper::FreedShift;
        EXPECT_EQ(V().GetBitmapVideoBytes(bitmap), c.m_Bytes);
    }
    // Descending bytes; of the two 200s the one with fewer skipped levels
    // (the larger tie key) first; the mip-mapped one and the smallest silent.
    EXPECT_EQ(V().FreeVideoMemory(), 0u);
    auto warning = [](u32 width)
    {
        return "ViewportDx8::Warning : can't free video memory on a " + std::to_string(width) +
               "x2 Texture since not mip-mapped.\r\n";
    };
    // Only the three non-mip-mapped bitmaps of 200 or 300 bytes warn, in walk order, followed by
    // the general warning.
    EXPECT_EQ(::LogText(), warning(8) + warning(4) + warning(16) +
                               "ViewportDx8::Warning : can't free video memory from loaded textures\r\n");
    V().RemoveAllResources(0);
}

TEST_F(VisionRegistration, PaletteSlotsAreABitSetWithCopies)
{
    SRenderPaletteEntry entries[256] = {};
    std::vector<u32> slots;
    for (u32 i = 0; i < 33; ++i)
    {
        entries[0].m_Red = static_cast<u8>(i);
        slots.push_back(V().AllocPaletteSlot(entries));
        // Slots are handed out from 0 upward; each palette is made distinct by its first red
        // value.
        EXPECT_EQ(slots.back(), i);
    }
    // One bit per slot: 33 slots fill the first 32-bit word and set bit 0 of the second.
    EXPECT_EQ(V().m_PaletteSlots, (std::vector<u32>{0xFFFFFFFFu, 1u}));
    // Each slot keeps a 256-entry copy of its palette, which the recording device also received.
    EXPECT_EQ(V().m_PaletteCopies.size(), 33u * 256);
    EXPECT_EQ(V().m_PaletteCopies[32 * 256].m_Red, 32u);
    ASSERT_NE(m_Viewport.Recording().GetPalette(32), nullptr);
    EXPECT_EQ((*m_Viewport.Recording().GetPalette(32))[0].m_Red, 32u);

    V().FreePaletteSlot(5);
    V().FreePaletteSlot(32); // its word is now zero and dropped
    // Freeing slot 5 clears bit 5 (0xFFFFFFDF); freeing slot 32 empties the second word, which is
    // removed.
    EXPECT_EQ(V().m_PaletteSlots, (std::vector<u32>{0xFFFFFFDFu}));
    // The lowest free bit is reused first.
    EXPECT_EQ(V().AllocPaletteSlot(entries), 5u);

    m_Viewport.Recording().ClearRecords();
    V().RestorePalettes();
    // Each of the 32 live slots is sent to the device again.
    EXPECT_EQ(m_Viewport.Recording().GetLog().Count("SetPaletteEntries"), 32u);
}

TEST_F(VisionRegistration, VisualSlotWritesItsSlotBackIntoTheVisualNowThere)
{
    CMwNodRef<CMwNod> visuals[3] = {NewTriangle(), NewTriangle(), NewTriangle()};
    V().VisualAdd(visuals[0].Get(), 0, 0);
    {
        CVisionVisualSlot slot(&V(), visuals[1].Get());
        // A slot made for a visual that is not registered yet takes the next list position, 1.
        EXPECT_EQ(slot.GetSlot(), 1u);
        V().VisualAdd(visuals[1].Get(), 0, 0);
        V().VisualAdd(visuals[2].Get(), 0, 0);
        V().VisualRemove(visuals[1].Get(), 0, 0); // visual 2 moves into slot 1
        // Visual 2 now sits in slot 1; its index is spoiled on purpose so that the slot's
        // destructor has to write 1 back.
        V().FindVisualRecord(visuals[2].Get())->m_ListIndex = 99;
    }
    EXPECT_EQ(V().FindVisualRecord(visuals[2].Get())->m_ListIndex, 1u);
    {
        // Slot 2 is beyond the two-entry list when this slot is destroyed, so nothing is written
        // and visual 2 keeps index 1.
        CVisionVisualSlot outside(&V(), visuals[1].Get()); // slot 2, beyond the list when destroyed
    }
    EXPECT_EQ(V().FindVisualRecord(visuals[2].Get())->m_ListIndex, 1u);
    V().RemoveAllResources(0);
}
} // namespace
