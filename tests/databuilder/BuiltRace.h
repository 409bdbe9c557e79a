// Test helper: a single-player race on a fresh copy of the built data, made
// by the game's own start (its race set-up, boats, referee and in-race
// display) over the manual clock, with an optional window of the display
// for the tests that draw it. A computer helmsman of the test may sail the
// local boat too, so that the local player reaches the finish.
#pragma once

#include "regatta/RegattaTestUtil.h"
#include "regatta/SalvorinGameFixture.h"
#include "regatta/SalvorinTestPort.h"

#include "SalvorinPaths.h"
#include "ViewportShot.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/nod/MwClassInfo.h"
#include "platform/HeadlessSoundStart.h"
#include "platform/Window.h"
#include "plug/base/PlugFile.h"
#include "regatta/OrqCompetitor.h"
#include "regatta/OrqConfig.h"
#include "regatta/OrqIAFR.h"
#include "regatta/OrqISAFRuleEngine.h"
#include "regatta/OrqLanguages.h"
#include "regatta/OrqPlayer.h"
#include "regatta/OrqReferee.h"
#include "regatta/OrqRegatta.h"
#include "regatta/OrqUIPlayer.h"
#include "scene/SceneMotionAccess.h"
#include "scene/boat/SceneToyBoat.h"
#include "scene/boat/SceneToySea.h"
#include "system/SystemWindow.h"
#include "vision/VisionViewportDx8.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

class CBuiltRaceFixture : public SalvorinGameFixture
{
protected:
    // The game's period: it steps its simulation every 50 ms.
    static constexpr u32 RaceFrameMs = 50;

    // Every class of the program known to the loader.
    static void SetUpTestSuite() { CMwClassInfo::InitAll(); }

