// Device creation of the Direct3D viewport on the recording backend's
// profiles: formats per desktop, multisampling, vertex processing, the
// corrections, the status text and log lines, the mode table, and the
// device's life (reset, resize, restore, full screen, gamma).
#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/nod/MwNod.h"
#include "platform/MessageBox.h"
#include "platform/render/RecordingDevice.h"
#include "platform/render/RenderStartup.h"
#include "system/SystemWindow.h"
#include "vision/Dx8Format.h"
#include "vision/Dx8Processor.h"
#include "vision/Dx8StateCache.h"
#include "vision/VisionViewportDx8.h"

#include "TestTempPath.h"
#include "VisionFrameFixture.h"

#include "plug/shader/PlugShader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// One message box caught by the hook installed in SetUp, with its text and its caption. Boxes are
// kept in call order, so a test can check both how many came and what each one said.
struct SBox
{
    std::string m_Text;
    std::string m_Caption;
};

// A viewport on a window of the given client size, made by Init against the
// profile; the log's output, the log file and the message boxes are captured.
class VisionDeviceTest : public VisionFrameFixture
{
protected:
    // Opens a log file of the test's own in the temp directory and routes platform message boxes
    // into m_Boxes instead of showing them. Tests can then read back the file and the boxes after
    // Init.
    void SetUp() override
    {
        VisionFrameFixture::SetUp();
        m_LogFile = TestTempPath("vision_device_test.log");
        OpenLogFile(m_LogFile.c_str(), false);
        SetPlatformMessageBoxHook(
            [this](const char* text, const char* caption, EPlatformMessageBoxIcon) {
                m_Boxes.push_back({text, caption});
            });
    }
    // The base fixture tears down first, while the log file is still open. Only then is the file
    // closed and deleted, so the next test starts from a new file.
    void TearDown() override
    {
        VisionFrameFixture::TearDown();
        CloseLogFile();
        std::remove(m_LogFile.c_str());
    }

