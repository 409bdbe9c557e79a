// A game object for the network race tests: its race scene is a small
// regatta made in code (a sector with a wind field; start line, one mark and
// finish line) and its boats are plain boat nodes 10 long and 3 wide, so a
// network race loads without the game's data files.
#pragma once

#include "foundation/base/MwTypes.h"
#include "game/GameMobil.h"
#include "geometry/GmIso4.h"
#include "regatta/OrqCourseComponent.h"
#include "regatta/OrqRegatta.h"
#include "regatta/Salvorin.h"
#include "scene/Scene3d.h"
#include "scene/SceneMobil.h"
#include "scene/SceneSector.h"
#include "scene/boat/SceneToyBoat.h"
#include "scene/boat/SceneToyMeteo.h"

#include <vector>

// Start line (0, 0)-(100, 0), a mark at (50, 200), finish (0, 300)-(60, 300).
inline CMwNodRef<COrqRegatta> MakeNetRaceRegatta()
{
    CMwNodRef<COrqRegatta> regatta = new COrqRegatta;
    CMwNodRef<CScene3d> scene = new CScene3d;
    CSceneSector* sector = scene->AddNewSector(0);
    CMwNodRef<CSceneToyMeteo> wind = new CSceneToyMeteo;
    wind->SetMeteoType(CSceneToyMeteo::MeteoType_Vent);
    wind->SetDirectionGlobale(0.3f);
    sector->AddMobil(wind.Get(), GmIso4Identity);
    auto point = [&](u32 type, u32 side, f32 x, f32 z)
    {
        COrqCourseComponent* component = regatta->AddCourseComponent();
        component->SetType(type);
        component->SetSide(side);
        CMwNodRef<CSceneMobil> mobil = new CSceneMobil;
        regatta->FindOrAddCourseMobil(mobil.Get());
        regatta->AttachCourseMobil(mobil.Get(), component);
        GmIso4 at = GmIso4Identity;
        at.SetTranslation(x, 0.f, z);
        component->GetGameMobil()->m_SavedLocation = at;
    };
    point(EOrqCourseComponentType_Start, EOrqCourseComponentSide_Left, 0, 0);
    point(EOrqCourseComponentType_Start, EOrqCourseComponentSide_Right, 100, 0);
    point(EOrqCourseComponentType_In, EOrqCourseComponentSide_Right, 50, 200);
    point(EOrqCourseComponentType_End, EOrqCourseComponentSide_Left, 0, 300);
    point(EOrqCourseComponentType_End, EOrqCourseComponentSide_Right, 60, 300);
    regatta->SetScene(scene.Get());
    return regatta;
}

class CNetRaceGame : public CSalvorin
{
public:
    // The race goes first: its players' cameras live in the regatta's scene.
    ~CNetRaceGame() override
    {
        if (GetPlayerCount() != 0)
            TeardownRace();
    }
    bool BuildRaceScene() override
    {
        ++m_SceneBuilds;
        m_RandomAtSceneBuild = GetRandomState();
        TeardownRace();
        ResetPicking(true);
        SetCurrentRegatta(MakeNetRaceRegatta().Get());
        return true;
    }
    CSceneToyBoat* LoadRaceBoat(u32) override
    {
        CMwNodRef<CSceneToyBoat> boat = new CSceneToyBoat;
        boat->m_RealBoatLength = 10.f;
        boat->m_RealBoatWidth = 3.f;
        m_Boats.push_back(boat);
        return boat.Get();
    }
    void ShowMenus() override { ++m_MenusShown; }

    u32 m_SceneBuilds = 0;
    u32 m_RandomAtSceneBuild = 0; // the game's generator when the race was built
    u32 m_MenusShown = 0;
    std::vector<CMwNodRef<CSceneToyBoat>> m_Boats;
};
