// The block editor drawn on the OpenGL backend in a 640 x 480 window, with
// the built data: a placed road piece shows on the floor, the grid's lines
// stand out from the floor, and the browser's solids from their cells. The
// pictures are written as TGA files into the test's temporary folder (kept in
// the working folder with SALVORIN_KEEP_PICTURES=1).
#include "ViewportShot.h"
#include "regatta/SalvorinGameFixture.h"

#include "SalvorinPaths.h"
#include "foundation/nod/MwClassInfo.h"
#include "game/GameEngine.h"
#include "game/modes/GameEditor.h"
#include "game/modes/GameEditorStart.h"
#include "hms/HmsCamera.h"
#include "input/InputEngine.h"
#include "modeling/Modeling.h"
#include "platform/GlTestHarness.h"
#include "platform/HeadlessSoundStart.h"
#include "platform/Window.h"
#include "scene/SceneCamera.h"
#include "system/SystemWindow.h"
#include "vision/VisionViewportDx8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace
{
constexpr u32 EditorShotWidth = 640;
constexpr u32 EditorShotHeight = 480;

int EditorShotLuma(const SGlPicture& picture, u32 x, u32 y)
{
    const u8* p = picture.At(x, y); // B, G, R
    return (p[2] * 3 + p[1] * 6 + p[0]) / 10;
}

// Pixels where one channel differs by more than a quarter of its range.
u32 EditorShotChangedPixels(const SGlPicture& a, const SGlPicture& b)
{
    u32 changed = 0;
    for (u32 y = 0; y < a.m_Height && y < b.m_Height; ++y)
        for (u32 x = 0; x < a.m_Width && x < b.m_Width; ++x)
        {
            const u8* p = a.At(x, y);
            const u8* q = b.At(x, y);
            for (u32 c = 0; c < 3; ++c)
                if (std::abs(int(p[c]) - int(q[c])) > 64)
                {
                    ++changed;
                    break;
                }
        }
    return changed;
}

// Brightness range of a rectangle: the 95th minus the 5th percentile.
int EditorShotSpread(const SGlPicture& picture, u32 x0, u32 y0, u32 x1, u32 y1)
{
    std::vector<int> luma;
    for (u32 y = y0; y < y1; ++y)
        for (u32 x = x0; x < x1; ++x)
            luma.push_back(EditorShotLuma(picture, x, y));
    std::sort(luma.begin(), luma.end());
    return luma[luma.size() * 95 / 100] - luma[luma.size() * 5 / 100];
}

// The brightness below which the given share (in percent) of a rectangle's
// pixels lie.
int EditorShotPercentile(const SGlPicture& picture, u32 x0, u32 y0, u32 x1, u32 y1, u32 percent)
{
    std::vector<int> luma;
    for (u32 y = y0; y < y1; ++y)
        for (u32 x = x0; x < x1; ++x)
            luma.push_back(EditorShotLuma(picture, x, y));
    std::sort(luma.begin(), luma.end());
    return luma[luma.size() * percent / 100];
}

// Brightness range along one row (a one-pixel line shows as a peak).
int EditorShotRowRange(const SGlPicture& picture, u32 y, u32 x0, u32 x1)
{
    int lo = 255;
    int hi = 0;
    for (u32 x = x0; x < x1; ++x)
    {
        lo = std::min(lo, EditorShotLuma(picture, x, y));
        hi = std::max(hi, EditorShotLuma(picture, x, y));
    }
    return hi - lo;
}
} // namespace

