// The end-of-frame update of dynamic bitmaps: copies, blends, locked updates
// and shaders drawn into textures, on the recording backend.
#include "VisionFrameFixture.h"
#include "VisionTestViewport.h"
#include "plug/shader/PlugShaderApply.h"
#include "vision/Dx8TextureKeeper.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
class VisionDynamicTextures : public VisionFrameFixture
{
protected:
    // One end of frame with the bitmaps queued.
    void Update(std::initializer_list<CPlugBitmap*> bitmaps)
    {
        for (CPlugBitmap* bitmap : bitmaps)
            m_Viewport->m_PendingBitmaps.push_back(bitmap);
        Device()->BeginScene();
        m_Viewport->EndFrame();
    }
    // A registered bitmap with a plain 4 x 4 image of that colour.
    CPlugBitmap* Plain(f32 red, u32 kind = CPlugBitmap::Kind_Static, u32 width = 4, u32 height = 4)
    {
        CPlugBitmap* bitmap = new CPlugBitmap;
        m_Bitmaps.emplace_back(bitmap);
        const f32 colour[4] = {red, 0.f, 0.f, 1.f};
        bitmap->InitPlainImage(colour, width, height, 4, CPlugBitmap::Color);
        bitmap->SetMipMapOptions(false, false, false, false, false);
        bitmap->SetDynamicKind(kind);
        EXPECT_EQ(m_Viewport->BitmapAdd(bitmap), 1u);
        return bitmap;
    }
    static CRenderSurface* Level(CPlugBitmap* bitmap, u32 level = 0)
    {
        const CDx8TextureKeeper* record = CVisionViewportDx8::GetTextureRecord(bitmap);
        return record != nullptr && record->GetTexture() != nullptr
                   ? record->GetTexture()->GetSurface(0, level)
                   : nullptr;
    }
    // The red byte of a texel of level 0.
    static u8 Red(CPlugBitmap* bitmap, u32 x, u32 y) { return Level(bitmap)->GetRow(y)[4 * x + 2]; }
    // The count argument of each CopyRects call.
    std::vector<u64> CopyCounts() const
    {
        std::vector<u64> counts;
        for (const SRenderCall& call : Device()->GetLog().GetCalls())
            if (call.m_Name == "CopyRects")
                counts.push_back(call.m_Args[1]);
        return counts;
    }

    std::vector<CMwNodRef<CPlugBitmap>> m_Bitmaps;
};

struct SCopyCase
{
    const char* m_Name;
    std::vector<SPlugBitmapCopySource> m_Entries; // sources filled in by the test
    std::vector<SPlugBitmapRect> m_Rects;
    std::vector<SPlugBitmapPoint> m_Points;
    std::vector<u64> m_Counts;      // CopyRects counts, in order
    std::vector<u32> m_SourceTexel; // texels (x + 4 y) of the source colour afterwards
};

