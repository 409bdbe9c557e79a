// A device lost and brought back draws again: the zone drawn before the
// loss is drawn after each restore with real draw calls whose texture,
// palette, vertices and indices are the ones made for the new device, and
// the palette slots of the textures made again are not lost on the way.
#include "VisionDrawListFixture.h"

#include "foundation/cmd/MwCmdBufferCore.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugFileTga.h"
#include "vision/Dx8TextureKeeper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// What one recorded draw used: its call, its current palette and, per
// resource (its texture on stage 0, its vertex stream 0, its indices), the
// serial and the pool.
struct SRestoreDrawUse
{
    struct SResource
    {
        u32 m_Serial = 0;
        u32 m_Pool = 0;
    };
    std::string m_Name;
    u32 m_Primitives = 0;
    u32 m_Palette = 0;
    SResource m_Texture;
    SResource m_Vertices;
    SResource m_Indices;
};

SRestoreDrawUse::SResource RestoreDrawResource(const CRenderResource* resource)
{
    return resource ? SRestoreDrawUse::SResource{resource->GetSerial(), resource->GetPool()}
                    : SRestoreDrawUse::SResource{};
}

// A 4 x 4 bitmap of 8-bit indices into a palette of its own (the keeper
// gives it a palette slot of the viewport).
CPlugBitmap* RestorePalettisedBitmap()
{
    constexpr u32 side = 4;
    u8* indices = new u8[side * side];
    std::memset(indices, 3, side * side);
    u8* palette = new u8[1024];
    for (u32 k = 0; k < 256; ++k)
    {
        palette[4 * k] = static_cast<u8>(k);
        palette[4 * k + 1] = static_cast<u8>(2 * k);
        palette[4 * k + 2] = static_cast<u8>(3 * k);
        palette[4 * k + 3] = 255;
    }
    CMwNodRef<CPlugFileTga> image = new CPlugFileTga;
    image->SetData(side, side, 1, CPlugFileImg::Pal8, indices, side * side, false, false, false, palette,
                   false);
    auto* bitmap = new CPlugBitmap;
    bitmap->SetImage(image.Get());
    bitmap->SetFlags(bitmap->GetFlags() &
                     ~(CPlugBitmap::Flag_WantMipMapping | CPlugBitmap::Flag_DeleteSystemMem));
    return bitmap;
}

const CDx8TextureKeeper* RestoreKeeperOf(const CPlugBitmap* bitmap)
{
    return static_cast<const CDx8TextureKeeper*>(bitmap->m_RendererData);
}

class VisionDeviceRestore : public VisionDrawList
{
protected:
    void SetUp() override
    {
        VisionDrawList::SetUp();
        // The restore waits for three seconds of frame time of the scheduler.
        m_OwnScheduler = CMwCmdBufferCore::GetInstance() == nullptr;
        if (m_OwnScheduler)
            CMwCmdBufferCore::CreateInstance();
        CMwCmdBufferCore::GetInstance()->GetTimer().StepFixed(100);
    }
    void TearDown() override
    {
        VisionDrawList::TearDown();
        if (m_OwnScheduler)
            CMwCmdBufferCore::DeleteInstance();
    }

    // One frame of the zone: what each draw made used.
    std::vector<SRestoreDrawUse> DrawZone(CHmsZone* zone)
    {
        Device()->ClearRecords();
        EXPECT_TRUE(RenderSucceeded(Device()->BeginScene()));
        V().RenderZoneContents(zone);
        Device()->EndScene();
        std::vector<SRestoreDrawUse> uses;
        for (const SRecordedDraw& draw : Device()->GetDraws())
        {
            const SRecordedState& state = draw.m_State;
            uses.push_back({draw.m_Name, draw.m_PrimitiveCount, state.m_CurrentPalette,
                            RestoreDrawResource(state.m_Textures[0].Get()),
                            RestoreDrawResource(state.m_Streams[0].m_Buffer.Get()),
                            RestoreDrawResource(state.m_Indices.Get())});
        }
        // The records let go of the resources: a reset needs them gone.
        Device()->ClearRecords();
        return uses;
    }
    // The lost device, as a failed present leaves it, then the frames'
    // restore attempts until it is back.
    void LoseAndRestore()
    {
        V().ReleaseDeviceResources();
        V().MarkDeviceLost();
        for (u32 frames = 0; V().m_DeviceInfo.m_IsDeviceLost && frames < 100; ++frames)
            V().RestoreLostDevice();
        ASSERT_FALSE(V().m_DeviceInfo.m_IsDeviceLost);
    }

