// Helpers of the second racing mode's application tests: the scheduler on
// a manual clock, an engine table whose renderer makes a stand-in viewport,
// one application initialised without a window, and a race made in code
// (a 3D scene with start locations, a triggers prop, checkpoints and a
// bonus group).
#pragma once

#include "../../foundation/MwSchedulerTestUtil.h"
#include "foundation/engine/MwEngineTable.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "game/GamePlayer.h"
#include "game/GameStageTriggers.h"
#include "game/GameTriggerGroup.h"
#include "game/modes/Galevin.h"
#include "game/modes/GalevinCheckPoint.h"
#include "game/modes/GalevinRace.h"
#include "game/modes/GalevinTestPort.h"
#include "scene/Scene3d.h"
#include "scene/SceneLocation.h"
#include "scene/SceneSector.h"
#include "scene/toys/SceneToySandYacht.h"
#include "system/SystemEngine.h"
#include "vision/VisionEngine.h"
#include "vision/VisionViewportDx8.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

class CGalevinAppFixture : public CSchedulerFixture
{
protected:
    CGalevinAppFixture()
    {
        CMwClassInfo::InitAll();
        CVisionEngine::SetViewportMaker([](CSystemWindow* window) { return new CVisionViewportDx8(window); });
        m_Engines = new CMwEngineTable;
        m_Engines->AddEngine(CVisionEngine::EngineId, new CVisionEngine);
        m_Game = WithTestGalevinPort(new CGalevin);
        m_Game->Init(nullptr, nullptr);
    }
    ~CGalevinAppFixture() override
    {
        // The race holds the application: let it go first.
        m_Game->SetRace(nullptr);
        m_Game->RemoveAllPlayers();
        m_Game = nullptr;
        m_Engines->ShutdownAll();
        m_Engines = nullptr;
        CVisionEngine::SetViewportMaker(nullptr);
    }

    static GmIso4 GalevinAt(f32 x, f32 y, f32 z)
    {
        GmIso4 location;
        location.SetIdentity();
        location.SetTranslation(x, y, z);
        return location;
    }

    // A race whose scene has one sector and the start locations given; its
    // triggers prop holds the checkpoints A -> B -> C -> A (when asked) and
    // a trigger group "Bonuses".
    CGalevinRace* NewRace(const std::vector<GmIso4>& locations, bool withCheckPoints = false)
    {
        CMwNodRef<CScene3d> scene(new CScene3d);
        CSceneSector* sector = scene->AddNewSector();
        for (const GmIso4& at : locations)
            sector->AddObject(CMwNodRef<CSceneLocation>(new CSceneLocation).Get(), at);
        CGalevinRace* race = new CGalevinRace;
        race->InitProps();
        race->SetScene(scene.Get());
        auto* triggers = static_cast<CGameStageTriggers*>(race->FindProp(CGameStageTriggers::ClassId));
        CMwNodRef<CGameTriggerGroup> group(new CGameTriggerGroup);
        group->SetIdName("Bonuses");
        triggers->AddTrigger(group.Get());
        if (withCheckPoints)
        {
            CGalevinCheckPoint* points[3];
            for (CGalevinCheckPoint*& point : points)
            {
                CMwNodRef<CGalevinCheckPoint> made(new CGalevinCheckPoint);
                triggers->AddTrigger(made.Get());
                point = made.Get();
            }
            for (u32 i = 0; i < 3; ++i)
                points[i]->SetNextCheckPoint(points[(i + 1) % 3]);
        }
        return race;
    }

    // A player of the application with a bare land yacht of its own.
    CSceneToySandYacht* GiveYacht(u32 playerIndex)
    {
        CGamePlayer* player = m_Game->GetPlayer(playerIndex);
        player->SetMobil(CMwNodRef<CSceneToySandYacht>(new CSceneToySandYacht).Get());
        return m_Game->GetYacht(playerIndex);
    }

    // The archives of the players' copies of their yachts.
    CSystemEngine m_System;
    CMwNodRef<CMwEngineTable> m_Engines;
    CMwNodRef<CGalevin> m_Game;
};
