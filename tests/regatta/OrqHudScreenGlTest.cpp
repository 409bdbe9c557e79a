// The race HUD on the OpenGL backend: a split-screen player's HUD built by
// the game at race start, drawn over an empty race scene in a 640 x 480
// window and read back through the viewport's screenshot, with probe pixels
// on the start countdown (red in the last ten seconds, white 250 ms later),
// on a main panel button, on a start flag of the penalty panel and on a red
// priority text of the rules dock, where the HUD's 11 x 8.25 field, laid
// over the player's view rectangle, puts them.
#include "game/GameControlPlayer.h"
#include "geometry/GmRect.h"
#include "hms/HmsCamera.h"
#include "platform/GlTestHarness.h"
#include "platform/HeadlessSoundStart.h"
#include "platform/Window.h"
#include "regatta/OrqControlPlayer.h"
#include "regatta/OrqIsafDock.h"
#include "regatta/OrqMainPanel.h"
#include "regatta/OrqPenaltyPanel.h"
#include "regatta/OrqReferee.h"
#include "regatta/OrqRegatta.h"
#include "regatta/OrqUIEdit.h"
#include "regatta/SalvorinTestPort.h"
#include "scene/SceneCamera.h"
#include "system/SystemWindow.h"
#include "vision/VisionViewportDx8.h"

#include "OrqHudTestUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
constexpr u32 Width = 640;
constexpr u32 Height = 480;

// The split-screen player's view: the top half of the window, in normalised
// window coordinates (x = 1 at the left edge, y = 1 at the top edge).
constexpr GmRect View{-1.f, 0.f, 1.f, 1.f};

// The pixel (column, row from the top) under a point of the HUD field: the
// field's x from -5.5 to 5.5 and y from -4.125 to 4.125 span the view
// rectangle from its first corner to its second.
struct SPixel
{
    u32 m_X, m_Y;
};
SPixel FieldPixel(f32 x, f32 y)
{
    const f32 wx = View.m_X0 + (x + 5.5f) / 11.f * (View.m_X1 - View.m_X0);
    const f32 wy = View.m_Y0 + (y + 4.125f) / 8.25f * (View.m_Y1 - View.m_Y0);
    return {u32((1.f - wx) * 0.5f * Width), u32((1.f - wy) * 0.5f * Height)};
}

// The race under the HUD: one clear colour over the whole window.
constexpr f32 SeaRgb[3] = {0.f, 0.25f, 0.5f};
// The chronometer's start button: a green rectangle in the HUD's upper left
// corner (x grows towards the left of the screen).
const SHudQuad StartButton = {"chronoStart", 3.5f, 2.5f, 5.f, 3.5f, {0.f, 1.f, 0.f}};

