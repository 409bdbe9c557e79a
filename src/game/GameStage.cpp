/*
 * Implements the abstract CGameStage, which holds a game application, a 3D scene, a main script, a
 * list of scripts and a list of props, each by counted reference. A prop is added only when no
 * held prop is of its kind, and each held prop is given this stage. Reset runs the cycle in order:
 * stop the props, run the main script and Begin each prop, then start the props. Member writes and
 * chunk reads go through SetGame, SetScene, AddScript and the like, so that props and scripts are
 * kept linked. Two trigger chunk formats are read only, into a CGameStageTriggers prop.
 */
#include "game/GameStage.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "game/GameApp.h"
#include "game/GameMemberSet.h"
#include "game/GameNodLists.h"
#include "game/GameStageProps.h"
#include "game/GameStageTriggers.h"
#include "scene/Scene3d.h"
#include "scene/SceneSector.h"
#include "script/MwCmdBlockMain.h"

// The class is registered as abstract.
MW_REGISTER_ABSTRACT(CGameStage, CMwNod)

namespace
{
constexpr u32 Read = MwAccess_Read;
constexpr u32 ReadSetByNod = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
// Scripts routes set, add and remove through VirtualSet, VirtualAdd and VirtualSub.
constexpr u32 ListByNod = MwAccess_Read | MwAccess_Write | MwAccess_Add | MwAccess_Sub | MwAccess_VirtualSet |
                          MwAccess_VirtualAdd | MwAccess_VirtualSub;
} // namespace

struct CGameStage::SMwMembers
{
    using C = CGameStage;
    static inline CMwMemberInfoClass Game =
        MwMemberClass(Member_Game, "Game", MW_FIELD(C, m_Game), "Game", ReadSetByNod, MwToolFlags_Default,
                      &CGameApp::s_MwClassInfo);
    static inline CMwMemberInfoClass Scene =
        MwMemberClass(Member_Scene, "Scene", MW_FIELD(C, m_Scene), "Scene", ReadSetByNod, MwToolFlags_Default,
                      &CScene3d::s_MwClassInfo);
    static inline CMwMemberInfoClass MainScript =
        MwMemberClass(Member_MainScript, "MainScript", MW_FIELD(C, m_MainScript), "Main Script", Read,
                      MwToolFlags_Default, &CMwCmdBlockMain::s_MwClassInfo);
    static inline CMwMemberInfoContainer Scripts = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_ExactArray), Member_Scripts, "Scripts", MW_FIELD(C, m_Scripts),
        "Scripts", ListByNod, MwToolFlags_Default, Read, "Script", &CMwCmdBlockMain::s_MwClassInfo);
    static inline CMwMemberInfoContainer Props = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_FastBuffer), Member_Props, "Props", MW_FIELD(C, m_Props),
        "Props", Read, MwToolFlags_Default, Read, "Prop", &CGameStageProps::s_MwClassInfo);
    // Writing the Reset member runs Reset.
    static inline CMwMemberInfoAction Reset =
        MwMemberAction(Member_Reset, "Reset", MW_ACTION(C, Reset), "Reset", MwAccess_Write);
    static inline CMwMemberInfo* Table[] = {&Game, &Scene, &MainScript, &Scripts, &Props, &Reset};
};
MW_REGISTER_MEMBERS(CGameStage, CGameStage::SMwMembers::Table)

CGameStage::CGameStage() = default;

CGameStage::~CGameStage()
{
    // The game is cleared first, while the props are still held, so they receive OnGameSet and are
    // stopped before being released.
    SetGame(nullptr);
    // Adopt takes over the existing reference, and Reset releases it.
    CMwNodRef<CScene3d>::Adopt(std::exchange(m_Scene, nullptr)).Reset();
    ReleaseProps();
    CMwNodRef<CMwCmdBlockMain>::Adopt(std::exchange(m_MainScript, nullptr)).Reset();
    GameListReleaseAll(m_Scripts);
}

// ---------------------------------------------------------------------------
// Cycle

void CGameStage::InitProps()
{
    AddDefaultProps();
}

void CGameStage::RunScripts()
{
    // The main script runs on this stage before any prop's Begin.
    if (m_MainScript)
        m_MainScript->RunOnNod(this);
    for (u32 i = 0; i < m_Props.GetCount(); ++i)
        m_Props[i]->Begin();
}

void CGameStage::StartProps()
{
    for (u32 i = 0; i < m_Props.GetCount(); ++i)
        m_Props[i]->Start();
}

void CGameStage::StopProps()
{
    for (u32 i = 0; i < m_Props.GetCount(); ++i)
        m_Props[i]->Stop();
}

void CGameStage::Reset()
{
    // Props are stopped before the scripts run and started only after every prop's Begin.
    StopProps();
    RunScripts();
    StartProps();
}

