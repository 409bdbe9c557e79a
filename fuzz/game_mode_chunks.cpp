// Fuzz target: a node of a registered game-mode class read from outside
// bytes. The first byte chooses the class (modulo the list below); the rest
// is a .Knv file in memory whose main node must be of that class. A load
// must succeed with a node of the class or fail with none. What loads is
// played once: a brawler stage or application starts a fight that runs a
// while and exits; a race is given to an application with one player (a land
// yacht) as its race, its triggers are switched on, touched by the yacht
// and activated, and the application's steps run a while; a checkpoint or
// a bonus alone is switched on, touched and activated the same way; a story
// or an adventure application is played by the adventure.
#include "FuzzScheduler.h"
#include "FuzzStream.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/nod/MwClassInfo.h"
#include "game/GamePlayer.h"
#include "game/GameStageTriggers.h"
#include "game/modes/Galevin.h"
#include "game/modes/GalevinBonus.h"
#include "game/modes/GalevinCheckPoint.h"
#include "game/modes/GalevinRace.h"
#include "game/modes/GameStory.h"
#include "game/modes/GameVorkadel.h"
#include "game/modes/GameVorkadelStage.h"
#include "game/modes/OldGameAdventure.h"
#include "platform/Clock.h"
#include "plug/solid/PlugSurface.h"
#include "scene/toys/SceneToySandYacht.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>

