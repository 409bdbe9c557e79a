// The loading display: the file reader's hook every 100,000 bytes, the
// progress it shows, the frame drawn from the application's own record with
// only the loading overlay, and the default media folders.
#include "foundation/engine/MwEngineTable.h"
#include "foundation/nod/MwId.h"
#include "game/GameApp.h"
#include "hms/HmsItem.h"
#include "hms/HmsZoneOverlay.h"
#include "plug/image/PlugBitmap.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFont.h"
#include "plug/tree/PlugTree.h"
#include "scene/Scene2d.h"
#include "scene/SceneMobil.h"
#include "scene/toys/SceneToyDisplayProgress.h"
#include "system/SystemEngine.h"
#include "system/SystemFileStream.h"
#include "vision/VisionEngine.h"
#include "vision/VisionViewportDx8.h"

#include "TestTempPath.h"
#include "foundation/MwSchedulerTestUtil.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{
// What one frame was drawn from.
struct SDrawnFrame
{
    bool m_FromOwnRecord = false;
    u32 m_CameraCount = 0;
    std::vector<CHmsZoneOverlay*> m_Overlays;
    f32 m_Progress = -1.f; // the display's progress while the frame was drawn
};

// The renderer's viewport without a device: each frame it is asked to draw
// is noted with the record it was drawn from.
class CFrameNotingViewport : public CVisionViewportDx8
{
public:
    explicit CFrameNotingViewport(CSystemWindow* window) : CVisionViewportDx8(window)
    {
        m_DeviceInfo.m_IsDeviceLost = false; // draw without a device
    }

    bool BeginFrame() override
    {
        SDrawnFrame frame;
        frame.m_FromOwnRecord = GetFrameLists() == GetOwnFrameLists();
        frame.m_CameraCount = GetFrameLists()->m_Cameras.GetCount();
        frame.m_Progress = m_Display ? m_Display->GetProgress() : -1.f;
        m_Frames.push_back(frame);
        if (m_DuringFrame)
            m_DuringFrame();
        return CHmsViewport::BeginFrame();
    }
    void PrepareFrame() override { CHmsViewport::PrepareFrame(); }
    void RenderOverlays(const CFastBuffer<CHmsZoneOverlay*>& overlays) override
    {
        m_Frames.back().m_Overlays.assign(overlays.begin(), overlays.end());
    }
    void EndFrame() override {}

    std::vector<SDrawnFrame> m_Frames;
    CSceneToyDisplayProgress* m_Display = nullptr;
    std::function<void()> m_DuringFrame;
};

class GameLoading : public CSchedulerFixture
{
protected:
    GameLoading()
    {
        CMwClassInfo::InitAll();
        CVisionEngine::SetViewportMaker([](CSystemWindow* window)
                                        { return new CFrameNotingViewport(window); });
        m_Engines = new CMwEngineTable;
        m_Engines->AddEngine(CVisionEngine::EngineId, new CVisionEngine);
        m_App = new CGameApp;
        m_App->Init(nullptr, nullptr);
        m_Viewport = static_cast<CFrameNotingViewport*>(m_App->GetViewport());
    }
    ~GameLoading() override
    {
        m_App = nullptr;
        m_Engines->ShutdownAll();
        m_Engines = nullptr;
        CVisionEngine::SetViewportMaker(nullptr);
        std::remove(m_Path.c_str());
    }

    // A display with a pickable tree, set as the loading display.
    CSceneToyDisplayProgress* SetDisplay()
    {
        CSceneToyDisplayProgress* display = new CSceneToyDisplayProgress;
        CMwNodRef<CPlugSolid> solid = new CPlugSolid;
        solid->SetTree(new CPlugTree);
        solid->GetTree()->SetFlag(CPlugTree::Flag_IsPickable, true);
        display->GetItem()->SetSolid(solid.Get());
        m_App->SetLoadingDisplay(display, GmRect{-1.f, -1.f, 1.f, 1.f});
        m_Viewport->m_Display = display;
        return display;
    }