// ---------------------------------------------------------------------------
// Game, scene, scripts

void CGameStage::SetGame(CGameApp* game)
{
    MwStoreRef(m_Game, game);
    // Every prop is notified even when the game is unchanged; with no game they are then stopped.
    for (u32 i = 0; i < m_Props.GetCount(); ++i)
        m_Props[i]->OnGameSet();
    if (!game)
        StopProps();
}

void CGameStage::SetScene(CScene3d* scene)
{
    MwStoreRef(m_Scene, scene);
    for (u32 i = 0; i < m_Props.GetCount(); ++i)
        m_Props[i]->OnSceneSet();
}

void CGameStage::StoreScene(CScene3d* scene)
{
    // Unlike SetScene, this stores the scene without any OnSceneSet call.
    MwStoreRef(m_Scene, scene);
}

void CGameStage::SetMainScript(CMwCmdBlockMain* script)
{
    MwStoreRef(m_MainScript, script);
    // The new script is given this stage as its node; the old one is left as it is.
    if (script)
        script->SetThisNod(this);
}

void CGameStage::AddScript(CMwCmdBlockMain* script)
{
    GameListAppend(m_Scripts, script);
}

bool CGameStage::RemoveScript(u32 index)
{
    return GameListRemove(m_Scripts, index);
}

// ---------------------------------------------------------------------------
// Props

void CGameStage::AddProp(CGameStageProps* prop)
{
    if (!prop)
        return;
    // held takes a reference, so a rejected prop fresh from new is deleted when held goes out of
    // scope.
    CMwNodRef<CGameStageProps> held(prop);
    // A prop is rejected when a held prop is of its class or of a class derived from it.
    if (FindProp(prop->GetClassId()))
        return; // let go: deleted unless held elsewhere
    prop->SetStage(this);
    // Detach hands held's reference to m_Props, and ReleaseProps gives it up.
    m_Props.Add(held.Detach());
}

CGameStageProps* CGameStage::FindProp(u32 classId) const
{
    // This returns the first match in list order, and IsKindOf also matches derived classes.
    for (u32 i = 0; i < m_Props.GetCount(); ++i)
        if (m_Props[i]->IsKindOf(classId))
            return m_Props[i];
    return nullptr;
}

CSceneSector* CGameStage::FindSector(const MwId& id) const
{
    if (!m_Scene)
        return nullptr;
    for (u32 i = 0; i < m_Scene->GetSectorCount(); ++i)
    {
        CSceneSector* sector = m_Scene->GetSector(i);
        // The search is linear over the scene's sectors, comparing identifiers by value.
        if (sector && *sector->GetMwIdPtr() == id)
            return sector;
    }
    return nullptr;
}

void CGameStage::ReleaseProps()
{
    // The list is copied and cleared first, so m_Props is already empty while each prop is
    // unhooked and released.
    std::vector<CGameStageProps*> held(m_Props.begin(), m_Props.end());
    m_Props.Clear();
    for (CGameStageProps* prop : held)
    {
        // A prop whose stage was changed elsewhere keeps that stage.
        if (prop->GetStage() == this)
            prop->SetStage(nullptr);
        // The list's reference is adopted and given up at the end of each iteration.
        const CMwNodRef<CGameStageProps> released = CMwNodRef<CGameStageProps>::Adopt(prop);
    }
}

CGameStageTriggers* CGameStage::EnsureTriggersProp()
{
    // A new prop is always made; when one already exists, AddProp drops the new one and FindProp
    // returns the existing prop.
    AddProp(new CGameStageTriggers);
    return static_cast<CGameStageTriggers*>(FindProp(CGameStageTriggers::ClassId));
}

// ---------------------------------------------------------------------------
// Members

u32 CGameStage::VirtualSet(CMwMemberPath* path, const void* value)
{
    switch (MwCurrentMemberId(path))
    {
    case Member_Game:
        return GameSetNodMember<CGameApp>(path, value, m_Game, [this](CGameApp* game) { SetGame(game); });
    case Member_Scene:
        return GameSetNodMember<CScene3d>(path, value, m_Scene, [this](CScene3d* scene) { SetScene(scene); });
    case Member_Scripts:
        // Setting by index stores the counted reference directly, without SetThisNod.
        return GameListMemberSet(path, value, m_Scripts,
                                 [this](u32 index, CMwCmdBlockMain* script)
                                 { MwStoreRef(m_Scripts[index], script); });
    default:
        return CMwNod::VirtualSet(path, value);
    }
}

u32 CGameStage::VirtualAdd(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Scripts)
        return CMwNod::VirtualAdd(path, value);
    // Adds go through AddScript, which appends to m_Scripts.
    return GameListMemberAdd(path, value, m_Scripts, [this](CMwCmdBlockMain* script) { AddScript(script); });
}

