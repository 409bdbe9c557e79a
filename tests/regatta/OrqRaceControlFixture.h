// The race controls' tests: a game object on the manual clock (made only
// when a test asks for it), a 3D scene with one sector and boats in it, and
// race players holding a control and, when asked, a race display.
#pragma once

#include "regatta/OrqLanguages.h"
#include "regatta/OrqPlayer.h"
#include "regatta/OrqUIPlayer.h"
#include "scene/Scene3d.h"
#include "scene/SceneMotionAccess.h"
#include "scene/SceneSector.h"
#include "scene/boat/SceneToyBoat.h"

#include "RegattaTestUtil.h"
#include "SalvorinGameFixture.h"

class COrqRaceControlFixture : public SalvorinGameFixture
{
protected:
    COrqRaceControlFixture() : m_Scene(new CScene3d), m_Sector(m_Scene->AddNewSector(0))
    {
        CSceneMotionAccess::Install();
        COrqLanguages::Get().BuildBuiltInTables();
        COrqLanguages::Get().Select("English");
    }
    ~COrqRaceControlFixture() override
    {
        m_Players.clear();
        m_Scene.Reset();
        CSceneMotionAccess::Uninstall();
        COrqLanguages::Get().BuildBuiltInTables();
    }

    // A new boat in the sector at (x, 0, z); the scene holds it.
    CSceneToyBoat* NewBoat(f32 x = 0.0f, f32 z = 0.0f)
    {
        CMwNodRef<CSceneToyBoat> boat(new CSceneToyBoat);
        GmIso4 location = GmIso4Identity;
        location.SetTranslation(x, 0.0f, z);
        m_Sector->AddMobil(boat.Get(), location);
        return boat.Get();
    }

    // A race player (kept by the fixture) moving the boat (its own mobil,
    // not a copy), with the control and, when asked, a race display.
    COrqPlayer* NewPlayer(CSceneToyBoat* boat, CGameControlPlayer* control, bool withDisplay)
    {
        CMwNodRef<COrqPlayer> player(new COrqPlayer);
        MwStoreRef(player->m_Mobil, static_cast<CSceneMobil*>(boat));
        player->SetControl(control);
        if (withDisplay)
            player->SetUI(CMwNodRef<COrqUIPlayer>(new COrqUIPlayer).Get());
        m_Players.push_back(player);
        return player.Get();
    }

    // Moves the clock on by ms in frames of at most 100 ms.
    void Advance(u32 ms)
    {
        for (u32 done = 0; done < ms; done += 100)
            Frame(std::min<u32>(100, ms - done));
    }

    CTempConfigFolder m_ConfigFolder;
    CMwNodRef<CScene3d> m_Scene;
    CSceneSector* m_Sector;
    std::vector<CMwNodRef<COrqPlayer>> m_Players;
};