// Copies into level 0: an entry's rectangles go to its points or to (0, 0);
// an entry with neither copies the whole source; unequal counts take the
// smaller; an entry is cut at the end of the lists.
TEST_F(VisionDynamicTextures, CopyEntriesTakeTheirOwnRectanglesAndPoints)
{
    const SCopyCase cases[] = {
        {"two rectangles, no points", {{nullptr, 2, 0, 0}}, {{1, 1, 2, 2}, {0, 0, 2, 1}}, {}, {2}, {0, 1}},
        {"neither",
         {{nullptr, 0, 0, 0}},
         {},
         {},
         {0},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"unequal counts",
         {{nullptr, 2, 1, 0}, {nullptr, 1, 1, 0}},
         {{0, 0, 1, 1}, {1, 0, 2, 1}, {2, 0, 3, 1}},
         {{0, 3}, {3, 3}},
         {1, 1},
         {12, 15}},
        {"cut at the end", {{nullptr, 3, 0, 0}}, {{0, 0, 1, 1}, {0, 0, 1, 2}}, {}, {2}, {0, 4}},
        {"cut to nothing", {{nullptr, 1, 0, 0}, {nullptr, 2, 0, 0}}, {{0, 0, 1, 1}}, {}, {1}, {0}},
    };
    Make(RenderProfilePc2());
    CPlugBitmap* source = Plain(1.f);
    for (const SCopyCase& c : cases)
    {
        CPlugBitmap* target = Plain(0.f, CPlugBitmap::Kind_Copy);
        SPlugBitmapCopy* copy = target->GetCopyRecord();
        for (SPlugBitmapCopySource entry : c.m_Entries)
        {
            entry.m_Source = source;
            copy->m_Sources.Add(entry);
        }
        for (const SPlugBitmapRect& r : c.m_Rects)
            copy->m_Rects.Add(r);
        for (const SPlugBitmapPoint& p : c.m_Points)
            copy->m_Points.Add(p);
        Device()->ClearRecords();
        Update({target});
        EXPECT_EQ(CopyCounts(), c.m_Counts) << c.m_Name;
        for (u32 texel = 0; texel < 16; ++texel)
        {
            const bool copied =
                std::find(c.m_SourceTexel.begin(), c.m_SourceTexel.end(), texel) != c.m_SourceTexel.end();
            EXPECT_EQ(Red(target, texel % 4, texel / 4), copied ? 255 : 0) << c.m_Name << " texel " << texel;
        }
        EXPECT_EQ(copy->m_Sources.GetCount() + copy->m_Rects.GetCount() + copy->m_Points.GetCount(), 0u)
            << c.m_Name;
    }
}

// A source whose record has no device texture is skipped; the next entry
// still takes its own rectangle.
TEST_F(VisionDynamicTextures, CopySkipsASourceWithoutTexture)
{
    Make(RenderProfilePc2());
    CPlugBitmap* source = Plain(1.f);
    CPlugBitmap* empty = Plain(1.f);
    CVisionViewportDx8::GetTextureRecord(empty)->Release();
    CPlugBitmap* target = Plain(0.f, CPlugBitmap::Kind_Copy);
    SPlugBitmapCopy* copy = target->GetCopyRecord();
    copy->m_Sources.Add({empty, 1, 1, 0});
    copy->m_Sources.Add({source, 1, 1, 0});
    copy->m_Rects.Add({0, 0, 1, 1});
    copy->m_Rects.Add({1, 1, 2, 2});
    copy->m_Points.Add({0, 0});
    copy->m_Points.Add({3, 3});
    Device()->ClearRecords();
    Update({target});
    EXPECT_EQ(CopyCounts(), std::vector<u64>{1});
    EXPECT_EQ(Red(target, 0, 0), 0);
    EXPECT_EQ(Red(target, 3, 3), 255);
}

// The blend draws one quad with both rectangles (v flipped: bottom first)
// and the alpha of 1 - f, then waits for a new factor.
TEST_F(VisionDynamicTextures, BlendQuadAlphaAndCoordinates)
{
    struct SCase
    {
        f32 m_Factor;
        u32 m_Alpha;
    };
    const SCase cases[] = {{0.25f, 191}, {1.5f, 0}, {0.f, 255}};
    Make(RenderProfilePc2());
    CPlugBitmap* source = Plain(1.f, CPlugBitmap::Kind_Static, 8, 4);
    for (const SCase& c : cases)
    {
        CMwNodRef<CPlugBitmap> target(new CPlugBitmap);
        target->InitRenderImage(4, 4, 1, false, CPlugBitmap::Kind_Blend);
        target->SetMipMapOptions(false, false, false, false, false);
        SPlugBitmapBlend* blend = target->GetBlendRecord();
        blend->m_Source = source;
        blend->m_RectA = {2, 1, 6, 3};
        blend->m_RectB = {0, 0, 8, 4};
        blend->m_Weight = c.m_Factor;
        ASSERT_EQ(m_Viewport->BitmapAdd(target.Get()), 1u);
        Device()->ClearRecords();
        Update({target.Get()});
        ASSERT_EQ(Device()->GetDraws().size(), 1u) << c.m_Factor;
        const SRecordedDraw& draw = Device()->GetDraws()[0];
        EXPECT_EQ(draw.m_State.m_RenderTarget.Get(), Level(target.Get())) << c.m_Factor;
        EXPECT_EQ(draw.m_State.m_Textures[0].Get(),
                  CVisionViewportDx8::GetTextureRecord(source)->GetTexture());
        EXPECT_EQ(draw.m_State.m_Textures[1].Get(),
                  CVisionViewportDx8::GetTextureRecord(source)->GetTexture());
        const std::vector<u8>& bytes = draw.m_State.m_Streams[0].m_Buffer->GetBytes();
        ASSERT_GE(bytes.size(), size_t(draw.m_StartVertex + 1) * 36);
        CVisionViewportDx8::SQuadVertex first;
        std::memcpy(&first, bytes.data() + size_t(draw.m_StartVertex) * 36, sizeof(first));
        EXPECT_EQ(first.m_Color, c.m_Alpha << 24 | 0xFFFFFFu) << c.m_Factor;
        // The first corner: (left / W, bottom / H) of A and of B.
        EXPECT_FLOAT_EQ(first.m_U0, 2.f / 8.f);
        EXPECT_FLOAT_EQ(first.m_V0, 3.f / 4.f);
        EXPECT_FLOAT_EQ(first.m_U1, 0.f);
        EXPECT_FLOAT_EQ(first.m_V1, 1.f);
        EXPECT_EQ(blend->m_Weight, -1.f);
        EXPECT_FALSE(Dx8StateCache::IsRenderStateLocked(RenderState_FogEnable));
    }
}

