// Fuzz target: a stage file read from outside bytes, then played once. The
// first byte chooses whether the stage's game gets a player (bit 0); the
// rest is loaded as a .Knv file from memory. Its main node may be a stage
// (the target's own concrete stage, under the id the tests give theirs, in
// a scene of the tests' kind), a triggers, mobils or audio prop, or a
// contact trigger, in binary or text form. A stage is reset and its contact
// triggers step once; a prop begins and stops; a trigger is switched on and
// steps once. Every read failure must leave the load without a node.
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "game/GameApp.h"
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
    CMwCmdBufferCore* core = CMwCmdBufferCore::CreateInstance();
    core->CreateBuffers();
    core->SetRunSwitch(true);
    core->StartTime(true);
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
        else if (nod && nod->IsKindOf(CGameTriggerContact::ClassId))
        {
            auto* trigger = static_cast<CGameTriggerContact*>(nod.Get());
            trigger->SwitchOn();
            Step(*core, clock);
            trigger->TestContacts();
            trigger->SwitchOff();
        }
    }
    CMwCmdBufferCore::DeleteInstance();
    return 0;
}
