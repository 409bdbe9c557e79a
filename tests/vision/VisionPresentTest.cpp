// The end of a frame: screenshot file, present, lost device, end-of-frame
// updates and the end of the scene; and the surface read into 24-bit rows.
#include "VisionFrameFixture.h"
#include "system/KnvTestUtil.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// Each test gets its own temporary folder as the program's root, with an engine built on it and
// the GameData and Shots folders made in it, so screenshot names resolve inside the folder and a
// name into any other folder, such as Missing, cannot be written.
class VisionPresentTest : public VisionFrameFixture
{
protected:
    void SetUp() override
    {
        VisionFrameFixture::SetUp();
        m_Engine = std::make_unique<CKnvTestEngine>(m_Root);
        std::filesystem::create_directories(m_Root.Native() + "/GameData");
        std::filesystem::create_directories(m_Root.Native() + "/Shots");
    }
    void TearDown() override
    {
        VisionFrameFixture::TearDown();
        m_Engine.reset();
    }
    // Joins with a forward slash, while the viewport's screenshot names use backslashes.
    std::string Native(const std::string& name) const { return m_Root.Native() + "/" + name; }
    static std::vector<u8> ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        // A file that cannot be opened reads as an empty vector, so a missing screenshot fails the
        // size check rather than throwing.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // A frame's end inside its scene.
    void EndFrame()
    {
        // EndFrame ends the scene, so one is begun first; the tests then expect exactly one
        // EndScene and no open scene.
        Device()->BeginScene();
        m_Viewport->EndFrame();
    }

    CSystemTempFolder m_Root;
    std::unique_ptr<CKnvTestEngine> m_Engine;
};