// A colour of reals 0..1 as 0xRRGGBB.
u32 Rgb(f32 r, f32 g, f32 b)
{
    auto byte = [](f32 c) { return u32(c * 255.f + 0.5f); };
    return byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Whether two 0xRRGGBB colours are the same, each channel within 2 (the
// colour words of the device truncate where the reals round).
::testing::AssertionResult SameColour(u32 actual, u32 expected)
{
    for (u32 shift : {0u, 8u, 16u})
        if (std::abs(int(actual >> shift & 0xFF) - int(expected >> shift & 0xFF)) > 2)
        {
            char text[64];
            std::snprintf(text, sizeof text, "%06X instead of %06X", actual, expected);
            return ::testing::AssertionFailure() << text;
        }
    return ::testing::AssertionSuccess();
}
} // namespace

class OrqHudScreenGl : public COrqHudTest
{
protected:
    // The viewport keeps the window: the game and its engines go first.
    ~OrqHudScreenGl() override
    {
        m_Players.clear();
        if (m_RaceCamera)
            m_RaceCamera->SwitchOff();
        m_RaceCamera = nullptr;
        m_Control = nullptr;
        m_Scene.Reset();
        if (m_Game)
            m_Game->SetCurrentRegatta(nullptr);
        m_Regatta = nullptr;
        m_Game = nullptr;
        m_Engines->ShutdownAll();
        m_Window = nullptr;
        if (m_Handle)
            PlatformDestroyWindow(m_Handle);
        if (m_Registered)
            PlatformUnregisterWindowClass(ClassName);
        PlatformSelectWindowBackend(EPlatformWindowBackend::Auto);
    }

    // The game object on a shown 640 x 480 window of the display, whose
    // viewport draws on OpenGL.
    void StartGameInWindow()
    {
        PlatformSelectWindowBackend(EPlatformWindowBackend::Sdl);
        ASSERT_TRUE(PlatformRegisterWindowClass(ClassName, &PlatformDefWindowProc));
        m_Registered = true;
        m_Handle = PlatformCreateWindow(ClassName, ClassName, 0, 0, Width, Height);
        ASSERT_NE(m_Handle, nullptr);
        PlatformShowWindow(m_Handle);
        m_Window = new CSystemWindow;
        m_Window->SetHwnd(m_Handle);
        m_Window->m_SizeX = Width;
        m_Window->m_SizeY = Height;
        m_Game = WithTestServerPort(new CSalvorin);
        {
            const CWindowedGameStart start;
            m_Game->Init(m_Window.Get(), nullptr);
        }
        m_Game->SetRaceDesc(m_Desc.Get());
        ReloadCatalogues();
    }

    // Draws one frame with the screenshot request and reads the picture back
    // (the file's rows run from the bottom, B, G, R).
    SGlPicture Shoot(const char* name)
    {
        auto* viewport = static_cast<CVisionViewportDx8*>(Game().GetViewport());
        viewport->m_ScreenShotFileName = (std::string("Shots\\") + name).c_str();
        viewport->ScreenShotDoCapture();
        viewport->RenderFrame();
        std::ifstream in(m_Root.Native() + "/Shots/" + name + ".tga", std::ios::binary);
        const std::vector<u8> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        SGlPicture picture(Width, Height);
        EXPECT_EQ(file.size(), 18u + Width * Height * 3) << name;
        if (file.size() != 18u + Width * Height * 3)
            return picture;
        for (u32 row = 0; row < Height; ++row)
            for (u32 x = 0; x < Width; ++x)
            {
                const u8* p = file.data() + 18 + (size_t(row) * Width + x) * 3;
                picture.Set(x, Height - 1 - row, 0xFF000000u | u32(p[2]) << 16 | u32(p[1]) << 8 | p[0]);
            }
        if (const char* keep = std::getenv("SALVORIN_KEEP_PICTURES"); keep && std::string(keep) == "1")
            GlWritePpm(std::string(name) + ".ppm", picture);
        return picture;
    }

    static u32 At(const SGlPicture& picture, SPixel p)
    {
        const u8* bgra = picture.At(p.m_X, p.m_Y);
        return u32(bgra[2]) << 16 | u32(bgra[1]) << 8 | bgra[0];
    }

    static constexpr const char* ClassName = "OrqHudScreen";
    bool m_Registered = false;
    PlatformWindowHandle m_Handle = nullptr;
    CMwNodRef<CSystemWindow> m_Window;
    CMwNodRef<CSceneCamera> m_RaceCamera;
    CMwNodRef<COrqControlPlayer> m_Control;
    CMwNodRef<COrqRegatta> m_Regatta;
};

TEST_F(OrqHudScreenGl, CountdownBlinksAndThePanelSitsInThePlayersView)
{
    GL_TEST_SYSTEM(system);
    WriteCommonFiles();
    WriteColouredSolid("UIMain.Solid.knv", {StartButton});
    RestartData();
    std::filesystem::create_directories(m_Root.Native() + "/Shots");
    ASSERT_NO_FATAL_FAILURE(StartGameInWindow());
    auto* viewport = static_cast<CVisionViewportDx8*>(Game().GetViewport());
    ASSERT_NE(viewport, nullptr);
    ASSERT_NE(viewport->GetDevice(), nullptr) << "no OpenGL device";

    // The empty race scene and its camera, cleared to the sea colour.
    m_Scene->m_CameraClearColor = GmVec3{SeaRgb[0], SeaRgb[1], SeaRgb[2]};
    m_RaceCamera = new CSceneCamera;
    m_RaceCamera->Setup(m_Scene.Get(), m_Window.Get(), 60.f, false);
    CHmsCamera* race = m_RaceCamera->GetHmsCamera();
    ASSERT_EQ(race->GetViewport(), viewport) << "a camera set up on a window draws in its viewport";
    race->m_Clear.m_ClearColor = 1;
    race->m_Clear.m_ClearDepth = 1;
    race->m_Clear.m_Red = SeaRgb[0];
    race->m_Clear.m_Green = SeaRgb[1];
    race->m_Clear.m_Blue = SeaRgb[2];
    m_RaceCamera->SwitchOn();

    // The player sails a boat of that scene and sees it through the camera;
    // the game builds its HUD, 9 s before the start.
    m_Control = new COrqControlPlayer;
    m_Control->SetCamera(m_RaceCamera.Get());
    COrqPlayer* player = NewPlayer(NewBoat(), m_Control.Get(), false);
    m_Regatta = new COrqRegatta;
    Game().SetCurrentRegatta(m_Regatta.Get());
    m_Regatta->SetRemainingTime(9.f);
    player->SetGame(&Game()); // the game's player, as AddPlayer links it: its HUD reads the game
    Game().CreateUIPlayers(player, View);
    ASSERT_NE(player->GetUI(), nullptr);
    auto* ui = static_cast<COrqUIPlayer*>(player->GetUI());
    ASSERT_NE(ui->GetMainPanel(), nullptr);
    Frame(16);
    ui->Update();
    const SGlPicture red = Shoot("HudRed");

    // 8.75 s before the start the countdown turns white.
    m_Regatta->SetRemainingTime(8.75f);
    Frame(16);
    ui->Update();
    const SGlPicture white = Shoot("HudWhite");

    const u32 sea = Rgb(SeaRgb[0], SeaRgb[1], SeaRgb[2]);
    // The countdown "0:09.00" is centred 2 units below the middle of the
    // field: its middle character covers the point (0, -2). The font's
    // glyphs add their colour to the scene beneath.
    const SPixel countdown = FieldPixel(0.f, -2.f);
    EXPECT_TRUE(SameColour(At(red, countdown), Rgb(1.f, SeaRgb[1], SeaRgb[2]))) << "red in the last 10 s";
    EXPECT_TRUE(SameColour(At(white, countdown), Rgb(1.f, 1.f, 1.f))) << "white 250 ms later";

    // The start button at its place, in its colour, in both frames; nothing
    // at its mirror images across the field, nor in the other player's half.
    const SPixel button = FieldPixel(4.25f, 3.f);
    const u32 green = Rgb(StartButton.m_Rgb[0], StartButton.m_Rgb[1], StartButton.m_Rgb[2]);
    for (const SGlPicture* picture : {&red, &white})
    {
        EXPECT_TRUE(SameColour(At(*picture, button), green));
        EXPECT_TRUE(SameColour(At(*picture, FieldPixel(-4.25f, 3.f)), sea));
        EXPECT_TRUE(SameColour(At(*picture, FieldPixel(4.25f, -3.f)), sea));
        EXPECT_TRUE(SameColour(At(*picture, SPixel{button.m_X, Height - 1 - button.m_Y}), sea));
    }
}

// The penalty panel and a rules dock row over the race, 299 s before the
// start: the first start-flag slot wears the class flag (the shader the solid
// gives "Penal5": blue) where the solid puts "Penal1", and the row's priority
// text reads R10 in red over its black placeholder.
TEST_F(OrqHudScreenGl, StartFlagAndRedPriorityText)
{
    GL_TEST_SYSTEM(system);
    WriteCommonFiles();
    std::vector<SHudQuad> penalty;
    static const char* const penal[10] = {"Penal1", "Penal2", "Penal3", "Penal4", "Penal5",
                                          "Penal6", "Penal7", "Penal8", "Penal9", "Penal10"};
    for (u32 k = 0; k < 10; ++k)
    {
        const f32 x = -5.f + 0.6f * static_cast<f32>(k);
        penalty.push_back({penal[k], x, -3.5f, x + 0.5f, -3.f, {0.f, 0.f, k == 4 ? 1.f : 0.5f}});
    }
    WriteColouredSolid(COrqUIPlayer::PenaltySolid, penalty);
    WriteColouredSolid(COrqUIPlayer::RulesSolid, {{"NPriority00", 1.f, 2.f, 4.f, 3.f, {0.f, 0.f, 0.f}},
                                                  {"name00", 1.f, 1.f, 4.f, 1.5f, {0.f, 0.f, 0.f}}});
    RestartData();
    std::filesystem::create_directories(m_Root.Native() + "/Shots");
    ASSERT_NO_FATAL_FAILURE(StartGameInWindow());
    auto* viewport = static_cast<CVisionViewportDx8*>(Game().GetViewport());
    ASSERT_NE(viewport, nullptr);
    ASSERT_NE(viewport->GetDevice(), nullptr) << "no OpenGL device";

    m_Scene->m_CameraClearColor = GmVec3{SeaRgb[0], SeaRgb[1], SeaRgb[2]};
    m_RaceCamera = new CSceneCamera;
    m_RaceCamera->Setup(m_Scene.Get(), m_Window.Get(), 60.f, false);
    CHmsCamera* race = m_RaceCamera->GetHmsCamera();
    race->m_Clear.m_ClearColor = 1;
    race->m_Clear.m_ClearDepth = 1;
    race->m_Clear.m_Red = SeaRgb[0];
    race->m_Clear.m_Green = SeaRgb[1];
    race->m_Clear.m_Blue = SeaRgb[2];
    m_RaceCamera->SwitchOn();

    m_Control = new COrqControlPlayer;
    m_Control->SetCamera(m_RaceCamera.Get());
    COrqPlayer* player = NewPlayer(NewBoat(), m_Control.Get(), false);
    player->SetName("Local");
    m_Regatta = new COrqRegatta;
    Game().SetCurrentRegatta(m_Regatta.Get());
    m_Regatta->SetRemainingTime(299.f);
    CMwNodRef<COrqReferee> referee(new COrqReferee);
    referee->SetRace(m_Regatta.Get(), &Game());
    COrqCompetitor* local = referee->AddCompetitor(player, 1);
    CMwNodRef<COrqPlayer> otherPlayer(new COrqPlayer);
    otherPlayer->SetName("Bert");
    COrqCompetitor* other = referee->AddCompetitor(otherPlayer.Get(), 0);
    local->AddKeepClear(other, OrqRule_10);
    referee->m_RaceClock = 299.f;

    player->SetGame(&Game()); // the game's player, as AddPlayer links it: its HUD reads the game
    Game().CreateUIPlayers(player, View);
    auto* ui = static_cast<COrqUIPlayer*>(player->GetUI());
    ASSERT_NE(ui, nullptr);
    auto* dock = static_cast<COrqIsafDock*>(ui->GetHudPart(COrqUIPlayer::Hud_Rules));
    ASSERT_NE(dock, nullptr);
    dock->SetState(0); // the solid's own pose
    Frame(16);
    ui->Update();
    auto* panel = static_cast<COrqPenaltyPanel*>(ui->GetHudPart(COrqUIPlayer::Hud_Penalty));
    ASSERT_EQ(panel->GetStartPhase(), 1u);
    const COrqUIEdit* priority = dock->GetRow(0).m_Priority.Get();
    ASSERT_STREQ(priority->GetText().GetText(), "R10");
    const SGlPicture picture = Shoot("HudFlags");

    // The first glyph of the text: from the text's start, a quarter of its
    // height in and half of it down.
    CPlugTree* text = priority->GetElementTree();
    text->UpdateBBox(true);
    GmIso4 global;
    text->GetGlobalLocation(global, false);
    GmBox box;
    box.SetTransformed(text->GetBBox(), global);
    const GmVec3 lo = box.GetMin();
    const GmVec3 hi = box.GetMax();
    const f32 h = hi.y - lo.y;
    const u32 sea = Rgb(SeaRgb[0], SeaRgb[1], SeaRgb[2]);
    EXPECT_TRUE(SameColour(At(picture, FieldPixel(lo.x + 0.25f * h, lo.y + 0.5f * h)), Rgb(1.f, 0.f, 0.f)))
        << "the red priority text over its black placeholder";
    // The class flag in the first slot; the other slots hidden.
    EXPECT_TRUE(SameColour(At(picture, FieldPixel(-4.75f, -3.25f)), Rgb(0.f, 0.f, 1.f))) << "class flag";
    EXPECT_TRUE(SameColour(At(picture, FieldPixel(-4.15f, -3.25f)), sea)) << "flag P not yet";
    EXPECT_TRUE(SameColour(At(picture, FieldPixel(-2.35f, -3.25f)), sea)) << "Penal5 lends its shader only";
    referee = nullptr;
    COrqReferee::SetCurrent(nullptr);
}