    CBuiltRaceFixture()
    {
        CSceneMotionAccess::Install();
        // As the application does at start: the sounds refer to ".wav" samples.
        CPlugFile::InstallFileClassHook();
        COrqLanguages::Get().BuildBuiltInTables();
        COrqLanguages::Get().Select("English");
        // The game clock follows the frames whatever their length.
        m_Core->StopTime();
        m_Core->GetClock().SetSpeed(1.0f);
        std::filesystem::copy(SALVORIN_BUILT_DATA, m_Root.Native(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
    }
    ~CBuiltRaceFixture() override
    {
        m_Helmsman = nullptr;
        m_UndrawnSea = nullptr;
        if (m_Game)
            m_Game->TeardownRace();
        COrqReferee::SetCurrent(nullptr);
        m_Game = nullptr;
        m_Engines->ShutdownAll();
        m_Window = nullptr;
        if (m_Handle)
            PlatformDestroyWindow(m_Handle);
        if (m_Registered)
            PlatformUnregisterWindowClass(WindowClass);
        PlatformSelectWindowBackend(EPlatformWindowBackend::Auto);
        CSceneMotionAccess::Uninstall();
        COrqLanguages::Get().BuildBuiltInTables();
    }

    // The game object on a shown window of the display whose viewport draws
    // on OpenGL (instead of the fixture's window-less game).
    void StartGameInWindow(u32 width, u32 height)
    {
        PlatformSelectWindowBackend(EPlatformWindowBackend::Sdl);
        ASSERT_TRUE(PlatformRegisterWindowClass(WindowClass, &PlatformDefWindowProc));
        m_Registered = true;
        m_Handle = PlatformCreateWindow(WindowClass, WindowClass, 0, 0, width, height);
        ASSERT_NE(m_Handle, nullptr);
        PlatformShowWindow(m_Handle);
        m_Window = new CSystemWindow;
        m_Window->SetHwnd(m_Handle);
        m_Window->m_SizeX = width;
        m_Window->m_SizeY = height;
        m_Game = WithTestServerPort(new CSalvorin);
        {
            const CWindowedGameStart start;
            m_Game->Init(m_Window.Get(), nullptr);
        }
        m_Game->SetRaceDesc(m_Desc.Get());
        ReloadCatalogues();
    }

    // A short fleet race in the weather (sunny by default) at the site
    // (Cowes by default) in wind force 4, m_StartDelay to the signal, one lap:
    // the local human boat and computer boats; false (with the failure
    // reported) when the race does not start.
    bool StartRace(u32 boats, u32 site = 0, u32 weather = 1)
    {
        m_Desc->m_Site = site;
        m_Desc->m_Length = 0;
        m_Desc->m_FleetRace = 1;
        m_Desc->m_Weather = weather;
        m_Desc->m_WindForce = 2;
        m_Desc->m_Laps = 0;
        m_Desc->m_StartDelay = m_StartDelay;
        m_Desc->SetLevel(1);
        SetBoatClass(0);
        CSalvorin& game = Game();
        game.SetupSiteFolders();
        game.SetConfig(m_Config.Get());
        game.m_MenuConcurrents = boats - 2;
        game.BuildRaceParticipants();
        game.StartSinglePlayer();
        if (game.GetPlayerCount() != boats || game.GetReferee() == nullptr || Hud() == nullptr)
        {
            ADD_FAILURE() << "the race did not start: " << game.GetPlayerCount() << " boats";
            return false;
        }
        return true;
    }

    // The local player's in-race display.
    COrqUIPlayer* Hud()
    {
        CGamePlayer* player = m_Game ? m_Game->GetPlayer(0) : nullptr;
        CGameUIPlayer* ui = player ? player->GetUI() : nullptr;
        return ui && ui->IsKindOf(COrqUIPlayer::ClassId) ? static_cast<COrqUIPlayer*>(ui) : nullptr;
    }

    CSceneToyBoat* LocalBoat()
    {
        CSceneMobil* mobil = m_Game->GetPlayer(0)->GetMobil();
        return mobil && mobil->IsKindOf(CSceneToyBoat::ClassId) ? static_cast<CSceneToyBoat*>(mobil)
                                                                : nullptr;
    }

    // A computer helmsman of the test sails the local boat (the player's own
    // control stays: it moves the rudder only on input).
    void SailLocalBoat()
    {
        m_Helmsman = new COrqIAFR;
        m_Helmsman->SetBoat(LocalBoat());
        m_Helmsman->SetReferee(m_Game->GetReferee());
        m_Helmsman->SetRegatta(m_Game->GetRaceRegatta());
    }

    // The race goes on without drawing its frames (drawing each one would
    // take minutes on a software rasteriser); each picture is drawn on its
    // own. The sea's clock advances only while a view builds the sea's grid,
    // once a frame in the drawn game: the undrawn frames advance it by the
    // same, or the boats would sail on a sea standing still.
    void RunUndrawn()
    {
        static_cast<CVisionViewportDx8*>(m_Game->GetViewport())->GetRenderCommand()->Uninstall();
        CSceneToyBoat* boat = LocalBoat();
        CMwNod* sea = boat ? boat->GetSea() : nullptr;
        m_UndrawnSea =
            sea && sea->IsKindOf(CSceneToySea::ClassId) ? static_cast<CSceneToySea*>(sea) : nullptr;
        ASSERT_NE(m_UndrawnSea, nullptr) << "the race has no sea";
    }

    // One frame drawn with the screenshot request and read back: a look at
    // the current frame that leaves the sea's clock where the race has it,
    // so that pictures of one frame differ only by what the test changed.
    SGlPicture ShootRace(const char* name, u32 width, u32 height)
    {
        const f32 seaClock = m_UndrawnSea ? m_UndrawnSea->GetClock() : 0.f;
        SGlPicture picture = ShootViewport(*static_cast<CVisionViewportDx8*>(m_Game->GetViewport()),
                                           m_Root.Native(), name, width, height);
        if (m_UndrawnSea)
            m_UndrawnSea->SetClock(seaClock);
        return picture;
    }

    // One frame of the race: the clock, the game's step, the helmsman.
    void RaceFrame()
    {
        Frame(RaceFrameMs);
        if (m_UndrawnSea)
            m_UndrawnSea->SetClock(m_UndrawnSea->GetClock() + static_cast<f32>(RaceFrameMs) * 0.001f);
        m_Game->RaceStep();
        if (m_Helmsman)
            m_Helmsman->Update();
    }

    // Frames until the race clock shows the seconds left to the signal.
    void RunToSignalIn(f32 seconds)
    {
        const COrqReferee& referee = *m_Game->GetReferee();
        for (u32 i = 0; i < 100000 && referee.m_RaceClock > seconds; ++i)
            RaceFrame();
    }

    // Frames until the local player is among the finishers, at most the game
    // time given; whether it finished.
    bool RunToLocalFinish(u32 limitMs)
    {
        const u32 until = GameTime() + limitMs;
        while (GameTime() < until)
        {
            RaceFrame();
            if (LocalFinished())
                return true;
        }
        return false;
    }

    bool LocalFinished()
    {
        const COrqReferee* referee = m_Game->GetReferee();
        for (u32 k = 0; referee && k < referee->GetCompetitorCount(); ++k)
        {
            const COrqCompetitor* competitor = referee->GetCompetitor(k);
            if (competitor->GetBoat() == LocalBoat())
                return competitor->GetStatus() == COrqReferee::Status_Finished;
        }
        return false;
    }

    static constexpr const char* WindowClass = "BuiltRace";
    CTempConfigFolder m_ConfigFolder;
    CMwNodRef<COrqConfig> m_Config{new COrqConfig};
    CMwNodRef<COrqControlPlayerIA> m_Helmsman;
    // The race page's start delay: 0 one minute, 1 three, 2 five.
    u32 m_StartDelay = 0;
    CSceneToySea* m_UndrawnSea = nullptr;
    bool m_Registered = false;
    PlatformWindowHandle m_Handle = nullptr;
    CMwNodRef<CSystemWindow> m_Window;
};