TEST_F(VisionPresentTest, ReadSurfaceConvertsTheListedFormatsBottomUp)
{
    Make(RenderProfilePc2());
    struct SCase
    {
        u32 m_Format;
        std::vector<u8> m_Top;    // first row's pixel bytes
        std::vector<u8> m_Bottom; // last row's pixel bytes
        u8 m_TopBgr[3];
        u8 m_BottomBgr[3];
    };
    // The 16-bit cases read little-endian: {0xFF, 0xFF} is 0xFFFF, whose 5-bit channels of 31
    // widen to 31 << 3 = 248 and whose 6-bit green of 63 widens to 252; {0x1F, 0x00} is 0x001F,
    // blue only, so BGR {248, 0, 0}.
    const SCase cases[] = {
        {RenderFormat_X8R8G8B8, {1, 2, 3, 4}, {5, 6, 7, 8}, {1, 2, 3}, {5, 6, 7}},
        {RenderFormat_A8R8G8B8, {9, 8, 7, 6}, {0, 0, 0, 0}, {9, 8, 7}, {0, 0, 0}},
        {RenderFormat_R5G6B5, {0xFF, 0xFF}, {0x1F, 0x00}, {248, 252, 248}, {248, 0, 0}},
        {RenderFormat_X1R5G5B5, {0xFF, 0x7F}, {0x00, 0x7C}, {248, 248, 248}, {0, 0, 248}},
        // Not converted: zeroes, never the buffer's old bytes.
        {RenderFormat_A4R4G4B4, {0xFF, 0xFF}, {0xFF, 0xFF}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const SCase& c : cases)
    {
        CRenderRef<CRenderSurface> surface;
        ASSERT_EQ(Device()->CreateImageSurface(1, 2, c.m_Format, surface), RenderOk) << c.m_Format;
        std::copy(c.m_Top.begin(), c.m_Top.end(), surface->GetRow(0));
        std::copy(c.m_Bottom.begin(), c.m_Bottom.end(), surface->GetRow(1));
        // Filled with 0xAB so the unconverted format shows that zeroes are written, not left over.
        u8 rows[6];
        std::fill(std::begin(rows), std::end(rows), 0xAB);
        // The surface is 1 pixel by 2 rows, so 6 bytes hold both rows; with true the bottom row
        // comes first, and the call returns 1.
        EXPECT_EQ(CVisionViewportDx8::ReadSurfaceRgb(surface.Get(), rows, true), 1u);
        EXPECT_EQ(std::vector<u8>(rows, rows + 3), std::vector<u8>(c.m_BottomBgr, c.m_BottomBgr + 3))
            << c.m_Format;
        EXPECT_EQ(std::vector<u8>(rows + 3, rows + 6), std::vector<u8>(c.m_TopBgr, c.m_TopBgr + 3))
            << c.m_Format;
        // With false the rows stay top first, so the first three bytes are the top row.
        CVisionViewportDx8::ReadSurfaceRgb(surface.Get(), rows, false);
        EXPECT_EQ(std::vector<u8>(rows, rows + 3), std::vector<u8>(c.m_TopBgr, c.m_TopBgr + 3)) << c.m_Format;
        EXPECT_FALSE(surface->IsLocked());
    }
}

TEST_F(VisionPresentTest, ScreenShotWritesOneTgaOfTheBackBuffer)
{
    CVisionViewportDx8* viewport = Make(RenderProfilePc2(), 64, 32);
    // The recording backend fills the target's memory on Clear.
    ASSERT_EQ(Device()->Clear(0, nullptr, RenderClear_Target, 0x00336699u, 1.f, 0), RenderOk);
    CRenderSurface* back = viewport->GetRenderTargets().front().m_Color.Get();
    // Row 31 is the last of the 32, and 4 bytes per pixel put the second pixel at offset 4.
    u8* marked = back->GetRow(31) + 4; // bottom row, second pixel
    marked[0] = 0x10;
    marked[1] = 0x20;
    marked[2] = 0x30;
    viewport->m_ScreenShotFileName = "Shots\\Shot0000";
    viewport->ScreenShotDoCapture();
    // The second request adds nothing: one file is written, and the request is cleared by the
    // frame's end.
    viewport->ScreenShotDoCapture();
    EndFrame();
    EXPECT_FALSE(viewport->m_ScreenShotRequest);

    const std::vector<u8> file = ReadFile(Native("Shots/Shot0000.tga"));
    // An uncompressed true-colour TGA header: width 64 and height 32 as little-endian 16-bit
    // values, 24 bits per pixel, and descriptor 0, so rows run bottom up.
    const std::vector<u8> header = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 0, 32, 0, 24, 0};
    // 18 header bytes plus 64 * 32 pixels of 3 bytes, 6162 in all.
    ASSERT_EQ(file.size(), 18u + 64 * 32 * 3);
    EXPECT_EQ(std::vector<u8>(file.begin(), file.begin() + 18), header);
    // Bottom row first: the marked pixel second, then the clear colour everywhere.
    for (u32 i = 0; i < 64 * 32; ++i)
    {
        const u8* p = file.data() + 18 + i * 3;
        const bool isMarked = i == 1;
        // The clear colour 0x00336699 is stored as B 0x99, G 0x66, R 0x33.
        EXPECT_EQ(p[0], isMarked ? 0x10 : 0x99) << i;
        EXPECT_EQ(p[1], isMarked ? 0x20 : 0x66) << i;
        EXPECT_EQ(p[2], isMarked ? 0x30 : 0x33) << i;
    }
    // Both requests were one: the next frame writes nothing.
    std::filesystem::remove(Native("Shots/Shot0000.tga"));
    EndFrame();
    EXPECT_FALSE(std::filesystem::exists(Native("Shots/Shot0000.tga")));
    // A successful capture logs no message naming the screen shot.
    EXPECT_EQ(Occurrences("Screen shot"), 0u);
}

