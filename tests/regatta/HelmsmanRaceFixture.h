// A race on the water for the computer helmsmen's tests and benchmark, free
// of the test framework so that both can use it.
//
// The scene given (its first sector) receives a flat sea (no swell) and a
// steady wind of 10 from +z (no gusts, no oscillation): heading 0 faces the
// wind and a boat's port side is +x. The course, for n boats of length L and
// beam B, with a starting line of (n + 6) x (L + B):
//   - the starting line along z = 0, its Left end at +x (a boat crossing it
//     upwind has the Left end to port), the pre-start side z < 0;
//   - the windward mark at (0, BeatLength), left to port;
//   - in a fleet race only, an offset mark 5 L to the side of it and one L
//     below, left to port (seven components: a fleet race);
//   - the leeward mark just above the starting line, left to port (the last
//     mark of the lap: with one lap, boats head for the finish from the
//     mark before it);
//   - the finishing line along z = FinishLine, crossed going downwind, so
//     its Left end is at -x.
// Every course point is a small buoy (a scene mobil with a 2 x 2 x 2 tree).
//
// The boats are made in code as the boat tests make them: a solid whose
// hull "coque" is 12 long and 4 wide, a mainsail, a genoa and a spinnaker
// in it, two polar tables (the genoa and the spinnaker), the built-in heel
// curve and the wind-shadow indicator. The regatta places them
// (PlaceFleetStart or PlaceMatchStart, the match boats from opposite ends)
// and binds them to the sea and the wind. The game object (level 1, its
// catalogue), the referee bound to the regatta and the game, one race player
// and one competitor per boat. The start signal comes one minute after the
// first frame.
//
// The scheduler runs on the game's period table with a fixed frame time;
// both generators are seeded. Frame runs the scheduler once (the boats step
// and the started controls update) and then the referee.
#pragma once

#include "RegattaTestUtil.h"
#include "foundation/base/MwRandom.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "game/GameControlPlayer.h"
#include "game/GameMobil.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFileText.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"
#include "regatta/OrqCompetitor.h"
#include "regatta/OrqCourseComponent.h"
#include "regatta/OrqISAFRuleEngine.h"
#include "regatta/OrqPlayer.h"
#include "regatta/OrqReferee.h"
#include "regatta/OrqRegatta.h"
#include "regatta/net/OrqNetServerDesc.h"
#include "scene/Scene3d.h"
#include "scene/SceneMobil.h"
#include "scene/SceneSector.h"
#include "scene/boat/SceneToyBoat.h"
#include "scene/boat/SceneToyDeventIndicator.h"
#include "scene/boat/SceneToyMeteo.h"
#include "scene/boat/SceneToySea.h"

#include <cmath>
#include <functional>
#include <vector>

class CHelmsmanRace
{
public:
    static constexpr f32 HullLength = 12.f;
    static constexpr f32 Beam = 4.f;
    static constexpr f32 WindSpeed = 10.f;
    static constexpr f32 BeatLength = 300.f;
    static constexpr f32 FinishLine = 120.f;
    static constexpr u32 StartDelayMs = 60000;

    // Polar tables, speeds scaled by 0.6 when read, tabulated over [0, 2 pi]
    // symmetrically. The genoa: best upwind near 45 degrees, best downwind
    // near 150; the spinnaker: nothing near the wind, faster off it, best
    // downwind near 165 degrees.
    static constexpr const char* Polar =
        "VPP_FILE "
        "2 "
        "10 11 0 0 0.6109 6 0.7854 10 1.5708 12 2.618 11 3.1416 8 3.6652 11 4.7124 12 5.4978 10 5.6723 6 "
        "6.2832 0 0 0 "
        "20 11 0 0 0.6109 9 0.7854 15 1.5708 18 2.618 16 3.1416 12 3.6652 16 4.7124 18 5.4978 15 5.6723 9 "
        "6.2832 0 0 0 "
        "2 "
        "10 9 0 0 0.7854 2 1.5708 10 2.3562 15 3.1416 13 3.927 15 4.7124 10 5.4978 2 6.2832 0 0 0 "
        "20 9 0 0 0.7854 3 1.5708 15 2.3562 22 3.1416 19 3.927 22 4.7124 15 5.4978 3 6.2832 0 0 0";

