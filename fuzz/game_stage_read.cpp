// Fuzz target: a stage file read from outside bytes, then played once. The
// first byte chooses whether the stage's game gets a player (bit 0); the
// rest is loaded as a .Knv file from memory. Its main node may be a stage
// (the target's own concrete stage, under the id the tests give theirs, in
// a scene of the tests' kind), a triggers, mobils, audio or cut-scene prop,
// or a trigger of any kind, in binary or text form. A stage is reset, its
// triggers step, are activated and step again for a while (timers, forces,
// distance tests) and its cut scenes play a frame when it has a game; a
// prop begins and stops; a trigger is switched on, steps, is activated and
// switched off. Every read failure must leave the load without a node.
#include "FuzzScheduler.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "game/GameApp.h"
#include "game/GameCutScene.h"
#include "game/GameCutSceneContainer.h"
#include "game/GamePlayer.h"
#include "game/GameStage.h"
#include "game/GameStageProps.h"
#include "game/GameStageTriggers.h"
#include "game/GameTriggerContact.h"
#include "geometry/GmIso4.h"
#include "platform/Clock.h"
#include "scene/Scene3d.h"
#include "scene/SceneMobil.h"
#include "scene/SceneSector.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

#include <cstddef>
#include <cstdint>

namespace
{
// The stage of the target: its default props are a triggers prop.
class CFuzzStage : public CGameStage
{
    MW_DECLARE_CLASS(CFuzzStage, 0x03FFE000)
public:
    void AddDefaultProps() override { AddProp(new CGameStageTriggers); }
};

// A scene made with the sector "Harbour" and the mobils "Buoy" and "Rock".
class CFuzzScene3d : public CScene3d
{
    MW_DECLARE_CLASS(CFuzzScene3d, 0x0AFFE000)
public:
    CFuzzScene3d()
    {
        CSceneSector* sector = AddNewSector(0);
        sector->SetIdName("Harbour");
        for (const char* name : {"Buoy", "Rock"})
        {
            CSceneMobil* mobil = new CSceneMobil;
            mobil->SetIdName(name);
            sector->AddMobil(mobil, GmIso4Identity);
        }
    }
};
} // namespace

MW_REGISTER_CLASS(CFuzzStage, CGameStage)
MW_REGISTER_CLASS(CFuzzScene3d, CScene3d)

namespace
{
CSystemEngine* Engine()
{
    static CSystemEngine* s_Engine = []
    {
        CMwClassInfo::InitAll();
        return new CSystemEngine;
    }();
    return s_Engine;
}

void Step(CMwCmdBufferCore& core, CPlatformClockManual& clock)
{
    clock.StepMilliseconds(10);
    core.Run();
}

void PlayStage(CGameStage& stage, bool withPlayer, CMwCmdBufferCore& core, CPlatformClockManual& clock)
{
    CMwNodRef<CGameApp> game;
    CMwNodRef<CSceneMobil> playerMobil;
    if (withPlayer)
    {
        game = new CGameApp;
        CGamePlayer* player = new CGamePlayer;
        game->AddPlayer(player);
        CScene3d* scene = stage.GetScene();
        if (scene && scene->GetSectorCount() > 0 && scene->GetSector(0))
        {
            playerMobil = new CSceneMobil;
            scene->GetSector(0)->AddMobil(playerMobil.Get(), GmIso4Identity);
            MwStoreRef(player->m_Mobil, playerMobil.Get());
        }
        stage.SetGame(game.Get());
    }
    stage.Reset();
    Step(core, clock);
    if (auto* triggers = static_cast<CGameStageTriggers*>(stage.FindProp(CGameStageTriggers::ClassId)))
    {
        for (u32 i = 0; i < triggers->GetTriggerCount(); ++i)
            triggers->GetTrigger(i)->Activate();
        for (u32 i = 0; i < 12; ++i)
            Step(core, clock);
    }
    auto* cutScenes = static_cast<CGameCutSceneContainer*>(stage.FindProp(CGameCutSceneContainer::ClassId));
    for (u32 i = 0; game && cutScenes && i < cutScenes->GetCutSceneCount(); ++i)
    {
        if (!cutScenes->GetCutScene(i))
            continue;
        game->StartCutScene(cutScenes->GetCutScene(i));
        Step(core, clock);
        game->StopCutScene();
    }
    stage.StopProps();
    stage.SetGame(nullptr);
    if (game)
        game->RemoveAllPlayers();
    if (playerMobil)
        playerMobil->Detach();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x100000)
        return 0;
    CSystemEngine* engine = Engine();
    const bool withPlayer = (data[0] & 1) != 0;

    CPlatformClockManual clock;
    CPlatformClockScope clockScope(clock);
    CMwCmdBufferCore* core = FuzzStartScheduler();
    {
        CClassicBufferMemory stream;
        stream.Write(data + 1, static_cast<u32>(size - 1));
        CMwNod* out = nullptr;
        bool ok = false;
        {
            CSystemNodArchive loader(engine);
            loader.SetLoadFlags(CSystemNodArchive::LoadFlags_Load);
            ok = loader.LoadFromMemoryKeepFid(&stream, out);
        }
        if (!ok && out)
            __builtin_trap();
        CMwNodRef<CMwNod> nod(out);
        if (nod && nod->IsKindOf(CGameStage::ClassId))
            PlayStage(*static_cast<CGameStage*>(nod.Get()), withPlayer, *core, clock);
        else if (nod && nod->IsKindOf(CGameStageProps::ClassId))
        {
            auto* prop = static_cast<CGameStageProps*>(nod.Get());
            prop->Begin();
            prop->Start();
            Step(*core, clock);
            prop->Stop();
        }
        else if (nod && nod->IsKindOf(CGameTrigger::ClassId))
        {
            auto* trigger = static_cast<CGameTrigger*>(nod.Get());
            trigger->SwitchOn();
            Step(*core, clock);
            if (trigger->IsKindOf(CGameTriggerContact::ClassId))
                static_cast<CGameTriggerContact*>(trigger)->TestContacts();
            trigger->Activate();
            Step(*core, clock);
            trigger->SwitchOff();
        }
    }
    CMwCmdBufferCore::DeleteInstance();
    return 0;
}