TEST_F(VisionPresentTest, ScreenShotFailuresAreLoggedAndTheFrameGoesOn)
{
    CVisionViewportDx8* viewport = Make(RenderProfilePc2());
    // No Missing folder is made by SetUp, so the write fails.
    viewport->m_ScreenShotFileName = "Missing\\Shot0000";
    viewport->ScreenShotDoCapture();
    EndFrame();
    EXPECT_EQ(Occurrences("Screen shot file can't be written\r\n"), 1u);
    // The failed capture still lets the frame present and end its scene once each.
    EXPECT_EQ(Count("Present"), 1u);
    EXPECT_EQ(Count("EndScene"), 1u);

    // Names that would leave the program's folder write nothing.
    for (const char* name : {"..\\Escaped", "\\Rooted", "C:Drive", "Shots\\..\\..\\Up"})
    {
        // Emptying the captured output makes each name's count start at zero.
        m_Output.str("");
        viewport->m_ScreenShotFileName = name;
        viewport->ScreenShotDoCapture();
        EndFrame();
        EXPECT_EQ(Occurrences("Screen shot file name refused"), 1u) << name;
    }
    EXPECT_FALSE(
        std::filesystem::exists(std::filesystem::path(m_Root.Native()).parent_path() / "Escaped.tga"));
    EXPECT_FALSE(viewport->m_ScreenShotRequest);
}

TEST_F(VisionPresentTest, PresentBeforeEndSceneAndUpdatesWithDitheringOff)
{
    CVisionViewportDx8* viewport = Make(RenderProfilePc2());
    // Dithering is on before the frame; the expected order shows it turned off and back on between
    // Present and EndScene.
    Dx8StateCache::SetRenderState(CVisionViewportDx8::State_DitherEnable, 1);
    CMwNodRef<CPlugBitmap> specular(new CPlugBitmap);
    specular->SetDynamicKind(CPlugBitmap::Kind_Specular);
    viewport->m_PendingBitmaps.push_back(specular.Get());
    // Only the calls made by EndFrame are then recorded.
    Device()->ClearRecords();
    EndFrame();

    std::vector<std::string> order;
    for (const SRenderCall& call : Device()->GetLog().GetCalls())
        if (call.m_Name == "Present" || call.m_Name == "EndScene" ||
            (call.m_Name == "SetRenderState" && call.m_Args[0] == CVisionViewportDx8::State_DitherEnable))
            order.push_back(call.m_Name +
                            (call.m_Name == "SetRenderState" ? std::to_string(call.m_Args[1]) : ""));
    EXPECT_EQ(order, (std::vector<std::string>{"Present", "SetRenderState0", "SetRenderState1", "EndScene"}));
    // The pending specular bitmap is handled and dropped by the frame's end.
    EXPECT_TRUE(viewport->m_PendingBitmaps.empty());
    EXPECT_EQ(viewport->GetRenderTargets().size(), 1u);
    EXPECT_FALSE(Device()->IsInScene());
}

TEST_F(VisionPresentTest, LostDeviceAtPresent)
{
    CVisionViewportDx8* viewport = Make(RenderProfilePc2());
    // The first Present reports the device as lost.
    System()->m_Profile.m_Faults.m_PresentLostCalls = 1;
    CMwNodRef<CPlugBitmap> specular(new CPlugBitmap);
    specular->SetDynamicKind(CPlugBitmap::Kind_Specular);
    viewport->m_PendingBitmaps.push_back(specular.Get());
    EndFrame();
    EXPECT_EQ(Occurrences("!! DEVICE LOST !!\r\n"), 1u);
    EXPECT_TRUE(viewport->m_DeviceInfo.m_IsDeviceLost);
    // A lost device leaves the viewport with no render targets.
    EXPECT_TRUE(viewport->GetRenderTargets().empty());
    // The dynamic textures wait for a later frame; the scene still ends.
    EXPECT_EQ(viewport->m_PendingBitmaps.size(), 1u);
    EXPECT_EQ(Count("EndScene"), 1u);
}
} // namespace