    // The startup profile is set before the viewport exists, and the window size and windowed
    // multisample index before Init, because Init creates the device from all three. Assigning
    // m_Viewport drops any viewport an earlier Make left there.
    CVisionViewportDx8* Make(const SRenderProfile& profile, u32 width = 640, u32 height = 480,
                             u32 multiSampleIndex = 0)
    {
        SetRenderStartupProfile(profile);
        m_Window->m_SizeX = width;
        m_Window->m_SizeY = height;
        m_Viewport = new CVisionViewportDx8;
        m_Viewport->m_WindowedMultiSampleIndex = multiSampleIndex;
        m_Viewport->Init(m_Window.Get());
        return m_Viewport.Get();
    }
    // Closes the log's file before reading so that everything written so far is in it. Reads in
    // binary to keep the "\r\n" endings the expectations compare, then reopens the file the way
    // SetUp did so later lines still reach a file.
    std::string FileText()
    {
        GetLog().CloseFile();
        std::ifstream in(m_LogFile, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        OpenLogFile(m_LogFile.c_str(), false);
        return text;
    }
    bool Logged(const std::string& line) const { return m_Output.str().find(line) != std::string::npos; }

    std::string m_LogFile;
    std::vector<SBox> m_Boxes;
};

TEST(Dx8FormatTest, NamesAndSizes)
{
    struct SCase
    {
        u32 m_Format;
        const char* m_Name;
        u32 m_Bytes;
    };
    // RenderFourCC puts its first character in the low byte: 'A','B','C','{' packs to 0x7B434241,
    // which is the value the unknown-format text prints in eight hex digits.
    const SCase cases[] = {
        {20, "R8G8B8", 3},
        {21, "A8R8G8B8", 4},
        {23, "R5G6B5", 2},
        {27, "R3G3B2", 1},
        {30, "X4R4G4B4", 2},
        {40, "A8P8", 2},
        {41, "P8", 1},
        {52, "A4L4", 1},
        {62, "X8L8V8U8", 4},
        {65, "W11V11U10", 4},
        {70, "Uknowned D3DFormat (0x00000046)", 2},
        {71, "D32", 4},
        {73, "D15S1", 2},
        {79, "D24X4S4", 4},
        {80, "D16", 2},
        {RenderFormat_DXT1, "DXT1", 0},
        {RenderFormat_YUY2, "YUY2", 0},
        {RenderFormat_UYVY, "UYVY", 0},
        {RenderFormat_NVHS, "NVHS (HILO signed)", 0},
        {RenderFormat_NVHU, "NVHU (HILO unsigned)", 0},
        {RenderFourCC('A', 'T', 'I', '2'), "4CC[ATI2]", 0},
        // A high byte of '{' (123) is outside the code range; a low byte of ' ' too.
        {RenderFourCC('A', 'B', 'C', '{'), "Uknowned D3DFormat (0x7B434241)", 0},
        {RenderFourCC(' ', 'B', 'C', 'D'), "Uknowned D3DFormat (0x44434220)", 0},
        {31, "Uknowned D3DFormat (0x0000001F)", 0},
    };
    for (const SCase& c : cases)
    {
        CFastString name;
        Dx8FormatName(name, c.m_Format);
        EXPECT_STREQ(name.GetText(), c.m_Name) << c.m_Format;
        EXPECT_EQ(Dx8FormatBytesPerPixel(c.m_Format), c.m_Bytes) << c.m_Format;
    }
}

// Only the vendor text "GenuineIntel" together with bit 25 of the given feature word yields 1. The
// second case sets every bit but 25; the third has the bit but another vendor.
TEST(Dx8ProcessorTest, VendorAndSseBit)
{
    EXPECT_EQ(Dx8IsGenuineIntelWithSse("GenuineIntel", 1u << 25), 1u);
    EXPECT_EQ(Dx8IsGenuineIntelWithSse("GenuineIntel", ~(1u << 25)), 0u);
    EXPECT_EQ(Dx8IsGenuineIntelWithSse("AuthenticAMD", 1u << 25), 0u);
    // The processor's own answer is one of the two.
    EXPECT_LE(Dx8IsGenuineIntelWithSse(), 1u);
}

TEST_F(VisionDeviceTest, FormatsPerDesktop)
{
    struct SCase
    {
        u32 m_Desktop;
        u32 m_BackBuffer; // 0: no device
        const char* m_Box;
    };
    // An X1R5G5B5 desktop still ends with an R5G6B5 back buffer. A 24-bit desktop makes no device
    // and shows one box, while P8 makes no device and shows no box.
    const SCase cases[] = {
        {RenderFormat_X8R8G8B8, RenderFormat_X8R8G8B8, nullptr},
        {RenderFormat_R5G6B5, RenderFormat_R5G6B5, nullptr},
        {RenderFormat_X1R5G5B5, RenderFormat_R5G6B5, nullptr},
        {RenderFormat_R8G8B8, 0, "Please choose a non-24 bit desktop color setting (16 or 32 bit)."},
        {RenderFormat_P8, 0, nullptr},
    };
    for (const SCase& c : cases)
    {
        // Clears the boxes left by the previous case so that each case's count starts at zero.
        m_Boxes.clear();
        SRenderProfile profile = RenderProfilePc2();
        profile.m_DesktopMode.m_Format = c.m_Desktop;
        CVisionViewportDx8* viewport = Make(profile);
        EXPECT_EQ(viewport->GetDevice() != nullptr, c.m_BackBuffer != 0) << c.m_Desktop;
        if (c.m_BackBuffer != 0)
        {
            EXPECT_EQ(viewport->m_PresentParams.m_BackBufferFormat, c.m_BackBuffer);
            EXPECT_EQ(viewport->m_PresentParams.m_AutoDepthStencilFormat, u32(RenderFormat_D24S8));
            // 32 colour bits only for the X8R8G8B8 back buffer, and 16 for both 16-bit ones.
            EXPECT_EQ(viewport->m_ColorBits, c.m_BackBuffer == RenderFormat_X8R8G8B8 ? 32u : 16u);
            EXPECT_FALSE(viewport->m_DeviceInfo.m_IsDeviceLost);
        }
        if (c.m_Box != nullptr)
        {
            ASSERT_EQ(m_Boxes.size(), 1u);
            EXPECT_EQ(m_Boxes[0].m_Text, c.m_Box);
            EXPECT_EQ(m_Boxes[0].m_Caption, "DirectX initialisation failed");
        }
        else
            EXPECT_TRUE(m_Boxes.empty()) << c.m_Desktop;
    }
}

TEST_F(VisionDeviceTest, SixteenBitBackBufferFallsBackToX1R5G5B5)
{
    // The desktop is R5G6B5, but this back-buffer list does not offer it, so creation settles on
    // X1R5G5B5, the only 16-bit format left in the list.
    SRenderProfile profile = RenderProfilePc2();
    profile.m_DesktopMode.m_Format = RenderFormat_R5G6B5;
    profile.m_BackBufferFormats = {RenderFormat_X8R8G8B8, RenderFormat_X1R5G5B5};
    EXPECT_EQ(Make(profile)->m_PresentParams.m_BackBufferFormat, u32(RenderFormat_X1R5G5B5));
}

TEST_F(VisionDeviceTest, StatusTextAndLogLinesOfOneProfile)
{
    CVisionViewportDx8* viewport = Make(RenderProfilePc2());
    ASSERT_NE(viewport->GetDevice(), nullptr);
    // 60 MiB of card memory plus the 1024 x 768 x 4 desktop; 128 MiB non-local.
    const char* status = "[D3D8 Hard PC2 63+128Mb 32bC0bA 24bZ 8bS 60Hz]";
    EXPECT_STREQ(viewport->GetStatusText().GetText(), status);
    EXPECT_STREQ(m_Window->m_StatusString.GetText(), status);
    EXPECT_EQ(m_Output.str(), "CVisionViewportDx8:: DirectX 8.1 initialisation succeded.\r\n");
    EXPECT_EQ(FileText(), "DirectX SDK 8.1, Runtime 8.1 on \"Recording adapter PC2\"(0x10DE,0x201) with "
                          "6.14.10.4403(recording.dll) driver.\r\n");
    // The card total of 63 MiB is the 63 in the status text. The windowed total is the 60 MiB left
    // once the 3 MiB desktop is taken out.
    EXPECT_EQ(viewport->m_VideoByteCardTotal, 63u << 20);
    EXPECT_EQ(viewport->m_VideoByteWindTotal, 60 << 20);
    // Windowed: the budget less the back buffer and its depth buffer (640 x 480 x 4 each).
    EXPECT_EQ(viewport->m_VideoByteFrontBackDepth, 2u * 640 * 480 * 4);
    // The free budget is signed: 62,914,560 less 2 x 1,228,800 gives 60,456,960 bytes.
    EXPECT_EQ(viewport->m_VideoByteFree, s32((60u << 20) - 2u * 640 * 480 * 4));
}

// The runtime's version in the file line, and the debug line of the library
// that could not be loaded.
TEST_F(VisionDeviceTest, RuntimeVersionAndItsDebugLines)
{
    struct SCase
    {
        u32 m_Version;
        const char* m_Runtime;
        const char* m_Debug;
    };
    // The version word prints its high byte as major and its low byte as minor: 0x801 reads 8.1,
    // 0x800 reads 8.0 and 0 reads 0.0. Only the 8.1 runtime leaves nothing on stderr.
    const SCase cases[] = {{0, "Runtime 0.0 on", "Couldn't LoadLibrary D3D8.DLL\r\n"},
                           {0x800, "Runtime 8.0 on", "Couldn't LoadLibrary dpnhpast.dll\r\n"},
                           {0x801, "Runtime 8.1 on", ""}};
    for (const SCase& c : cases)
    {
        SRenderProfile profile = RenderProfilePc2();
        profile.m_RuntimeVersion = c.m_Version;
        // The debug lines go to stderr, which is captured around Make alone.
        testing::internal::CaptureStderr();
        CVisionViewportDx8* viewport = Make(profile);
        const std::string debug = testing::internal::GetCapturedStderr();
        ASSERT_NE(viewport->GetDevice(), nullptr) << c.m_Version;
        EXPECT_EQ(debug, c.m_Debug) << c.m_Version;
        EXPECT_NE(FileText().find(c.m_Runtime), std::string::npos) << c.m_Version;
        // Drops this case's viewport so that the next case's Make starts without one.
        m_Viewport = nullptr;
    }
}

TEST_F(VisionDeviceTest, PartialMebibytesCountWholeAndNoCardMemoryTakesTextureMemory)
{
    SRenderProfile profile = RenderProfilePc2();
    // The first three card-memory counters are zeroed and the last holds 1 MiB plus one byte; the
    // status shows it as 2 Mb, so a partial mebibyte counts whole.
    profile.m_VideoMemory[0] = profile.m_VideoMemory[1] = profile.m_VideoMemory[2] = 0;
    profile.m_VideoMemory[3] = (1u << 20) + 1;
    CVisionViewportDx8* viewport = Make(profile);
    // With no card memory the 190 MiB card total comes from the profile's texture memory, and 187
    // MiB is that total less the 3 MiB desktop.
    EXPECT_EQ(viewport->m_VideoByteCardTotal, 190u << 20);
    EXPECT_EQ(viewport->m_VideoByteWindTotal, 187 << 20);
    EXPECT_STREQ(viewport->GetStatusText().GetText(), "[D3D8 Hard PC2 190+2Mb 32bC0bA 24bZ 8bS 60Hz]");
}

// The windowed budget is the card total less the desktop, signed: 2 MiB of
// texture memory beside a 3 MiB desktop (1024 x 768 x 4) leave -1 MiB, and the
// free budget goes on from there.
TEST_F(VisionDeviceTest, WindowedBudgetFallsBelowZero)
{
    SRenderProfile profile = RenderProfilePc2();
    for (u32& bytes : profile.m_VideoMemory)
        bytes = 0;
    profile.m_TextureMemory = 2u << 20;
    CVisionViewportDx8* viewport = Make(profile);
    ASSERT_NE(viewport->GetDevice(), nullptr);
    EXPECT_EQ(viewport->m_VideoByteCardTotal, 2u << 20);
    EXPECT_EQ(viewport->m_VideoByteWindTotal, -(1 << 20));
    EXPECT_EQ(viewport->m_VideoByteFrontBackDepth, 2u * 640 * 480 * 4);
    // Worked: 2 MiB less the 3 MiB desktop is -1,048,576. Less the two 1,228,800-byte buffers,
    // that gives -3,506,176.
    EXPECT_EQ(viewport->m_VideoByteFree, -(1 << 20) - 2 * 640 * 480 * 4);
}

TEST_F(VisionDeviceTest, DeviceWithoutDepthBuffer)
{
    SRenderProfile profile = RenderProfileNoDepthNeeded();
    profile.m_Formats.clear(); // no depth format at all: none is asked for
    profile.AddSupport(RenderFormat_X8R8G8B8, RenderSupport_RtSurface | RenderSupport_Texture);
    CVisionViewportDx8* viewport = Make(profile);
    ASSERT_NE(viewport->GetDevice(), nullptr);
    EXPECT_EQ(viewport->m_PresentParams.m_EnableAutoDepthStencil, 0u);
    // Only the back buffer's format was checked for multisampling.
    for (const SRenderCall& call : System()->m_Log.GetCalls())
    {
        if (call.m_Name == "CheckDeviceMultiSampleType")
        {
            EXPECT_EQ(call.m_Args[2], u64(RenderFormat_X8R8G8B8));
        }
    }
    // Multisample indices 0, 1 and 2 map to 0, 2 and 4 samples, and the names run in parallel with
    // them.
    EXPECT_EQ(viewport->m_MultiSampleTypes, (std::vector<u32>{0, 2, 4}));
    EXPECT_STREQ(viewport->m_MultiSampleNames[2].GetText(), "4 samples");
    // The tiled vendor also loses table fog.
    EXPECT_EQ(viewport->m_DeviceCaps.m_HalCaps.m_RasterCaps & 0x100, 0u);

    // Clears the captured output so that only LogDeviceError's lines are compared.
    m_Output.str("");
    // LogDeviceError appends the error's name to the given prefix and closes the parenthesis. It
    // then adds tab-indented lines for the window mode and size, the colour format and the
    // depth-stencil, each ending in "\r\n".
    viewport->LogDeviceError(viewport->m_PresentParams, RenderErr_OutOfVideoMemory, "CreateDevice fails (");
    EXPECT_EQ(m_Output.str(), "CreateDevice fails (D3DERR_OUTOFVIDEOMEMORY)\r\n\tWindowed 640x480\r\n"
                              "\tColor=X8R8G8B8\r\n\tDepthStencil=Null (Tiled Based GPU)\r\n");
    // The echo puts the same lines in the log file.
    EXPECT_NE(FileText().find("\tDepthStencil=Null (Tiled Based GPU)\r\n"), std::string::npos);
}

TEST_F(VisionDeviceTest, AntialiasFallsBackOneStepAtATime)
{
    SRenderProfile profile = RenderProfilePc2();
    profile.m_Faults.m_OutOfMemoryWhenMultisampled = true;
    // With the fault, every multisampled CreateDevice runs out of memory. Asking for index 2 (4
    // samples) costs one try at index 2, one at index 1 and the plain one that succeeds: three
    // creates and two retry lines.
    CVisionViewportDx8* viewport = Make(profile, 640, 480, 2);
    ASSERT_NE(viewport->GetDevice(), nullptr);
    size_t creates = 0;
    for (const SRenderCall& call : System()->m_Log.GetCalls())
        creates += call.m_Name == "CreateDevice";
    EXPECT_EQ(creates, 3u);
    const std::string retry = "The device is out of memory => try to skip antialias\r\n";
    // Only the first two lines are compared, since more output may follow them.
    EXPECT_EQ(m_Output.str().substr(0, 2 * retry.size()), retry + retry);
    EXPECT_EQ(viewport->m_MultiSampleIndex, 0u);
    EXPECT_EQ(viewport->m_WindowedMultiSampleIndex, 0u);
}

TEST_F(VisionDeviceTest, OutOfRangeSettingsIndicesAreClamped)
{
    SRenderProfile profile = RenderProfilePc2();
    // Index 9 lies past the three entries and is clamped to the last one, 2, which is 4 samples.
    CVisionViewportDx8* viewport = Make(profile, 640, 480, 9);
    ASSERT_NE(viewport->GetDevice(), nullptr);
    EXPECT_EQ(viewport->m_MultiSampleIndex, 2u);
    EXPECT_EQ(viewport->m_PresentParams.m_MultiSampleType, 4u);

    // A full-screen refresh index outside its list takes the default rate.
    viewport->m_IsFullScreen = 1;
    viewport->m_FullScreenRefreshIndex = 7;
    viewport->m_FullScreenModeIndex = 2;
    viewport->m_FullScreenModeWord = 1;
    viewport->m_FullScreenMultiSampleIndex = 40;
    // The refresh index 7 is outside its list, so the rate is 0. The full-screen multisample index
    // 40 is clamped to 2 just as the windowed one was.
    ASSERT_EQ(viewport->SetupPresentParameters(nullptr), 1u);
    EXPECT_EQ(viewport->m_PresentParams.m_FullScreenRefreshRate, 0u);
    EXPECT_EQ(viewport->m_FullScreenMultiSampleIndex, 2u);
    // An index inside the list picks its rate: index 2 gives 85 Hz.
    viewport->m_FullScreenRefreshIndex = 2;
    ASSERT_EQ(viewport->SetupPresentParameters(nullptr), 1u);
    EXPECT_EQ(viewport->m_PresentParams.m_FullScreenRefreshRate, 85u);
}

TEST_F(VisionDeviceTest, ModeTableKeepsOneRecordPerSize)
{
    SRenderProfile profile = RenderProfilePc2();
    // Four of the five modes are 1024 x 768; they fold into one record, first because that size
    // comes first. The X8R8G8B8 and A8R8G8B8 entries give 75 and 85 in m_Refresh32, while both
    // R5G6B5 entries put 60 in m_RefreshOther, the duplicate kept.
    profile.m_Modes = {{1024, 768, 60, RenderFormat_R5G6B5},
                       {1024, 768, 75, RenderFormat_X8R8G8B8},
                       {800, 600, 60, RenderFormat_X8R8G8B8},
                       {1024, 768, 85, RenderFormat_A8R8G8B8},
                       {1024, 768, 60, RenderFormat_R5G6B5}};
    CVisionViewportDx8* viewport = Make(profile);
    ASSERT_EQ(viewport->m_DisplayModes.size(), 2u);
    const CVisionViewportDx8::SDisplayMode& mode = viewport->m_DisplayModes[0];
    EXPECT_EQ(mode.m_Words[0], 1024u);
    EXPECT_EQ(mode.m_Words[1], 768u);
    EXPECT_EQ(mode.m_Refresh32, (std::vector<u32>{75, 85}));
    EXPECT_EQ(mode.m_RefreshOther, (std::vector<u32>{60, 60}));
    EXPECT_STREQ(viewport->m_DisplayModeNames[1].GetText(), "800x600");
    // The full-screen choice is the desktop's mode.
    EXPECT_EQ(viewport->m_FullScreenModeIndex, 0u);
    EXPECT_EQ(viewport->m_FullScreenModeWord, 1u);
    // -1 means no full-screen refresh rate has been picked yet.
    EXPECT_EQ(viewport->m_FullScreenRefreshIndex, -1);

    m_Boxes.clear();
    // An empty mode list makes Init fail, with no device and a single box whose text quotes 'No
    // display modes found.'
    profile.m_Modes.clear();
    EXPECT_EQ(Make(profile)->GetDevice(), nullptr);
    ASSERT_EQ(m_Boxes.size(), 1u);
    EXPECT_EQ(m_Boxes[0].m_Caption, "DirectX Initialisation");
    EXPECT_EQ(m_Boxes[0].m_Text,
              "DirectX 8.1 initialisation failed !\r\n   'No display modes found.'\r\n\r\n"
              "Please check if this version of DirectX is properly installed on your computer.");
}

TEST_F(VisionDeviceTest, VertexProcessingChoice)
{
    // Each case sets two device-info flags before Init. It then reads the creation flags in
    // CreateDevice's fourth argument, the processing kind chosen and whether the pure flag
    // survived. Afterwards the soft flag is set exactly when processing is software.
    struct SCase
    {
        SRenderProfile m_Profile;
        bool m_Soft;
        bool m_Pure;
        u32 m_Flags;
        u32 m_Processing;
        bool m_PureAfter;
    };
    SRenderProfile pc1 = RenderProfilePc1();
    pc1.m_HalCaps.m_DevCaps |= 0x100000; // level 1 with a pure device
    const SCase cases[] = {
        {RenderProfilePc2(), false, true, 0x50, CVisionViewportDx8::Processing_Hardware, true},
        {RenderProfilePc2(), false, false, 0x80, CVisionViewportDx8::Processing_Mixed, false},
        {RenderProfilePc2(), true, true, 0x20, CVisionViewportDx8::Processing_Software, false},
        {RenderProfilePc0(), false, true, 0x20, CVisionViewportDx8::Processing_Software, false},
        {RenderProfilePc1(), false, true, 0x80, CVisionViewportDx8::Processing_Mixed, false},
        {pc1, false, true, 0x50, CVisionViewportDx8::Processing_Hardware, true},
    };
    for (const SCase& c : cases)
    {
        SetRenderStartupProfile(c.m_Profile);
        // The viewport is built here rather than through Make, because both flags must be set on
        // it before Init.
        m_Viewport = new CVisionViewportDx8;
        m_Viewport->m_DeviceInfo.m_IsSoftVertexProcess = c.m_Soft;
        m_Viewport->m_DeviceInfo.m_IsPureDevice = c.m_Pure;
        m_Window->m_SizeX = 640;
        m_Window->m_SizeY = 480;
        m_Viewport->Init(m_Window.Get());
        ASSERT_NE(m_Viewport->GetDevice(), nullptr) << c.m_Profile.m_Name;
        const SRenderCall* create = System()->m_Log.Last("CreateDevice");
        ASSERT_NE(create, nullptr);
        EXPECT_EQ(create->m_Args[3], c.m_Flags) << c.m_Profile.m_Name << c.m_Soft << c.m_Pure;
        EXPECT_EQ(m_Viewport->m_VertexProcessing, c.m_Processing);
        EXPECT_EQ(m_Viewport->m_DeviceInfo.m_IsPureDevice, c.m_PureAfter);
        EXPECT_EQ(m_Viewport->m_DeviceInfo.m_IsSoftVertexProcess,
                  c.m_Processing == CVisionViewportDx8::Processing_Software);
    }
    // Level 1 with a pure device gives up vertex-shader emulation.
    EXPECT_EQ(m_Viewport->m_IsVertexShaderEmulationEnable, 0u);
}

TEST_F(VisionDeviceTest, Corrections)
{
    SRenderProfile profile = RenderProfilePc1(); // three stages and three textures
    // The vertex-shader version comes back with its low word cleared, 0xFFFE0101 becoming
    // 0xFFFE0000.
    profile.m_HalCaps.m_VertexShaderVersion = 0xFFFE0101;
    profile.m_HalCaps.m_PixelShaderVersion = 0xFFFF0000;
    CVisionViewportDx8* viewport = Make(profile);
    ASSERT_NE(viewport->GetDevice(), nullptr);
    const SRenderCaps& hal = viewport->m_DeviceCaps.m_HalCaps;
    EXPECT_EQ(hal.m_VertexShaderVersion, 0xFFFE0000u);
    // The three stages and three textures of this profile are cut to two, in both the hal caps and
    // the soft caps.
    EXPECT_EQ(hal.m_MaxTextureBlendStages, 2u);
    EXPECT_EQ(hal.m_MaxSimultaneousTextures, 2u);
    EXPECT_EQ(viewport->m_DeviceCaps.m_SoftCaps.m_MaxSimultaneousTextures, 2u);
    EXPECT_NE(hal.m_RasterCaps & 0x100, 0u); // table fog stays on other vendors
}

TEST_F(VisionDeviceTest, SmallWindowMakesNoDeviceAndResizeKeepsIt)
{
    // A window 10 pixels high makes no device and leaves no startup system behind.
    EXPECT_EQ(Make(RenderProfilePc2(), 640, 10)->GetDevice(), nullptr);
    EXPECT_EQ(GetRenderStartupSystem(), nullptr);

    CVisionViewportDx8* viewport = Make(RenderProfilePc2());
    CRenderDevice* device = viewport->GetDevice();
    ASSERT_NE(device, nullptr);
    // Shrinking an existing device's window to 10 is refused: ResizeDevice returns 0, keeps the
    // same device and issues no Reset.
    m_Window->m_SizeY = 10;
    m_Window->m_HasSizeChanged = 1;
    viewport->OnWindowChanged();
    EXPECT_EQ(viewport->ResizeDevice(), 0u);
    EXPECT_EQ(viewport->GetDevice(), device);
    EXPECT_EQ(Device()->GetLog().Count("Reset"), 0u);

    // Growing the window to 300 through OnWindowChanged issues exactly one Reset, and the device
    // is not lost.
    m_Window->m_SizeY = 300;
    viewport->OnWindowChanged();
    EXPECT_EQ(Device()->GetLog().Count("Reset"), 1u);
    EXPECT_FALSE(viewport->m_DeviceInfo.m_IsDeviceLost);
}

TEST_F(VisionDeviceTest, ResetFallsBackFromFourSamplesToNone)
{
    CVisionViewportDx8* viewport = Make(RenderProfilePc2(), 640, 480, 2);
    ASSERT_EQ(viewport->m_PresentParams.m_MultiSampleType, 4u);
    // The fault is switched on only after creation, so only the Reset sees it. It steps down from
    // index 2 to 1 to 0 and prints two lines.
    System()->m_Profile.m_Faults.m_OutOfMemoryWhenMultisampled = true;
    m_Output.str("");
    EXPECT_EQ(viewport->ResizeDevice(), 1u);
    EXPECT_EQ(viewport->m_MultiSampleIndex, 0u);
    EXPECT_EQ(viewport->m_WindowedMultiSampleIndex, 0u);
    EXPECT_EQ(viewport->m_PresentParams.m_MultiSampleType, 0u);
    EXPECT_EQ(m_Output.str(), "The device is out of memory => try to skip antialias\r\n"
                              "The device is out of memory => try to skip antialias\r\n");
}

TEST_F(VisionDeviceTest, CreationAndResetRebuildTheStateCache)
{
    CVisionViewportDx8* viewport = Make(RenderProfilePc2());
    ASSERT_NE(viewport->GetDevice(), nullptr);
    EXPECT_EQ(Dx8StateCache::GetDevice(), viewport->GetDevice());
    EXPECT_TRUE(Dx8StateCache::IsRenderStateTracked(RenderState_AlphaFunc));
    // Creation binds the state cache to the new device. The cache's stage limit is the device's
    // blend stages, capped at 8.
    EXPECT_EQ(Dx8StateCache::GetStageLimit(), std::min(viewport->m_ActiveCaps->m_MaxTextureBlendStages, 8u));

    // A locked render state and a changed stage state are set before the reset. The reset unlocks
    // the state and puts back defaults in both the cache and the device: fog 0, and stage 1 colour
    // op disabled.
    Dx8StateCache::LockRenderState(RenderState_FogEnable, 1);
    Dx8StateCache::SetStageState(1, RenderStage_ColorOp, RenderTop_Add);
    EXPECT_EQ(viewport->ResizeDevice(), 1u);
    EXPECT_FALSE(Dx8StateCache::IsRenderStateLocked(RenderState_FogEnable));
    EXPECT_EQ(Dx8StateCache::GetRenderState(RenderState_FogEnable), 0u);
    EXPECT_EQ(Dx8StateCache::GetStageState(1, RenderStage_ColorOp), u32(RenderTop_Disable));
    EXPECT_EQ(Device()->GetState().m_StageStates[1][RenderStage_ColorOp], u32(RenderTop_Disable));
    EXPECT_EQ(Device()->GetState().m_RenderStates[RenderState_FogEnable], 0u);
}

TEST_F(VisionDeviceTest, RestoreAttemptsEveryThreeSecondsOfFrameTime)
{
    // Reuses a scheduler if one exists, and creates one (deleted at the end) only when none does.
    // The fixed timer step makes the three-second wait a fixed number of calls.
    CMwCmdBufferCore* scheduler = CMwCmdBufferCore::GetInstance();
    const bool ownScheduler = scheduler == nullptr;
    if (ownScheduler)
        scheduler = CMwCmdBufferCore::CreateInstance();
    scheduler->GetTimer().StepFixed(100);

    CVisionViewportDx8* viewport = Make(RenderProfilePc2());
    ASSERT_NE(viewport->GetDevice(), nullptr);
    // One Reset failure during ResizeDevice leaves the device lost and logs the DEVICE LOST line
    // with the error name.
    System()->m_Profile.m_Faults.m_ResetFailures = 1;
    EXPECT_EQ(viewport->ResizeDevice(), 0u);
    EXPECT_TRUE(viewport->m_DeviceInfo.m_IsDeviceLost);
    EXPECT_NE(m_Output.str().find("!! DEVICE LOST !! (D3DERR_OUTOFVIDEOMEMORY)\r\n"), std::string::npos);

    // The failure is spent: the device resets on the first attempt after the wait.
    System()->m_Profile.m_Faults.m_ResetFailures = 1;
    m_Output.str("");
    u32 calls = 0;
    // Counts calls until a second Reset is recorded, the first being the one that failed. Calls 1
    // to 30 only wait, and the attempt comes on call 31; it fails, logs Fail and the waiting line,
    // and sets m_RestoreFailed.
    while (Device()->GetLog().Count("Reset") < 2 && calls < 100)
    {
        ++calls;
        viewport->RestoreLostDevice();
    }
    EXPECT_EQ(calls, 31u);
    EXPECT_EQ(m_Output.str(), "Trying to restore lost device ---> Fail\r\nWaiting for next try...\r\n");
    EXPECT_TRUE(viewport->m_RestoreFailed);

    m_Output.str("");
    // The next wait is just as long: calls 1 to 30 return 0, call 31 resets the device, returns 1
    // and logs Succeded.
    for (calls = 1; calls <= 31; ++calls)
        EXPECT_EQ(viewport->RestoreLostDevice(), calls == 31 ? 1u : 0u);
    EXPECT_EQ(m_Output.str(), "Trying to restore lost device ---> Succeded\r\n");
    EXPECT_FALSE(viewport->m_DeviceInfo.m_IsDeviceLost);
    // Deletes the scheduler only if this test created it.
    if (ownScheduler)
        CMwCmdBufferCore::DeleteInstance();
}

TEST_F(VisionDeviceTest, FullScreenTwice)
{
    CVisionViewportDx8* viewport = Make(RenderProfilePc2());
    ASSERT_NE(viewport->GetDevice(), nullptr);
    viewport->m_FullScreenModeIndex = 2; // 1024 x 768
    viewport->m_FullScreenModeWord = 1;
    // Refresh index 1 for this mode gives 75 Hz, as the expected line shows.
    viewport->m_FullScreenRefreshIndex = 1;
    // Two rounds check that StopFullscreen leaves a state from which StartFullscreen succeeds
    // again with the same result.
    for (int round = 0; round < 2; ++round)
    {
        m_Output.str("");
        EXPECT_EQ(viewport->StartFullscreen(), 1u);
        EXPECT_EQ(m_Output.str(), "StartFullscreen 1024x768 in 32b at 75Hz ---> Succeded\r\n");
        EXPECT_EQ(viewport->m_IsFullScreen, 1u);
        EXPECT_EQ(m_Window->m_IsFullScreen, 1u);
        EXPECT_EQ(viewport->m_PresentParams.m_Windowed, 0u);
        EXPECT_EQ(viewport->m_PresentParams.m_BackBufferWidth, 1024u);
        // Asking for full screen while already in it returns 0.
        EXPECT_EQ(viewport->StartFullscreen(), 0u);

        viewport->StopFullscreen();
        EXPECT_EQ(viewport->m_IsFullScreen, 0u);
        EXPECT_EQ(m_Window->m_IsFullScreen, 0u);
        EXPECT_EQ(viewport->m_PresentParams.m_Windowed, 1u);
        EXPECT_FALSE(viewport->m_DeviceInfo.m_IsDeviceLost);
    }
}

TEST_F(VisionDeviceTest, GammaRamp)
{
    CVisionViewportDx8* viewport = Make(RenderProfilePc2());
    ASSERT_NE(viewport->GetDevice(), nullptr);
    SRenderGammaRamp ramp{};
    // Zero brightness, contrast and gamma give the identity ramp. Entry i is 257 i, so 0 maps to 0
    // and 255 maps to 65535.
    viewport->SetGamma(0.f, 0.f, 0.f);
    Device()->GetGammaRamp(ramp);
    for (u32 i = 0; i < 256; ++i)
        ASSERT_EQ(ramp.m_Green[i], 257 * i) << i;

    SRenderGammaRamp clamped{};
    // A brightness of 2 is clamped to 1 and stored. Its ramp matches the ramp for brightness 1
    // byte for byte.
    viewport->SetGamma(2.f, 0.f, 0.f);
    Device()->GetGammaRamp(clamped);
    EXPECT_EQ(viewport->m_FullScreenBrightness, 1.f);
    viewport->SetGamma(1.f, 0.f, 0.f);
    Device()->GetGammaRamp(ramp);
    EXPECT_EQ(0, std::memcmp(&ramp, &clamped, sizeof(ramp)));
    EXPECT_EQ(ramp.m_Red[0], 65535); // offset 1: all white

    // Contrast 0.5: k = 1 / 0.51, offset = 0.5 - 0.5 k; entry 128 near the middle.
    viewport->SetGamma(0.f, 0.5f, 0.f);
    Device()->GetGammaRamp(ramp);
    EXPECT_EQ(ramp.m_Blue[0], 0);
    EXPECT_EQ(ramp.m_Blue[255], 65535);
    const f32 k = 1.f / (1.f - 0.98f * 0.5f);
    EXPECT_EQ(ramp.m_Blue[128], u16(65535.f * (0.5f - 0.5f * k + 128.f * k / 255.f)));
}
} // namespace

