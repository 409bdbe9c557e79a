/*
 * Creates game nodes from a class id. A constant table gives each class id this engine serves a
 * name and a factory slot. A row is either a class linked into this module or the id of a class
 * registered by a module that is not linked yet. CreateNodByClassId looks the id up in the table
 * and builds a node from the matching row, and GetFactoryTable hands out the same table. Two
 * compile-time checks keep the table's length equal to FactoryCount and its rows sorted by class
 * id, which the lookup depends on.
 */
#include "game/GameEngine.h"

#include "control/GameNameSelection.h"
#include "game/GameApp.h"
#include "game/GameControlPlayer.h"
#include "game/GameControlPlayerNet.h"
#include "game/GameCutSceneBasic.h"
#include "game/GameCutSceneContainer.h"
#include "game/GameGhost.h"
#include "game/GameMobil.h"
#include "game/GamePlayer.h"
#include "game/GameProcess.h"
#include "game/GameReplay.h"
#include "game/GameRule.h"
#include "game/GameStageAudio.h"
#include "game/GameStageMobils.h"
#include "game/GameStageTriggers.h"
#include "game/GameTriggerBonus.h"
#include "game/GameTriggerBumper.h"
#include "game/GameTriggerContact.h"
#include "game/GameTriggerCutScene.h"
#include "game/GameTriggerForceField.h"
#include "game/GameTriggerGroup.h"
#include "game/GameTriggerScript.h"
#include "game/GameTriggerVolume.h"
#include "game/GameTriggerZone.h"
#include "game/GameUIPlayer.h"

#include <iterator>

MW_REGISTER_ABSTRACT(CGameEngine, CMwEngine)

// A row of a class linked here: made by its class record's factory.
#define MW_GAME_SERVED(Class)           \
    {                                   \
        Class::ClassId, #Class, nullptr \
    }
// A row of a class registered by a module that is not linked yet, by id and
// name: the class record's factory once it is, none until then.
#define MW_GAME_BY_ID(Id, Class) \
    {                            \
        Id, #Class, nullptr      \
    }

namespace
{
// Every row leaves its third field null, and the factory comes from the class record. The ClassId
// rows and the literal ids together must rise in order. For example, CGameCutSceneContainer
// (0x03021000) sits after CGameButtonStretch (0x03017000) and before CGameCutSceneBasic
// (0x03022000), which precedes 0x03023000.
constexpr SMwFactoryEntry s_FactoryTable[] = {
    MW_GAME_SERVED(CGameRule),
    MW_GAME_SERVED(CGamePlayer),
    MW_GAME_SERVED(CGameControlPlayer),
    MW_GAME_SERVED(CGameProcess),
    MW_GAME_SERVED(CGameApp),
    MW_GAME_BY_ID(0x03006000, CGameEditor),
    MW_GAME_SERVED(CGameMobil),
    MW_GAME_BY_ID(0x03009000, CGameMenu),
    MW_GAME_BY_ID(0x0300A000, CGameMenuLayer),
    MW_GAME_BY_ID(0x0300B000, CGameMenuFrame),
    MW_GAME_BY_ID(0x0300C000, CGameVorkadel),
    MW_GAME_BY_ID(0x0300D000, CGameVorkadelStage),
    MW_GAME_BY_ID(0x0300E000, CGameMenuLabelized),
    MW_GAME_BY_ID(0x0300F000, CGameMenuLabel),
    MW_GAME_BY_ID(0x03010000, CGameVorkadelCPInput),
    MW_GAME_SERVED(CGameControlPlayerNet),
    MW_GAME_BY_ID(0x03014000, CGameCPCharacterInput),
    MW_GAME_BY_ID(0x03015000, CGamePlayerCharacter),
    MW_GAME_BY_ID(0x03016000, CGameButtonEffect),
    MW_GAME_BY_ID(0x03017000, CGameButtonStretch),
    MW_GAME_SERVED(CGameCutSceneContainer),
    MW_GAME_SERVED(CGameCutSceneBasic),
    MW_GAME_BY_ID(0x03023000, CGameVorkadelPlayer),
    MW_GAME_BY_ID(0x03024000, CGameVorkadelCPIA),
    MW_GAME_SERVED(CGameTriggerScript),
    MW_GAME_SERVED(CGameTriggerVolume),
    MW_GAME_SERVED(CGameTriggerContact),
    MW_GAME_BY_ID(0x03029000, CGameShaderEffect),
    MW_GAME_SERVED(CGameTriggerBonus),
    MW_GAME_SERVED(CGameTriggerBumper),
    MW_GAME_SERVED(CGameTriggerForceField),
    MW_GAME_SERVED(CGameTriggerCutScene),
    MW_GAME_SERVED(CGameTriggerGroup),
    MW_GAME_SERVED(CGameTriggerZone),
    MW_GAME_SERVED(CGameUIPlayer),
    MW_GAME_SERVED(CGameStageTriggers),
    MW_GAME_SERVED(CGameStageAudio),
    MW_GAME_SERVED(CGameStageMobils),
    MW_GAME_SERVED(CGameGhost),
    MW_GAME_SERVED(CGameReplay),
    MW_GAME_SERVED(CGameNameSelection),
    MW_GAME_BY_ID(0x03049000, COldGameAdventure),
    MW_GAME_BY_ID(0x0304A000, CGameStory),
    MW_GAME_BY_ID(0x0304B000, CGameAdventureControlPlayer),
    MW_GAME_BY_ID(0x0304C000, CGameAdventureControlPlayerVorkadel),
    MW_GAME_BY_ID(0x03060000, CGalevin),
    MW_GAME_BY_ID(0x03062000, CGalevinRace),
    MW_GAME_BY_ID(0x03063000, CGalevinCheckPoint),
    MW_GAME_BY_ID(0x03064000, CGalevinBonus),
    MW_GAME_BY_ID(0x03065000, CNetFormGalevinAdmin),
    MW_GAME_BY_ID(0x03066000, CNetFormGalevinGameState),
};

// Adding or removing a row also means updating FactoryCount, or the build stops at this check.
static_assert(std::size(s_FactoryTable) == CGameEngine::FactoryCount, "the game engine serves 51 class ids");
// The lookup halves the range it searches, so a row out of order could make other ids unreachable.
static_assert(MwIsFactoryTableSorted(s_FactoryTable),
              "the table is searched by halves: keep it sorted by class id");
} // namespace

CGameEngine::CGameEngine() = default;

CGameEngine::~CGameEngine() = default;

u32 CGameEngine::GetInstanceListCount() const
{
    return 0;
}

u32 CGameEngine::Init()
{
    return 0;
}

CMwNod* CGameEngine::CreateNodByClassId(u32 classId, CMwNod** out, void*)
{
    // For an id that is not in the table, or a row whose class is not linked in, the result is
    // none.
    CMwNod* nod = MwNewNodFromFactoryEntry(MwFindFactoryEntry(s_FactoryTable, FactoryCount, classId));
    // The out pointer is optional; when it is given, it receives the same node or none as the
    // return value.
    if (out)
        *out = nod;
    return nod;
}

const SMwFactoryEntry* CGameEngine::GetFactoryTable()
{
    // The table has static storage, so the pointer stays valid for the whole run and always covers
    // FactoryCount rows.
    return s_FactoryTable;
}