    // Reads a file of the size through a file stream, in reads of chunk bytes.
    void Load(u32 size, u32 chunk)
    {
        {
            std::ofstream out(m_Path, std::ios::binary);
            out << std::string(size, 'x');
        }
        CSystemFileStream file;
        ASSERT_EQ(file.Open(m_Path.c_str(), false, false, false), 1u);
        std::vector<char> bytes(chunk);
        for (u32 read = 0; read < size; read += chunk)
            file.Read(bytes.data(), chunk);
        file.Close();
    }

    std::vector<f32> ShownProgress() const
    {
        std::vector<f32> shown;
        for (const SDrawnFrame& frame : m_Viewport->m_Frames)
            shown.push_back(frame.m_Progress);
        return shown;
    }

    CMwNodRef<CMwEngineTable> m_Engines;
    CMwNodRef<CGameApp> m_App;
    CFrameNotingViewport* m_Viewport = nullptr;
    std::string m_Path = TestTempPath("loading.bin");
};
} // namespace

// The hook fires as the count crosses each multiple of 100,000: one frame
// per crossing, the progress against the expected bytes, clamped at 1.
TEST_F(GameLoading, ProgressFramesFollowTheBytesRead)
{
    SetDisplay();
    struct SCase
    {
        u32 m_Expected, m_Size, m_Chunk;
        std::vector<f32> m_Shown;
    };
    const SCase cases[] = {
        {1000000, 250000, 50000, {0.1f, 0.2f}},
        // One read past several multiples at once: one call, with the count.
        {1000000, 350000, 350000, {0.35f}},
        {150000, 300000, 100000, {100000.f / 150000.f, 1.f, 1.f}},
    };
    for (const SCase& c : cases)
    {
        m_Viewport->m_Frames.clear();
        m_App->StartLoading(c.m_Expected);
        EXPECT_EQ(m_App->GetLoadedBytes(), 0u);
        Load(c.m_Size, c.m_Chunk);
        EXPECT_EQ(m_App->GetLoadedBytes(), c.m_Size);
        const std::vector<f32> shown = ShownProgress();
        ASSERT_EQ(shown.size(), c.m_Shown.size()) << c.m_Size;
        for (size_t i = 0; i < shown.size(); ++i)
            EXPECT_FLOAT_EQ(shown[i], c.m_Shown[i]) << c.m_Size << " frame " << i;
    }
    m_App->StopLoading();
    m_Viewport->m_Frames.clear();
    Load(300000, 100000);
    EXPECT_TRUE(m_Viewport->m_Frames.empty());
}

// The loading frame is drawn from a record with no camera and the loading
// overlay alone, whatever the viewport shows otherwise; the viewport's own
// record is back afterwards and a read made inside that frame draws nothing.
TEST_F(GameLoading, FrameShowsOnlyTheLoadingOverlay)
{
    CMwNodRef<CScene2d> menus = new CScene2d;
    menus->CreateSector(-1.f, -1.f, 1.f, 1.f);
    m_Viewport->OverlayAdd(menus->GetOverlayZone());
    CSceneToyDisplayProgress* display = SetDisplay();
    m_App->StartLoading(CGameApp::LoadingMenuBytes);
    ASSERT_NE(m_App->GetLoadingScene(), nullptr);
    EXPECT_EQ(display->GetSector(), m_App->GetLoadingScene()->GetSector());
    u32 inner = 0;
    m_Viewport->m_DuringFrame = [&]
    {
        ++inner;
        m_App->OnLoadProgress(CGameApp::LoadingMenuBytes);
    };

    m_App->OnLoadProgress(750000);
    ASSERT_EQ(m_Viewport->m_Frames.size(), 1u);
    const SDrawnFrame& frame = m_Viewport->m_Frames[0];
    EXPECT_FALSE(frame.m_FromOwnRecord);
    EXPECT_EQ(frame.m_CameraCount, 0u);
    EXPECT_EQ(frame.m_Overlays, std::vector<CHmsZoneOverlay*>{m_App->GetLoadingScene()->GetOverlayZone()});
    EXPECT_EQ(inner, 1u);
    EXPECT_FLOAT_EQ(display->GetProgress(), 0.1f);
    EXPECT_EQ(m_Viewport->GetFrameLists(), m_Viewport->GetOwnFrameLists());
    EXPECT_EQ(m_Viewport->GetOverlays(), std::vector<CHmsZoneOverlay*>{menus->GetOverlayZone()});

    // A second start keeps the scene and does not add the display again.
    CScene2d* scene = m_App->GetLoadingScene();
    m_App->StartLoading(CGameApp::LoadingRaceBytes);
    EXPECT_EQ(m_App->GetLoadingScene(), scene);
    EXPECT_EQ(m_App->GetLoadingExpectedBytes(), CGameApp::LoadingRaceBytes);
    m_App->StopLoading();
}