u32 CGameStage::VirtualSub(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Scripts)
        return CMwNod::VirtualSub(path, value);
    return GameListMemberSub(path, value, m_Scripts, [this](u32 index) { RemoveScript(index); });
}

// ---------------------------------------------------------------------------
// Chunks

u32 CGameStage::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case Chunk_OldTriggers:
        // The older trigger format is only read.
        if (ar.IsWriting())
            return 0; // never written
        // In this form the scene is read before the triggers prop is created, and the list is not
        // in the current inline form.
        ArchiveOldTriggers(ar, false, false);
        return 0;
    case Chunk_Triggers:
        if (ar.IsWriting())
            return 0;
        // Here the prop is created before the scene is read, and the current inline form is used.
        ArchiveOldTriggers(ar, true, true);
        return 0;
    case Chunk_SceneGame:
    {
        // The scene comes before the game both when reading and when writing.
        CScene3d* scene = GameArchiveNod<CScene3d>(ar, m_Scene, true);
        CGameApp* game = GameArchiveNod<CGameApp>(ar, m_Game, true);
        if (!ar.IsWriting())
        {
            // The scene is stored without notifying props, while the game goes through SetGame so
            // every prop gets OnGameSet.
            MwStoreRef(m_Scene, scene);
            SetGame(game);
        }
        return 0;
    }
    case Chunk_Scripts:
        ArchiveScripts(ar);
        return 0;
    case Chunk_Props:
        ArchiveProps(ar);
        return 0;
    default:
        return CMwNod::ArchiveChunk(ar, chunkId);
    }
}

void CGameStage::ArchiveOldTriggers(CClassicArchive& ar, bool propFirst, bool currentInline)
{
    CGameStageTriggers* prop = propFirst ? EnsureTriggersProp() : nullptr;
    // The scene is read with no current node and replaces m_Scene.
    MwStoreRef(m_Scene, GameArchiveNod<CScene3d>(ar, nullptr, true));
    if (!prop)
        prop = EnsureTriggersProp();
    prop->ArchiveTriggerList(ar, currentInline);
}

void CGameStage::ArchiveScripts(CClassicArchive& ar)
{
    CMwCmdBlockMain* main = GameArchiveNod<CMwCmdBlockMain>(ar, m_MainScript, true);
    // The list is read whole, and the stage is changed only once both script members have been
    // read.
    const std::vector<CMwCmdBlockMain*> scripts = GameArchiveNodList(ar, m_Scripts);
    if (ar.IsWriting())
        return;
    SetMainScript(main);
    GameListReplace(m_Scripts, scripts);
    // Every script read is given this stage as its node.
    for (CMwCmdBlockMain* script : scripts)
        script->SetThisNod(this);
}

void CGameStage::ArchiveProps(CClassicArchive& ar)
{
    // PropsVersion is written; a value that is read is not checked.
    u32 version = PropsVersion;
    ar.ArchiveNat32(&version);
    u32 count = m_Props.GetCount();
    ar.ArchiveNat32(&count);
    if (ar.IsWriting())
    {
        for (CGameStageProps* prop : m_Props)
            GameArchiveNod<CGameStageProps>(ar, prop, false);
        return;
    }
    // Each prop takes at least 4 bytes in binary, so 100 props need 400 bytes left.
    GameCheckCount(ar, count, 4);
    std::vector<CGameStageProps*> read;
    // The current props stay in place until every entry has been read.
    read.reserve(count);
    for (u32 i = 0; i < count; ++i)
        read.push_back(GameArchiveNod<CGameStageProps>(ar, nullptr, false));

    // Adoption once all are read: one reference each, a second occurrence
    // of the same node dropped.
    ReleaseProps();
    for (CGameStageProps* prop : read)
    {
        bool twice = false;
        // Duplicates are found by pointer among the props adopted so far.
        for (CGameStageProps* held : m_Props)
            twice = twice || held == prop;
        if (twice)
        {
            LogLine.Clear();
            LogLine << "Stage prop listed twice: the second entry is dropped"
                    << "\r\n";
            LogFlush();
            continue;
        }
        // Each adopted prop holds exactly one reference from m_Props.
        m_Props.Add(CMwNodRef<CGameStageProps>(prop).Detach());
    }
    // Stages are set only after the whole list is adopted.
    for (CGameStageProps* prop : m_Props)
        prop->SetStage(this);
    // The triggers' inline forms were read before their prop had a stage:
    // their references to the scene are resolved now.
    for (CGameStageProps* prop : m_Props)
        if (prop->IsKindOf(CGameStageTriggers::ClassId))
            static_cast<CGameStageTriggers*>(prop)->ResolveInlineRefs();
}
