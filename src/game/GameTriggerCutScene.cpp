/*
 * Starts a cut scene by distance rather than by contact. SwitchOn installs DistanceTest as a
 * slow-logic command, and each run compares the box centres of active players' mobils with the
 * trigger mobil's. A hit calls Activate, which switches the trigger off (stopping the command)
 * before the stage's game starts the cut scene. The command reference is the state these methods
 * share: SwitchOff and the destructor stop it, and SwitchOn starts one only when none is held.
 */
#include "game/GameTriggerCutScene.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "game/GameApp.h"
#include "game/GameCutScene.h"
#include "game/GameNodLists.h"
#include "game/GamePlayer.h"
#include "game/GameRecording.h"
#include "game/GameStage.h"
#include "game/GameStageTriggers.h"
#include "geometry/GmBox.h"
#include "scene/SceneMobil.h"

MW_REGISTER_CLASS(CGameTriggerCutScene, CGameTriggerContact)

struct CGameTriggerCutScene::SMwMembers
{
    using C = CGameTriggerCutScene;
    // Flagged VirtualSet, so writes to CutScene go through VirtualSet below, not straight into the
    // field.
    static inline CMwMemberInfoClass CutScene =
        MwMemberClass(Member_CutScene, "CutScene", MW_FIELD(C, m_CutScene), "CutScene",
                      MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet, MwToolFlags_Default,
                      &CGameCutScene::s_MwClassInfo);
    // Distance is written straight into the field, with no range check.
    static inline CMwMemberInfo Distance =
        MwMemberValue(EMwType_Real, Member_Distance, "Distance", MW_FIELD(C, m_Distance), "Distance",
                      MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfo* Table[] = {&CutScene, &Distance};
};
MW_REGISTER_MEMBERS(CGameTriggerCutScene, CGameTriggerCutScene::SMwMembers::Table)

namespace
{
// The centre of the mobil's box placed at its location; false when the
// mobil is nowhere.
bool BoxCentre(CSceneMobil* mobil, GmVec3& out)
{
    const GmIso4* location = mobil->GetLocation(nullptr);
    if (!location)
        return false;
    GmBox box;
    // Zeroed so the box has defined values whatever GetBBox fills in; its centre is then moved
    // into the location's frame.
    box.m_Center.Set(0.f, 0.f, 0.f);
    box.m_HalfSize.Set(0.f, 0.f, 0.f);
    mobil->GetBBox(box);
    box.Transform(*location);
    out = box.m_Center;
    return true;
}
} // namespace

CGameTriggerCutScene::CGameTriggerCutScene() = default;

CGameTriggerCutScene::~CGameTriggerCutScene()
{
    // The command calls DistanceTest on this object, so it must be stopped before the object is
    // gone.
    GameStopCommand(m_DistanceCommand);
    m_CutScene = nullptr;
}

void CGameTriggerCutScene::SetCutScene(CGameCutScene* cutScene)
{
    m_CutScene = cutScene;
}

u32 CGameTriggerCutScene::VirtualSet(CMwMemberPath* path, const void* value)
{
    // Members other than CutScene are handled by the contact trigger.
    if (MwCurrentMemberId(path) != Member_CutScene)
        return CGameTriggerContact::VirtualSet(path, value);
    // Drops the CutScene step: a path that goes on writes into the held cut scene, and gives
    // NullOrRange when none is held.
    path->Pop(nullptr);
    if (path->HasCurrent())
        return m_CutScene ? m_CutScene->ParamSet(path, value) : MwParam_NullOrRange;
    // A null value clears the cut scene; a node of another class is refused with NotFound and the
    // held one kept.
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    if (nod && !nod->IsKindOf(CGameCutScene::ClassId))
        return MwParam_NotFound;
    SetCutScene(static_cast<CGameCutScene*>(nod));
    return MwParam_Ok;
}

u32 CGameTriggerCutScene::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CGameTriggerContact::ArchiveChunk(ar, chunkId);
    // The same call writes the held reference or reads a new one; the read one is applied only on
    // reading, so writing leaves m_CutScene unchanged.
    CGameCutScene* cutScene = GameArchiveNod<CGameCutScene>(ar, m_CutScene.Get(), true);
    ar.ArchiveReal(&m_Distance);
    if (!ar.IsWriting())
        SetCutScene(cutScene);
    return 0;
}

void CGameTriggerCutScene::SwitchOn()
{
    CGameTrigger::SwitchOn();
    // Guards against a second SwitchOn installing a second command.
    if (!m_DistanceCommand)
        GameStartCommand(m_DistanceCommand, this, &CGameTriggerCutScene::DistanceTest, EMwScheme_SlowLogic);
}

void CGameTriggerCutScene::SwitchOff()
{
    GameStopCommand(m_DistanceCommand);
    CGameTrigger::SwitchOff();
}

void CGameTriggerCutScene::Activate()
{
    // Switching off first stops the distance test, so it does not fire again on later slow-logic
    // runs while the cut scene plays.
    SwitchOff();
    CGameStageTriggers* prop = GetStageProp();
    CGameStage* stage = prop ? prop->GetStage() : nullptr;
    CGameApp* game = stage ? stage->GetGame() : nullptr;
    if (m_CutScene && game)
        game->StartCutScene(m_CutScene.Get());
}

// The players of the stage's game in order: inactive ones are passed over,
// an active one without a mobil ends the walk, and the first whose box
// centre is nearer than Distance to the trigger mobil's fires the trigger.
void CGameTriggerCutScene::DistanceTest()
{
    CSceneMobil* mobil = GetMobil();
    GmVec3 centre{0.f, 0.f, 0.f};
    // Without a trigger mobil or its location this run does nothing, and the command stays
    // installed for the next one.
    if (!mobil || !BoxCentre(mobil, centre))
        return;
    CGameStageTriggers* prop = GetStageProp();
    CGameStage* stage = prop ? prop->GetStage() : nullptr;
    CGameApp* game = stage ? stage->GetGame() : nullptr;
    if (!game)
        return;
    for (u32 i = 0; i < game->GetPlayerCount(); ++i)
    {
        CGamePlayer* player = game->GetPlayer(i);
        if (!player || !player->IsActive())
            continue;
        CSceneMobil* playerMobil = player->GetMobil();
        GmVec3 other{0.f, 0.f, 0.f};
        if (!playerMobil || !BoxCentre(playerMobil, other))
            return;
        // With Distance 3 and the trigger centre at (0,0,0), a player centre at (2,2,0) is about
        // 2.83 away and fires; one at (3,0,0) is exactly 3 away and does not.
        if ((other - centre).GetLength() < m_Distance)
        {
            // The cut scene may let go of this trigger.
            const CMwNodRef<CGameTriggerCutScene> keep(this);
            Activate();
            return;
        }
    }
}