// Without a display the hook is installed all the same and shows nothing;
// stopping before any start leaves another hook alone.
TEST_F(GameLoading, WithoutDisplayOrStartNothingIsShown)
{
    u32 calls = 0;
    SetFileReadProgressCallback(
        &calls, [](void* context, u32) { ++*static_cast<u32*>(context); }, 100000);
    m_App->StopLoading();
    Load(100000, 100000);
    EXPECT_EQ(calls, 1u);
    EXPECT_EQ(m_App->GetLoadingScene(), nullptr);

    m_App->StartLoading(1000000);
    Load(300000, 100000);
    EXPECT_EQ(calls, 1u);
    EXPECT_EQ(m_App->GetLoadedBytes(), 300000u);
    EXPECT_TRUE(m_Viewport->m_Frames.empty());
    m_App->StopLoading();
}

// The display set: its tree no longer pickable, counted by the application;
// replacing it takes the old one out of the loading scene and releases it.
TEST_F(GameLoading, SetLoadingDisplayReplacesAndReleases)
{
    CMwNodRef<CSceneToyDisplayProgress> first = SetDisplay();
    EXPECT_FALSE(first->GetItem()->GetSolid()->GetTree()->HasFlag(CPlugTree::Flag_IsPickable));
    EXPECT_EQ(first->GetRefCount(), 2u);
    m_App->StartLoading(1000);
    ASSERT_NE(first->GetSector(), nullptr);

    // The same display again is kept.
    m_App->SetLoadingDisplay(first.Get(), GmRect{0.f, 0.f, 0.5f, 0.5f});
    EXPECT_EQ(m_App->GetLoadingDisplay(), first.Get());
    EXPECT_EQ(m_App->GetLoadingRect().m_X1, 0.5f);

    m_App->SetLoadingDisplay(nullptr, GmRect{0.f, 0.f, 0.f, 0.f});
    EXPECT_EQ(m_App->GetLoadingDisplay(), nullptr);
    EXPECT_EQ(first->GetSector(), nullptr);
    EXPECT_EQ(first->GetRefCount(), 1u);
    m_App->StopLoading();
}

// The progress toy clamps what it is given to 0..1.
TEST(SceneToyDisplayProgress, ClampsToTheUnitRange)
{
    CMwNodRef<CSceneToyDisplayProgress> toy = new CSceneToyDisplayProgress;
    EXPECT_EQ(toy->GetProgress(), 0.f);
    for (auto [in, out] : {std::pair{-0.3f, 0.f}, {0.25f, 0.25f}, {1.7f, 1.f}})
    {
        toy->SetProgress(in);
        EXPECT_EQ(toy->GetProgress(), out) << in;
    }
}

// The four default folders, one class each, in order.
TEST(GameMediaFolders, RegisteredInOrder)
{
    CMwClassInfo::InitAll();
    CSystemEngine engine;
    AddDefaultMediaFolders(&engine);
    const std::pair<u32, const char*> expected[] = {{CPlugFont::ClassId, "Media\\Font\\"},
                                                    {CPlugBitmap::ClassId, "Media\\Texture\\"},
                                                    {CPlugSolid::ClassId, "Media\\Solid\\"},
                                                    {CSceneMobil::ClassId, "Mobil\\"}};
    for (u32 i = 0; i < 4; ++i)
    {
        s32 iterator = engine.GetFirstSearchFolder(expected[i].first);
        // The iterator's high half is the entry's place in registration order.
        EXPECT_EQ(iterator, static_cast<s32>(i << 16));
        CFastString folder;
        engine.GetNextSearchFolder(iterator, folder);
        EXPECT_STREQ(folder.GetText(), expected[i].second);
        engine.GetNextSearchFolder(iterator, folder);
        EXPECT_EQ(iterator, -1);
    }
}