// What the locked update hands its callback, shared by the test callback.
struct SLockedCall
{
    u32 m_Stride;
    bool m_HasAlpha;
    u32 m_Pitch;
};
std::vector<SLockedCall> s_LockedCalls;
void RecordLockedCall(CPlugFileAvi*, CPlugBitmap*, u32 stride, bool hasAlpha, u8* bits, u32 pitch)
{
    s_LockedCalls.push_back({stride, hasAlpha, pitch});
    bits[0] = 0x5A;
}

// Gives a locked-update bitmap the test callback and dirty rectangles.
void SetDirty(CPlugBitmap* bitmap, bool whole, std::initializer_list<SPlugBitmapRect> rects)
{
    SPlugBitmapVideo* video = bitmap->GetVideoRecord();
    video->m_FrameFunc = &RecordLockedCall;
    video->m_Refresh = whole ? 1 : 0;
    video->m_FrameBuffer = std::make_unique<u8[]>(rects.size() * sizeof(SPlugBitmapRect) + 1);
    std::memcpy(video->m_FrameBuffer.get(), rects.begin(), rects.size() * sizeof(SPlugBitmapRect));
    video->m_Reserved0 = u32(rects.size());
    video->m_Reserved1 = u32(rects.size());
}

// The whole flag first (the rectangles wait), the rectangles at the next
// update, each update sent with one UpdateTexture.
TEST_F(VisionDynamicTextures, LockedUpdateWholeThenRectangles)
{
    Make(RenderProfilePc2());
    s_LockedCalls.clear();
    CPlugBitmap* bitmap = Plain(0.f, CPlugBitmap::Kind_Video);
    const CDx8TextureKeeper* record = CVisionViewportDx8::GetTextureRecord(bitmap);
    ASSERT_EQ(record->m_StorageMode, CDx8TextureKeeper::Storage_SystemCopy);
    SetDirty(bitmap, true, {{0, 0, 2, 2}, {0, 0, 4, 1}});
    Device()->ClearRecords();
    Update({bitmap});
    ASSERT_EQ(s_LockedCalls.size(), 1u);
    EXPECT_EQ(s_LockedCalls[0].m_Stride, record->m_PixelLayout & 0xFF);
    EXPECT_EQ(s_LockedCalls[0].m_HasAlpha, ((record->m_PixelLayout >> 8) & 0xF) != 0);
    EXPECT_EQ(Count("UpdateTexture"), 1u);
    EXPECT_EQ(bitmap->GetVideoRecord()->m_Refresh, 0u);
    EXPECT_EQ(bitmap->GetVideoRecord()->m_Reserved0, 2u);
    EXPECT_EQ(Level(bitmap)->GetRow(0)[0], 0x5A);

    Device()->ClearRecords();
    Update({bitmap});
    EXPECT_EQ(s_LockedCalls.size(), 3u);
    EXPECT_EQ(Count("UpdateTexture"), 1u);
    EXPECT_EQ(bitmap->GetVideoRecord()->m_Reserved0, 0u);

    Device()->ClearRecords();
    Update({bitmap});
    EXPECT_EQ(s_LockedCalls.size(), 3u);
    EXPECT_EQ(Count("UpdateTexture"), 0u);
}