// On a display (Xvfb under ./test.sh) the OpenGL backend answers: its one
// mode has no refresh rate, so the status text ends without one.
TEST_F(VisionDeviceTest, OpenGlDeviceInAWindow)
{
    {
        // The reason text stays inside this block. The test fails only when SALVORIN_REQUIRE_GL is
        // exactly "1", and is skipped otherwise.
        std::string why;
        if (!RenderCreateGlSystem(why))
        {
            const char* required = std::getenv("SALVORIN_REQUIRE_GL");
            if (required != nullptr && std::strcmp(required, "1") == 0)
                GTEST_FAIL() << "OpenGL required (SALVORIN_REQUIRE_GL=1): " << why;
            GTEST_SKIP() << "no OpenGL: " << why;
        }
    }
    // SALVORIN_HEADLESS is "0" only while Make runs. It is set back to "1" before any assertion
    // could end the test early.
    setenv("SALVORIN_HEADLESS", "0", 1);
    CVisionViewportDx8* viewport = Make(RenderProfilePc2());
    setenv("SALVORIN_HEADLESS", "1", 1);
    ASSERT_NE(viewport->GetDevice(), nullptr);
    const std::string status = viewport->GetStatusText().GetText();
    EXPECT_EQ(status.substr(0, 5), "[D3D8");
    EXPECT_EQ(status.back(), ']');
    EXPECT_EQ(status.find("Hz"), std::string::npos);

    // A resize to 320 x 200 and then a full-screen round trip each reset the device, and neither
    // may leave it lost.
    m_Window->m_SizeX = 320;
    m_Window->m_SizeY = 200;
    m_Window->m_HasSizeChanged = 1;
    viewport->OnWindowChanged();
    EXPECT_FALSE(viewport->m_DeviceInfo.m_IsDeviceLost);
    EXPECT_EQ(viewport->StartFullscreen(), 1u);
    viewport->StopFullscreen();
    EXPECT_EQ(viewport->m_IsFullScreen, 0u);
    EXPECT_FALSE(viewport->m_DeviceInfo.m_IsDeviceLost);
    // The resources every reset destroys are there again.
    EXPECT_EQ(viewport->GetRenderTargets().size(), 1u);
    EXPECT_NE(viewport->m_QuadVB.Get(), nullptr);
    EXPECT_FALSE(viewport->m_DynamicVertexBuffers.empty());
}