    bool m_OwnScheduler = false;
};
} // namespace

TEST_F(VisionDeviceRestore, ALostDeviceComesBackDrawingWithItsNewResources)
{
    // A palettised texture registered first takes palette slot 0, then goes:
    // the drawn one keeps slot 1 until the device comes back. The drawn one
    // is a video's, kept in a system-memory copy: its device texture goes
    // with the device and is made again, palette slot and all.
    CMwNodRef<CPlugBitmap> gone(RestorePalettisedBitmap());
    ASSERT_EQ(V().BitmapAdd(gone.Get()), 1u);
    CMwNodRef<CPlugBitmap> bitmap(RestorePalettisedBitmap());
    bitmap->SetDynamicKind(CPlugBitmap::Kind_Video);
    CPlugShaderApply* shader = Shader(0);
    shader->AddBitmapApply(bitmap.Get(), GxTexOp_Modulate, 0);
    CHmsZone* zone = Zone();
    AddCorpus(zone, Tree(shader, {0.f, 0.f, 0.f}, 2), 3);

    const std::vector<SRestoreDrawUse> before = DrawZone(zone);
    ASSERT_EQ(before.size(), 1u);
    ASSERT_NE(before[0].m_Texture.m_Serial, 0u);
    ASSERT_NE(before[0].m_Vertices.m_Serial, 0u);
    ASSERT_EQ(RestoreKeeperOf(bitmap.Get())->GetPaletteSlot(), 1u);
    EXPECT_EQ(before[0].m_Palette, 1u);
    V().BitmapRemove(gone.Get(), 0, 0);
    u32 newest = 0; // the newest serial used before the loss
    for (const SRestoreDrawUse::SResource& r :
         {before[0].m_Texture, before[0].m_Vertices, before[0].m_Indices})
        newest = std::max(newest, r.m_Serial);

    for (u32 loss = 0; loss < 2; ++loss)
    {
        SCOPED_TRACE("loss " + std::to_string(loss));
        LoseAndRestore();
        const std::vector<SRestoreDrawUse> after = DrawZone(zone);
        ASSERT_EQ(after.size(), 1u);
        EXPECT_EQ(after[0].m_Name, before[0].m_Name);
        EXPECT_EQ(after[0].m_Primitives, before[0].m_Primitives);
        const CDx8TextureKeeper* keeper = RestoreKeeperOf(bitmap.Get());
        ASSERT_NE(keeper, nullptr);
        ASSERT_NE(keeper->GetTexture(), nullptr) << "the texture made again for the new device";
        EXPECT_EQ(after[0].m_Texture.m_Serial, keeper->GetTexture()->GetSerial());
        // The texture keeps its palette slot, the only one held, and draws
        // with it.
        EXPECT_EQ(keeper->GetPaletteSlot(), 1u);
        EXPECT_EQ(after[0].m_Palette, keeper->GetPaletteSlot());
        EXPECT_EQ(V().m_PaletteSlots, (std::vector<u32>{2u}));
        EXPECT_NE(after[0].m_Vertices.m_Serial, 0u);
        // A default-pool resource does not outlive a reset: one in use now
        // was made for the restored device.
        for (const SRestoreDrawUse::SResource& r :
             {after[0].m_Texture, after[0].m_Vertices, after[0].m_Indices})
        {
            if (r.m_Serial != 0 && r.m_Pool == RenderPool_Default)
            {
                EXPECT_GT(r.m_Serial, newest);
            }
        }
        for (const SRestoreDrawUse::SResource& r :
             {after[0].m_Texture, after[0].m_Vertices, after[0].m_Indices})
            newest = std::max(newest, r.m_Serial);
    }
}