namespace
{
// Later game modes add their classes here (and seeds whose first byte is the index).
constexpr u32 s_ModeClasses[] = {
    CGalevinRace::ClassId,       CGalevinCheckPoint::ClassId, CGalevinBonus::ClassId,    CGameStory::ClassId,
    CGameVorkadelStage::ClassId, CGameVorkadel::ClassId,      COldGameAdventure::ClassId};

CSystemEngine* Engine()
{
    static CSystemEngine* s_Engine = []
    {
        CMwClassInfo::InitAll();
        CPlugSurface::InitPairTables(); // the collision tables, as the program's start-up makes them
        return new CSystemEngine;
    }();
    return s_Engine;
}

void Step(CMwCmdBufferCore& core, CPlatformClockManual& clock, u32 ms)
{
    clock.StepMilliseconds(ms);
    core.Run();
}

// The trigger fires as a contact with the yacht leaves it.
void Touch(CGameTrigger* trigger, CSceneMobil* yacht)
{
    if (!trigger)
        return;
    trigger->SwitchOn();
    if (trigger->IsKindOf(CGameTriggerContact::ClassId))
        static_cast<CGameTriggerContact*>(trigger)->SetLastCollidedMobil(yacht);
    trigger->Activate();
}

// A brawler stage is fought on by an application (one loaded keeps its own
// stage): its fighters spawned, stepped a while, and removed.
void PlayBrawler(CMwNod& nod, CMwCmdBufferCore& core, CPlatformClockManual& clock)
{
    CMwNodRef<CGameVorkadel> game;
    if (nod.IsKindOf(CGameVorkadel::ClassId))
        game = static_cast<CGameVorkadel*>(&nod);
    else
    {
        game = new CGameVorkadel;
        game->SetStage(static_cast<CGameVorkadelStage*>(&nod));
    }
    game->Start();
    for (u32 i = 0; i < 12; ++i)
        Step(core, clock, 100);
    game->Exit();
}

// A story is played by an adventure application (one loaded starts its own
// story, when it finds one): the story set, its players made and placed, a
// cut scene begun and ended and a text shown while the steps run a while,
// then the game exits.
void PlayAdventure(CMwNod& nod, CMwCmdBufferCore& core, CPlatformClockManual& clock)
{
    CMwNodRef<COldGameAdventure> game;
    if (nod.IsKindOf(COldGameAdventure::ClassId))
    {
        game = static_cast<COldGameAdventure*>(&nod);
        game->Start();
    }
    else
    {
        game = new COldGameAdventure;
        game->StartStory(static_cast<CGameStory*>(&nod));
    }
    game->BeginCutScene();
    game->m_ShowText.Set("fuzz");
    game->DisplayText();
    for (u32 i = 0; i < 4; ++i)
        Step(core, clock, 100);
    game->EndCutScene();
    for (u32 i = 0; i < 8; ++i)
        Step(core, clock, 100);
    game->Restart();
    Step(core, clock, 100);
    game->Exit();
}

void Play(CMwNod& nod, CMwCmdBufferCore& core, CPlatformClockManual& clock)
{
    if (nod.IsKindOf(CGameStory::ClassId) || nod.IsKindOf(COldGameAdventure::ClassId))
    {
        PlayAdventure(nod, core, clock);
        return;
    }
    if (nod.IsKindOf(CGameVorkadelStage::ClassId) || nod.IsKindOf(CGameVorkadel::ClassId))
    {
        PlayBrawler(nod, core, clock);
        return;
    }
    const CMwNodRef<CGalevin> game(new CGalevin);
    const CMwNodRef<CGamePlayer> player(new CGamePlayer);
    const CMwNodRef<CSceneToySandYacht> yacht(new CSceneToySandYacht);
    yacht->SetupWheels(false);
    MwStoreRef(player->m_Mobil, static_cast<CSceneMobil*>(yacht.Get()));
    game->AddPlayer(player.Get());
    game->AddPilotState();
    game->m_PlayerCount = 1;
    if (nod.IsKindOf(CGalevinRace::ClassId))
    {
        auto& race = static_cast<CGalevinRace&>(nod);
        race.InitProps();
        race.SetGame(game.Get());
        game->SetRace(&race);
        if (!race.GetMainCheckPoint())
            race.SetMainCheckPoint(race.FindFirstCheckPoint());
        game->GetPilotState(0)->Reset(0, race.GetMainCheckPoint());
        race.Reset();
        if (auto* triggers = static_cast<CGameStageTriggers*>(race.FindProp(CGameStageTriggers::ClassId)))
            for (u32 i = 0; i < triggers->GetTriggerCount() && i < 64; ++i)
                Touch(triggers->GetTrigger(i), yacht.Get());
        for (u32 i = 0; i < 12; ++i)
        {
            Step(core, clock, 100);
            game->StepLogic();
            game->StepTricks();
        }
        race.StopProps();
        game->SetRace(nullptr);
        race.SetGame(nullptr);
    }
    else if (nod.IsKindOf(CGameTrigger::ClassId))
    {
        auto& trigger = static_cast<CGameTrigger&>(nod);
        Touch(&trigger, yacht.Get());
        if (nod.IsKindOf(CGalevinCheckPoint::ClassId))
            game->OnCheckPoint(static_cast<CGalevinCheckPoint*>(&trigger));
        if (nod.IsKindOf(CGalevinBonus::ClassId))
            game->OnBonus(static_cast<CGalevinBonus*>(&trigger));
        Step(core, clock, 100);
        trigger.SwitchOff();
    }
    game->RemoveAllPlayers();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x100000)
        return 0;
    CSystemEngine* engine = Engine();
    const u32 classId = s_ModeClasses[data[0] % std::size(s_ModeClasses)];

    CPlatformClockManual clock;
    CPlatformClockScope clockScope(clock);
    CMwCmdBufferCore* core = FuzzStartScheduler();
    {
        const std::unique_ptr<CClassicBufferMemory> stream(FuzzStreamOf(data + 1, size - 1));
        CMwNod* out = nullptr;
        bool loaded = false;
        {
            CSystemNodArchive loader(engine);
            loader.SetLoadFlags(CSystemNodArchive::LoadFlags_Load);
            loader.SetExpectedClassId(classId);
            loaded = loader.LoadFromMemory(stream.get(), out);
        }
        if (loaded != (out != nullptr) || (out && !out->IsKindOf(classId)))
            __builtin_trap();
        engine->RemoveMemoryFid(stream.get());
        if (out)
        {
            const CMwNodRef<CMwNod> held(out);
            Play(*out, *core, clock);
        }
    }
    CMwCmdBufferCore::DeleteInstance();
    return 0;
}
