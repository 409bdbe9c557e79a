// A race for the referee's and the penalties' tests: a regatta with a
// fixture course, a game object at a chosen level (its network sends
// recorded), the referee bound to both and competitors over fixture boats,
// on the manual clock, English current for the messages.
//
// The course (wind from +z, heading 0 faces +z, a boat's port side is +x):
// the starting line along z = 0 from Right (-50, 0) to Left (50, 0), the
// pre-start side z < 0; marks far upwind; the finishing line along z = 100
// from Right (-50, 100) to Left (50, 100), the approach side z < 100. The
// fleet course has three marks (seven components), the match course two
// (six components).
#pragma once

#include "game/GameControlPlayerNet.h"
#include "regatta/OrqControlPlayer.h"
#include "regatta/OrqFixtureBoatSource.h"
#include "regatta/OrqISAFRuleEngine.h"
#include "regatta/OrqLanguage.h"
#include "regatta/OrqLanguages.h"
#include "regatta/OrqPlayer.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/OrqReferee.h"
#include "regatta/OrqUIPlayer.h"
#include "regatta/RegattaCourseTestUtil.h"
#include "regatta/RegattaTestUtil.h"
#include "regatta/net/OrqNetServerDesc.h"
#include "scene/SceneCamera.h"
#include "scene/boat/SceneToyBoat.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

class CRefereeFixture : public CRegattaFixture
{
protected:
    // How a competitor's player is set up.
    enum EPlayerKind
    {
        Player_Plain,  // no control, no display
        Player_Local,  // the human control with a camera, and a display
        Player_Remote, // a network control (sailed elsewhere), no display
    };

    struct SBoat
    {
        COrqCompetitor* m_Competitor = nullptr;
        COrqFixtureBoatSource* m_Source = nullptr;
        CMwNodRef<COrqPlayer> m_Player;
        CMwNodRef<COrqUIPlayer> m_UI;
        CMwNodRef<CSceneCamera> m_Camera;
        CMwNodRef<COrqPlayerInfo> m_Info;

        CSceneToyBoat* Boat() const { return m_Competitor->GetBoat(); }
        CHmsCamera* View() const { return m_Camera ? m_Camera->GetHmsCamera() : nullptr; }
        // The message lines shown on the player's display, oldest first.
        std::vector<std::string> Messages() const
        {
            std::vector<std::string> out;
            if (m_UI)
                for (const COrqHudMessage::SHistoryLine& line : m_UI->GetMessage().GetHistory())
                    out.emplace_back(line.GetText());
            return out;
        }
    };

    CRefereeFixture()
    {
        COrqLanguages::Get().BuildBuiltInTables();
        COrqLanguages::Get().Select("English");
        m_Desc = new COrqNetServerDesc;
        m_Desc->SetLevel(1);
        m_Game = new CCatalogueGame;
        m_Game->SetRaceDesc(m_Desc.Get());
        m_Game->SetNetRaceSendLog(&m_Sends);
        m_Referee = new COrqReferee;
    }
    ~CRefereeFixture() override
    {
        m_Boats.clear();
        m_Referee = nullptr;
        COrqReferee::SetCurrent(nullptr);
        m_Game = nullptr;
        COrqLanguages::Get().BuildBuiltInTables();
    }

    // The course and the referee bound to it and to the game.
    void SetUpRace(bool match)
    {
        if (match)
            BuildCourse(
                "SL SR I:L I:L EL ER", true,
                {{50.f, 0.f}, {-50.f, 0.f}, {0.f, 400.f}, {30.f, 600.f}, {50.f, 100.f}, {-50.f, 100.f}});
        else
            BuildCourse("SL SR I:L I:L I:L EL ER", true,
                        {{50.f, 0.f},
                         {-50.f, 0.f},
                         {0.f, 400.f},
                         {30.f, 600.f},
                         {-30.f, 800.f},
                         {50.f, 100.f},
                         {-50.f, 100.f}});
        m_Referee->SetRace(m_Regatta.Get(), m_Game.Get());
        m_Engine = m_Referee->GetRulesEngine();
    }

    COrqCourseComponent* Component(u32 index) const { return m_Regatta->GetCourseComponent(index); }