class EditorBlockGlTest : public SalvorinGameFixture
{
protected:
    static void SetUpTestSuite() { CMwClassInfo::InitAll(); }
    void SetUp() override
    {
        ModelingStartup();
        std::filesystem::copy(SALVORIN_BUILT_DATA, m_Root.Native(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        std::filesystem::create_directories(m_Root.Native() + "/Shots");
        m_Engines->AddEngine(CGameEngine::EngineId, new CGameEngine);
        m_Engines->AddEngine(CInputEngine::EngineId, new CInputEngine);
    }
    void TearDown() override
    {
        if (m_Editor)
        {
            m_Editor->Exit();
            const CMwNodRef<CGameEditor> left = m_Editor->TakeLeaveReference();
        }
        m_Editor = nullptr;
        m_Engines->ShutdownAll();
        m_Window = nullptr;
        if (m_Handle)
            PlatformDestroyWindow(m_Handle);
        if (m_Registered)
            PlatformUnregisterWindowClass(ClassName);
        PlatformSelectWindowBackend(EPlatformWindowBackend::Auto);
    }
    void StartInWindow()
    {
        PlatformSelectWindowBackend(EPlatformWindowBackend::Sdl);
        ASSERT_TRUE(PlatformRegisterWindowClass(ClassName, &PlatformDefWindowProc));
        m_Registered = true;
        m_Handle = PlatformCreateWindow(ClassName, ClassName, 0, 0, EditorShotWidth, EditorShotHeight);
        ASSERT_NE(m_Handle, nullptr);
        PlatformShowWindow(m_Handle);
        m_Window = new CSystemWindow;
        m_Window->SetHwnd(m_Handle);
        m_Window->m_SizeX = EditorShotWidth;
        m_Window->m_SizeY = EditorShotHeight;
        {
            CWindowedGameStart windowed;
            m_Editor = StartGameEditor(m_Window.Get());
        }
        ASSERT_TRUE(m_Editor);
        ASSERT_NE(Viewport(), nullptr);
        ASSERT_NE(Viewport()->GetDevice(), nullptr) << "no OpenGL device";
    }
    CVisionViewportDx8* Viewport() const
    {
        CHmsCamera* camera = m_Editor->GetCamera()->GetHmsCamera();
        return static_cast<CVisionViewportDx8*>(camera->GetViewport());
    }
    SGlPicture Shoot(const char* name)
    {
        return ShootViewport(*Viewport(), m_Root.Native(), name, EditorShotWidth, EditorShotHeight);
    }
    void Run()
    {
        for (u32 i = 0; i < 40; ++i)
            Frame(10);
    }
    // One cursor move, as a held key gives it.
    void Move(u32 flag)
    {
        m_Editor->m_MoveFlags = flag;
        m_Editor->m_Repeat = 100;
        m_Editor->m_StepTime = 10;
        m_Editor->EditStep();
        m_Editor->m_MoveFlags = 0;
        Run();
    }

    static constexpr const char* ClassName = "EditorBlock";
    bool m_Registered = false;
    PlatformWindowHandle m_Handle = nullptr;
    CMwNodRef<CSystemWindow> m_Window;
    CMwNodRef<CGameEditor> m_Editor;
};

TEST_F(EditorBlockGlTest, PlacedBlockGridLinesAndBrowserStandOut)
{
    GL_TEST_SYSTEM(system);
    ASSERT_NO_FATAL_FAILURE(StartInWindow());
    CGameEditor& editor = *m_Editor;
    // The camera follows the cursor without turning: the same cursor cell,
    // the same view.
    editor.m_CameraMode = 1;
    Run();
    Move(CGameEditor::Move_Left);
    Move(CGameEditor::Move_Left);
    Move(CGameEditor::Move_Up);
    Move(CGameEditor::Move_Up);
    Move(CGameEditor::Move_Left);
    Move(CGameEditor::Move_Left);
    const SGlPicture empty = Shoot("EditorEmpty");

    // The grid's lines across the floor near the camera (left of the
    // outline's vertical edge, which the view centres): the floor there is
    // even, so the range along a row is the lines'.
    int lines = 0;
    for (u32 y : {EditorShotHeight * 80 / 100, EditorShotHeight * 90 / 100})
        lines = std::max(lines, EditorShotRowRange(empty, y, 40, EditorShotWidth / 2 - 20));
    EXPECT_GE(lines, 48) << "the grid's lines against the floor";

    // A road piece placed two cells back, then the cursor back where the
    // empty picture was taken: the piece is all that changed.
    Move(CGameEditor::Move_Right);
    Move(CGameEditor::Move_Right);
    editor.m_Modifiers |= CGameEditor::Modifier_Valid;
    editor.EditStep();
    ASSERT_EQ(editor.GetGrid()->GetPlacedCount(), 1u);
    Move(CGameEditor::Move_Left);
    Move(CGameEditor::Move_Left);
    const SGlPicture placed = Shoot("EditorPlaced");
    EXPECT_GE(EditorShotChangedPixels(empty, placed), 2000u) << "the placed piece against the floor";

    // The browser: its second cell (the first has the selector over it)
    // holds the long road piece on the cell's background.
    editor.m_Mode = 2;
    Run();
    Run();
    ASSERT_TRUE(editor.IsBrowserOpen());
    const SGlPicture browser = Shoot("EditorBrowser");
    // The cell's background (most of the cell, around the piece) keeps the
    // dark colour it is given: nothing between the camera and the panel
    // lightens it, and the piece stands out far from it.
    const f32* cell = editor.GetBrowserPanel()->m_ItemColour;
    const int given = static_cast<int>((cell[0] * 3.f + cell[1] * 6.f + cell[2]) * 25.5f);
    const int background = EditorShotPercentile(browser, 350, 170, 570, 310, 25);
    EXPECT_LE(background, given + 16) << "the cell's background, given " << given;
    EXPECT_GE(EditorShotSpread(browser, 350, 170, 570, 310), 100) << "the browser's solid against its cell";
}