// A video image larger than the device's textures: level 0 is smaller than
// what the callback writes, so the update is skipped, with one log line.
TEST_F(VisionDynamicTextures, LockedUpdateOfAnImageLargerThanItsTextureIsSkipped)
{
    Make(RenderProfileMax2048());
    s_LockedCalls.clear();
    CPlugBitmap* bitmap = Plain(0.f, CPlugBitmap::Kind_Video, 4096, 4);
    ASSERT_EQ(CVisionViewportDx8::GetTextureRecord(bitmap)->GetSkippedLevels(), 1u);
    for (u32 frame = 0; frame < 2; ++frame)
    {
        SetDirty(bitmap, true, {{0, 0, 4, 4}});
        Update({bitmap});
    }
    EXPECT_TRUE(s_LockedCalls.empty());
    EXPECT_EQ(Occurrences("Locked texture update skipped"), 1u);
}

// A shader drawn into every level of a texture, each level cleared first on
// a vendor-0x1002 adapter (whose render targets keep the whole chain); the view
// state is the texture pass's.
TEST_F(VisionDynamicTextures, ShaderTextureClearsEachLevelOnVendor1002)
{
    struct SCase
    {
        SRenderProfile m_Profile;
        u32 m_Levels;
        bool m_Cleared;
    };
    const SCase cases[] = {{RenderProfilePc2(), 3, false}, {RenderProfileVendor1002(), 7, true}};
    for (const SCase& c : cases)
    {
        Make(c.m_Profile);
        CMwNodRef<CPlugBitmap> target(new CPlugBitmap);
        target->InitRenderImage(64, 64, 1, false, CPlugBitmap::Kind_Shader);
        target->SetMipMapOptions(true, false, false, false, false);
        ASSERT_EQ(m_Viewport->BitmapAdd(target.Get()), 1u);
        ASSERT_EQ(CVisionViewportDx8::GetTextureRecord(target.Get())->GetTexture()->GetLevelCount(),
                  c.m_Levels);
        Device()->ClearRecords();
        Update({target.Get()});
        ASSERT_EQ(Device()->GetDraws().size(), c.m_Levels);
        std::vector<u64> clears;
        for (const SRenderCall& call : Device()->GetLog().GetCalls())
            if (call.m_Name == "Clear")
                clears.push_back(call.m_Args[2]);
        EXPECT_EQ(clears, std::vector<u64>(c.m_Cleared ? c.m_Levels : 0, 0xFF8080FFu));
        for (u32 level = 0; level < c.m_Levels; ++level)
        {
            const SRecordedDraw& draw = Device()->GetDraws()[level];
            EXPECT_EQ(draw.m_State.m_RenderTarget.Get(), Level(target.Get(), level));
            EXPECT_EQ(draw.m_State.m_RenderStates[RenderState_CullMode], u32(RenderCull_CCW));
            EXPECT_EQ(draw.m_State.m_RenderStates[RenderState_FogEnable], 0u);
        }
        EXPECT_FALSE(m_Viewport->m_ProjectionMirrorY);
        EXPECT_EQ(m_Viewport->m_IsPickingPossible, 1u);
        EXPECT_FALSE(Dx8StateCache::IsRenderStateLocked(RenderState_FogEnable));
        // The projection is mirrored in x and y into a texture.
        const SRenderMatrix& projection = Device()->GetState().m_Transforms.at(RenderTransform_Projection);
        EXPECT_LT(projection.m[0], 0.f);
        EXPECT_LT(projection.m[5], 0.f);
        target = nullptr;
        m_Viewport = nullptr;
    }
}
} // namespace