    struct SEntry
    {
        CMwNodRef<CSceneToyBoat> m_Boat;
        CMwNodRef<COrqPlayer> m_Player;
        COrqCompetitor* m_Competitor = nullptr; // held by the referee
    };

    // A race of n boats in the scene's first sector, on a fleet course or a
    // match course; frames of frameMs.
    CHelmsmanRace(CScene3d* scene, u32 boats, bool match, u32 frameMs, u32 seed = 1)
        : m_Scene(scene), m_FrameMs(frameMs), m_Match(match)
    {
        m_Core = CMwCmdBufferCore::GetInstance();
        m_Core->SetPeriods(g_MwGamePeriods);
        m_Core->SetFixedFrameTime(true, frameMs);

        m_Desc = new COrqNetServerDesc;
        m_Desc->SetLevel(1);
        m_Game = new CCatalogueGame;
        m_Game->SetRaceDesc(m_Desc.Get());
        GetMwRandom().Seed(seed);
        m_Game->SetRandomState(seed);

        CSceneSector* sector = m_Scene->GetSector(0);
        m_Sea = new CSceneToySea;
        m_Wind = new CSceneToyMeteo;
        m_Wind->SetMeteoType(CSceneToyMeteo::MeteoType_Vent);
        m_Wind->m_bUseOscillation = 0;
        m_Wind->m_bUseMeteoElements = 0;
        m_Wind->SetSiteIntensity(1.f);
        m_Wind->SetForceGlobale(WindSpeed);
        m_Wind->SetDirectionGlobale(0.f);
        sector->AddMobil(m_Sea.Get(), GmIso4Identity);
        sector->AddMobil(m_Wind.Get(), GmIso4Identity);

        BuildCourse(boats);
        m_Regatta->SetScene(m_Scene);
        m_Regatta->PlaceLines(LineLength(boats));

        m_Referee = new COrqReferee;
        m_Referee->SetRace(m_Regatta.Get(), m_Game.Get());
        m_Regatta->InitStartSlots(boats);
        m_Polar->SetText(Polar);
        for (u32 i = 0; i < boats; ++i)
            AddBoat(i, boats);

        const u32 now = m_Core->GetClock().GetLiveTime();
        m_Regatta->SetStartTime(now + StartDelayMs);
    }

    ~CHelmsmanRace()
    {
        CSceneSector* sector = m_Scene->GetSector(0);
        for (SEntry& entry : m_Entries)
        {
            if (CGameControlPlayer* control = entry.m_Player->GetControl())
                control->Stop();
            entry.m_Player->SetControl(nullptr);
        }
        m_Referee = nullptr;
        COrqReferee::SetCurrent(nullptr);
        for (SEntry& entry : m_Entries)
        {
            sector->RemoveMobil(entry.m_Boat.Get());
            entry.m_Boat->SetVent(nullptr);
        }
        m_Entries.clear();
        m_Regatta->SetScene(nullptr);
        m_Regatta = nullptr;
        sector->RemoveMobil(m_Wind.Get());
        sector->RemoveMobil(m_Sea.Get());
        m_Game = nullptr;
        m_Core->SetFixedFrameTime(false, 0);
        m_Core->SetPeriods(nullptr);
    }
    CHelmsmanRace(const CHelmsmanRace&) = delete;
    CHelmsmanRace& operator=(const CHelmsmanRace&) = delete;

    static f32 LineLength(u32 boats) { return static_cast<f32>(boats + 6) * (HullLength + Beam); }

    // The boat's player gets the control, started.
    void SetControl(u32 i, CGameControlPlayer* control)
    {
        m_Entries[i].m_Player->SetControl(control);
        control->Start();
    }