TEST_F(VisionDeviceTest, BuiltinStateSetsAreRecordedWithTheDeviceResources)
{
    // Four simultaneous textures: set 6 uses stages 0 and 1 and switches off 2 and 3.
    CVisionViewportDx8* viewport = Make(RenderProfileTextures(4));
    ASSERT_NE(viewport->GetDevice(), nullptr);
    for (const CDx8StateSet& set : viewport->m_StateSets)
        EXPECT_EQ(set.GetState(), CDx8StateSet::State_Closed);

    // A reference to the device's live state, read after each Apply.
    const auto& state = Device()->GetState();
    struct SCase
    {
        u32 m_Set;
        std::vector<std::pair<u32, u32>> m_RenderStates;
        std::vector<std::array<u32, 3>> m_StageStates; // stage, type, value
    };
    const SCase cases[] = {
        {0,
         {{RenderState_Lighting, 0},
          {RenderState_AlphaBlendEnable, 1},
          {RenderState_SrcBlend, 5},
          {RenderState_DestBlend, 6}},
         {{0, RenderStage_ColorOp, 1}, {0, RenderStage_TexCoordIndex, 0}, {3, RenderStage_AlphaOp, 1}}},
        {1,
         {{RenderState_AlphaTestEnable, 0}, {RenderState_SrcBlend, 5}},
         {{0, RenderStage_ColorArg1, 3},
          {0, RenderStage_ColorOp, 2},
          {0, RenderStage_AlphaOp, 2},
          {1, RenderStage_ColorOp, 1},
          {1, RenderStage_TexCoordIndex, 1}}},
        {5,
         {{RenderState_FillMode, 3},
          {RenderState_CullMode, 1},
          {RenderState_SrcBlend, 2},
          {RenderState_DestBlend, 2}},
         {{0, RenderStage_ColorOp, 4},
          {0, RenderStage_MagFilter, 2},
          {0, RenderStage_AddressU, 1},
          {1, RenderStage_ColorOp, 1}}},
        {6,
         {{RenderState_AlphaBlendEnable, 0}},
         {{0, RenderStage_ColorOp, 2},
          {0, RenderStage_MinFilter, 1},
          {1, RenderStage_ColorOp, 12},
          {1, RenderStage_TexCoordIndex, 1},
          {2, RenderStage_ColorOp, 1},
          {3, RenderStage_TexCoordIndex, 3}}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Set);
        // Apply plays the set's recorded states onto the device. Only the listed entries are
        // checked, not the whole state.
        viewport->m_StateSets[c.m_Set].Apply();
        for (const auto& [rs, value] : c.m_RenderStates)
            EXPECT_EQ(state.m_RenderStates[rs], value) << "render state " << rs;
        for (const auto& [stage, type, value] : c.m_StageStates)
            EXPECT_EQ(state.m_StageStates[stage][type], value) << "stage " << stage << " type " << type;
    }
    // Stages beyond the device's four are never touched by a set.
    for (const CDx8StateSet& set : viewport->m_StateSets)
        for (u32 i = 0; i < set.GetStageRanges().GetCount(); ++i)
            EXPECT_LT(set.GetStageNumber(i), 4u);
}

// The shaders' pass choice follows the pixel-shader version of the device made.
TEST_F(VisionDeviceTest, DeviceSetsTheShadersPixelShaderVersion)
{
    // The static is saved and put back at the end, since other tests read it.
    const u32 before = CPlugShader::s_MaxPixelShaderVersion;
    ASSERT_NE(Make(RenderProfilePc2())->GetDevice(), nullptr);
    EXPECT_EQ(CPlugShader::s_MaxPixelShaderVersion, 0x101u);
    // Dropping the viewport resets the static to 0, and a profile without shaders leaves it at 0.
    m_Viewport = nullptr;
    EXPECT_EQ(CPlugShader::s_MaxPixelShaderVersion, 0u);
    ASSERT_NE(Make(RenderProfileNoShaders())->GetDevice(), nullptr);
    EXPECT_EQ(CPlugShader::s_MaxPixelShaderVersion, 0u);
    CPlugShader::s_MaxPixelShaderVersion = before;
}