    // A competitor registered with the referee over a fixture boat 10 m by
    // 3 m at (x, z), heading h. With a scene boat its player sails a real
    // boat node (so that other boats can touch it); its values still come
    // from the fixture source.
    SBoat& AddBoat(const char* name, EPlayerKind kind = Player_Plain, f32 x = 0.f, f32 z = -20.f, f32 h = 0.f,
                   bool sceneBoat = false)
    {
        SBoat boat;
        boat.m_Player = new COrqPlayer;
        boat.m_Player->SetName(name);
        boat.m_Info = new COrqPlayerInfo;
        boat.m_Info->m_Flag = 7 + static_cast<u32>(m_Boats.size());
        boat.m_Player->SetPlayerInfo(boat.m_Info.Get());
        if (sceneBoat)
        {
            // The player sails this very node (SetMobil would sail a copy).
            CMwNodRef<CSceneToyBoat> node(new CSceneToyBoat);
            MwStoreRef(boat.m_Player->m_Mobil, static_cast<CSceneMobil*>(node.Get()));
        }
        if (kind == Player_Local)
        {
            CMwNodRef<COrqControlPlayer> control(new COrqControlPlayer);
            boat.m_Camera = new CSceneCamera;
            boat.m_Camera->CreateHmsCamera(m_Sector);
            control->SetCamera(boat.m_Camera.Get());
            boat.m_Player->SetControl(control.Get());
            boat.m_UI = new COrqUIPlayer;
            boat.m_Player->SetUI(boat.m_UI.Get());
        }
        else if (kind == Player_Remote)
        {
            CMwNodRef<CGameControlPlayerNet> control(new CGameControlPlayerNet);
            boat.m_Player->SetControl(control.Get());
        }
        boat.m_Competitor = m_Referee->AddCompetitor(boat.m_Player.Get(), kind == Player_Local ? 1 : 0);
        auto source = std::make_unique<COrqFixtureBoatSource>();
        boat.m_Source = source.get();
        boat.m_Competitor->SetBoatSource(std::move(source));
        m_Boats.push_back(std::make_unique<SBoat>(std::move(boat)));
        Place(*m_Boats.back(), x, z, h);
        return *m_Boats.back();
    }

    // The boat's source at (x, z) heading h (its frame turned to match);
    // the competitor's copy as UpdateBoatStates makes it.
    static void Place(SBoat& boat, f32 x, f32 z, f32 h = 0.f)
    {
        boat.m_Source->m_Position = GmVec2{x, z};
        boat.m_Source->m_Heading = h;
        boat.m_Source->m_AxisX = GmVec2{std::cos(h), std::sin(h)};
    }
    void Copy() { m_Referee->UpdateBoatStates(); }

    // The start signal the given number of seconds from now (negative:
    // that long ago), so that the next update reads that race clock.
    void SetRaceClock(f32 seconds)
    {
        const s32 now = static_cast<s32>(m_Core->GetClock().GetLiveTime());
        m_Regatta->SetStartTime(static_cast<u32>(now + static_cast<s32>(std::lround(seconds * 1000.f))));
    }

    // Moves the game clock on by ms in 10 ms frames.
    void Advance(u32 ms)
    {
        for (u32 done = 0; done < ms; done += 10)
            Frame(10);
    }

    // The language text with its first "%s" or "%d" replaced.
    static std::string Text(u32 slot, const std::string& value = {})
    {
        std::string text = COrqLanguage::GetString(slot);
        size_t at = text.find("%s");
        if (at == std::string::npos)
            at = text.find("%d");
        return at == std::string::npos ? text : text.replace(at, 2, value);
    }

    // The sends of one kind, in order.
    std::vector<CSalvorin::SNetRaceSend> Sends(u32 kind) const
    {
        std::vector<CSalvorin::SNetRaceSend> out;
        for (const CSalvorin::SNetRaceSend& send : m_Sends)
            if (send.m_Kind == kind)
                out.push_back(send);
        return out;
    }

    CTempConfigFolder m_Folder;
    // The game's race news, kept by the game only while this log is installed.
    CFastBuffer<CSalvorin::SNetRaceSend> m_Sends;
    CMwNodRef<COrqNetServerDesc> m_Desc;
    CMwNodRef<CCatalogueGame> m_Game;
    CMwNodRef<COrqReferee> m_Referee;
    COrqISAFRuleEngine* m_Engine = nullptr;
    std::vector<std::unique_ptr<SBoat>> m_Boats;
};