    // One frame: the scheduler (boats and controls), then the referee
    // (contacts the boats report are counted before it takes them).
    void Frame()
    {
        m_Core->Run();
        for (const SEntry& entry : m_Entries)
            m_ContactsSeen += entry.m_Boat->m_bContact;
        m_Referee->Update();
        if (m_AfterFrame)
            m_AfterFrame();
    }
    // Frames until done answers true or the race clock passes limit seconds
    // after the signal; true when done answered true.
    bool RunUntil(const std::function<bool()>& done, f32 limit)
    {
        while (-m_Referee->m_RaceClock <= limit)
        {
            Frame();
            if (done())
                return true;
        }
        return false;
    }

    bool AllFinished() const
    {
        for (const SEntry& entry : m_Entries)
            if (entry.m_Competitor->GetStatus() != COrqReferee::Status_Finished)
                return false;
        return true;
    }

    // A generous limit of race time, s after the signal: four times the
    // course sailed at half the best upwind speed made good.
    f32 RaceTimeLimit()
    {
        CBoatPolar& polar = m_Entries[0].m_Boat->GetPolar(1);
        const f32 vmg = polar.GetBestUpwindVMG(WindSpeed);
        const f32 course = 2.f * BeatLength;
        return vmg > 0.f ? 4.f * course / (0.5f * vmg) : 3600.f;
    }

    u32 GetBoatCount() const { return static_cast<u32>(m_Entries.size()); }
    SEntry& Entry(u32 i) { return m_Entries[i]; }
    CSceneToyBoat* Boat(u32 i) const { return m_Entries[i].m_Boat.Get(); }
    COrqCompetitor* Competitor(u32 i) const { return m_Entries[i].m_Competitor; }
    COrqReferee* GetReferee() const { return m_Referee.Get(); }
    COrqRegatta* GetRegatta() const { return m_Regatta.Get(); }
    COrqISAFRuleEngine* GetRulesEngine() const { return m_Referee->GetRulesEngine(); }
    CCatalogueGame* GetGame() const { return m_Game.Get(); }
    COrqCourseComponent* Component(u32 index) const { return m_Regatta->GetCourseComponent(index); }
    bool IsMatch() const { return m_Match; }
    u32 GetFrameMs() const { return m_FrameMs; }

    // Puts a boat at (x, z) on heading h at the speed, its rudder centred.
    void Place(u32 i, f32 x, f32 z, f32 h, f32 speed = 0.f)
    {
        CSceneToyBoat* boat = Boat(i);
        GmIso4 location = GmIso4Identity;
        location.m_Rot.RotateY(-h);
        location.SetTranslation(x, 0.f, z);
        boat->SetLocation(location);
        boat->m_fHeading = h;
        boat->m_fSpeed = speed;
        boat->m_fAngleBarre = 0.f;
        boat->SetTargetAngleBarre(0.f);
    }

    // Called after every frame (the tests' watch of the boats).
    std::function<void()> m_AfterFrame;
    // Contacts the boats reported, all frames together.
    u32 m_ContactsSeen = 0;

    // A rooted tree of that name whose visual holds the positions.
    static CPlugTree* Named(const char* name, const std::vector<GmVec3>& positions)
    {
        auto* visual = new CPlugVisualIndexedTriangles;
        visual->SetVertexCount(static_cast<u32>(positions.size()));
        CPlugVertex* v = visual->GetVertices();
        for (size_t i = 0; i < positions.size(); ++i)
            v[i] = CPlugVertex{positions[i], {0.f, 0.f, 1.f}, {1.f, 1.f, 1.f, 1.f}};
        auto* tree = new CPlugTree;
        tree->SetIdName(name);
        tree->SetIsRooted(true);
        tree->SetVisual(visual, nullptr, false);
        return tree;
    }

private:
    void BuildCourse(u32 boats)
    {
        m_Regatta = new COrqRegatta;
        m_Regatta->SetNombredetours(1);
        const f32 half = 0.5f * LineLength(boats);
        AddPoint(EOrqCourseComponentType_Start, EOrqCourseComponentSide_Left, half, 0.f);
        AddPoint(EOrqCourseComponentType_Start, EOrqCourseComponentSide_Right, -half, 0.f);
        AddPoint(EOrqCourseComponentType_In, EOrqCourseComponentSide_Left, 0.f, BeatLength);
        if (!m_Match)
            AddPoint(EOrqCourseComponentType_In, EOrqCourseComponentSide_Left, 5.f * HullLength,
                     BeatLength - HullLength);
        AddPoint(EOrqCourseComponentType_In, EOrqCourseComponentSide_Left, 0.f, 3.f * HullLength);
        AddPoint(EOrqCourseComponentType_End, EOrqCourseComponentSide_Left, -half, FinishLine);
        AddPoint(EOrqCourseComponentType_End, EOrqCourseComponentSide_Right, half, FinishLine);
    }

    void AddPoint(u32 type, u32 side, f32 x, f32 z)
    {
        COrqCourseComponent* component = m_Regatta->AddCourseComponent();
        component->SetType(type);
        component->SetSide(side);
        CMwNodRef<CSceneMobil> buoy(new CSceneMobil);
        buoy->SetTree(Named("Buoy", {{-1.f, 0.f, -1.f}, {1.f, 2.f, 1.f}}));
        m_Regatta->FindOrAddCourseMobil(buoy.Get());
        m_Regatta->AttachCourseMobil(buoy.Get(), component);
        GmIso4 location = GmIso4Identity;
        location.SetTranslation(x, 0.f, z);
        component->GetGameMobil()->m_SavedLocation = location;
    }

    void AddBoat(u32 i, u32 count)
    {
        CMwNodRef<CSceneToyBoat> boat(new CSceneToyBoat);
        auto* root = new CPlugTree;
        root->AddChild(Named("coque", {{-2.f, 0.f, -6.f}, {2.f, 0.f, -6.f}, {0.f, 1.f, 6.f}}));
        root->AddChild(Named("GrandVoile", {{0.f, 0.f, 3.f}, {0.f, 10.f, -1.f}, {0.f, 0.f, -1.f}}));
        root->AddChild(Named("VoileAvant", {{0.f, 0.f, 5.5f}, {0.f, 9.f, 5.5f}, {0.f, 0.f, 3.5f}}));
        root->AddChild(Named("VoileSpi", {{0.f, 0.f, 6.f}, {0.f, 9.f, 6.f}, {1.f, 0.f, 8.f}}));
        CMwNodRef<CPlugSolid> solid(new CPlugSolid);
        solid->SetTree(root);
        boat->m_ShowWindIndicator = 0;
        boat->SetSolid(solid.Get());
        boat->SetVppFile(m_Polar.Get());
        boat->SetDeventToy(CMwNodRef<CSceneToyDeventIndicator>(new CSceneToyDeventIndicator).Get());
        boat->SetSoundsEnabled(false);

        GmIso4 location;
        if (m_Match)
            m_Regatta->PlaceMatchStart(location, i == 0 ? 1u : 0u, HullLength);
        else
            m_Regatta->PlaceFleetStart(location, i, count, HullLength);
        m_Scene->GetSector(0)->AddMobil(boat.Get(), location);
        COrqRegatta::BindMobil(boat.Get(), m_Sea.Get(), m_Wind.Get(), nullptr);

        SEntry entry;
        entry.m_Boat = boat;
        entry.m_Player = new COrqPlayer;
        CFastString name;
        name.Format("Boat%u", i + 1);
        entry.m_Player->SetName(name.GetText());
        MwStoreRef(entry.m_Player->m_Mobil, static_cast<CSceneMobil*>(boat.Get()));
        entry.m_Competitor = m_Referee->AddCompetitor(entry.m_Player.Get(), 0);
        m_Entries.push_back(entry);
    }

    CScene3d* m_Scene;
    CMwCmdBufferCore* m_Core = nullptr;
    u32 m_FrameMs;
    bool m_Match;
    CTempConfigFolder m_Folder;
    CMwNodRef<COrqNetServerDesc> m_Desc;
    CMwNodRef<CCatalogueGame> m_Game;
    CMwNodRef<CSceneToySea> m_Sea;
    CMwNodRef<CSceneToyMeteo> m_Wind;
    CMwNodRef<COrqRegatta> m_Regatta;
    CMwNodRef<COrqReferee> m_Referee;
    CMwNodRef<CPlugFileText> m_Polar{new CPlugFileText};
    std::vector<SEntry> m_Entries;
};
