/*
 * Runs the brawler application around a counted stage node: the stage reference is read and
 * written as one chunk and exposed, with Reset and the players, as members. Start runs the stage's
 * scripts and builds static collision. It then publishes the application and first sector, creates
 * the hit sparks and the two-buffer hit lines in that sector, and binds the keyboard. Finally it
 * installs a logic command that routes input and a display command that handles respawns and line
 * buffer swaps. Attack resolves hits from the attacker's facing. Reset and Exit rebuild or tear
 * down the same pieces, and the destructor repeats the teardown for an application that was never
 * exited.
 */
#include "game/modes/GameVorkadel.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwMemberSteps.h"
#include "game/GameControlPlayerInput.h"
#include "game/modes/GameModeInput.h"
#include "game/modes/GameVorkadelPlayer.h"
#include "game/modes/GameVorkadelStage.h"
#include "hms/HmsCollisionManager.h"
#include "hms/HmsItem.h"
#include "input/InputHistory.h"
#include "input/InputPort.h"
#include "input/NamedEntry.h"
#include "plug/shader/PlugShader.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualIndexedLines.h"
#include "scene/Scene3d.h"
#include "scene/SceneSector.h"
#include "scene/toys/SceneMobilParticlesFX.h"
#include "system/SystemNodArchive.h"

#include <cmath>

MW_REGISTER_CLASS(CGameVorkadel, CGameApp)

namespace
{
// Set by Publish and cleared only by Unpublish of the same application, so an older application
// going away cannot clear a newer one's globals.
CGameVorkadel* s_VorkadelGame = nullptr;
CSceneSector* s_VorkadelSector = nullptr;

// Key codes bound to the exit and reset actions on the first keyboard.
constexpr u32 VorkadelKeyEscape = 35;
constexpr u32 VorkadelKeyGrave = 53;

u32 VorkadelNow()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    return core ? *core->GetClock().GetTime() : 0;
}
} // namespace

CGameVorkadel* GetVorkadelGame()
{
    return s_VorkadelGame;
}

CSceneSector* GetVorkadelSector()
{
    return s_VorkadelSector;
}

struct CGameVorkadel::SMwMembers
{
    using C = CGameVorkadel;
    // The stage is writable through VirtualSet, which refuses non-stage nodes; the players are
    // exposed read only.
    static inline CMwMemberInfoClass Stage =
        MwMemberClass(Member_Stage, "Stage", MW_FIELD(C, m_Stage), "Stage",
                      MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet, MwToolFlags_Default,
                      &CGameVorkadelStage::s_MwClassInfo);
    static inline CMwMemberInfoAction Reset =
        MwMemberAction(Member_Reset, "Reset", MW_ACTION(C, Reset), "Reset", MwAccess_Write);

    static inline CMwMemberInfoContainer Players = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_FastBuffer), Member_Players, "Players", MW_FIELD(C, m_Players),
        "Players", MwAccess_Read, MwToolFlags_Default, MwAccess_Read, "Player", &CGamePlayer::s_MwClassInfo);

    static inline CMwMemberInfo* Table[] = {&Stage, &Reset, &Players};
};
MW_REGISTER_MEMBERS(CGameVorkadel, CGameVorkadel::SMwMembers::Table)

CGameVorkadel::CGameVorkadel()
{
    // The line trees exist from construction so the line accessors answer before Start; Start
    // makes them again.
    MakeHitLines();
}

CGameVorkadel::~CGameVorkadel()
{
    // The commands are uninstalled first so no step runs while the rest is torn down.
    if (m_LogicCommand)
        m_LogicCommand->Uninstall();
    if (m_DisplayCommand)
        m_DisplayCommand->Uninstall();
    Unpublish();
    if (m_Stage)
        m_Stage->StopProps();
    DropHitLines();
    DeleteActions();
}

void CGameVorkadel::Publish()
{
    s_VorkadelGame = this;
    s_VorkadelSector = GetFirstSector();
}

void CGameVorkadel::Unpublish()
{
    if (s_VorkadelGame == this)
    {
        s_VorkadelGame = nullptr;
        s_VorkadelSector = nullptr;
    }
}

CSceneSector* CGameVorkadel::GetFirstSector() const
{
    CScene3d* scene = m_Stage ? m_Stage->GetScene() : nullptr;
    return scene && scene->GetSectorCount() > 0 ? scene->GetSector(0) : nullptr;
}

CGameStage* CGameVorkadel::GetCurrentStage()
{
    return m_Stage.Get();
}

void CGameVorkadel::SetStage(CGameVorkadelStage* stage)
{
    // The class check refuses a node that is not a brawler stage even when it arrives through this
    // pointer type, as from VirtualSet.
    if (stage && !stage->IsKindOf(CGameVorkadelStage::ClassId))
        stage = nullptr;
    m_Stage = stage;
    if (m_Stage)
        m_Stage->SetGame(this);
}

u32 CGameVorkadel::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CGameApp::ArchiveChunk(ar, chunkId);
    if (ar.IsWriting())
    {
        // The stage is written without its game (this application, which
        // loading gives it back): a file naming it would refer to itself.
        const CMwNodRef<CGameVorkadel> self(this);
        // The self reference just above keeps this application counted while the stage's game is
        // cleared, so dropping the stage's reference cannot release it during the write.
        CGameApp* game = m_Stage ? m_Stage->GetGame() : nullptr;
        if (game)
            m_Stage->SetGame(nullptr);
        CMwNod* nod = m_Stage.Get();
        ar.ArchiveNodRef(nod);
        // The game is put back after the write so the running fight keeps it.
        if (game)
            m_Stage->SetGame(game);
        return 0;
    }
    CMwNod* nod = nullptr;
    ar.ArchiveNodRef(nod);
    // A node of another class is logged with its class id and dropped, leaving the application
    // with no stage.
    if (nod && !nod->IsKindOf(CGameVorkadelStage::ClassId))
    {
        LogLine.Clear();
        LogLine.AppendFormat("Vorkadel: stage of class %08X dropped\r\n", nod->GetClassId());
        LogFlush();
        CSystemNodArchive::DropReadNod(ar, nod);
        nod = nullptr;
    }
    // The stage learns its game when the fight starts: a counted game set
    // while the file is read would keep both alive if the load fails.
    m_Stage = static_cast<CGameVorkadelStage*>(nod);
    return 0;
}

u32 CGameVorkadel::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    return CGameApp::VirtualGet(path, out);
}

u32 CGameVorkadel::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Stage)
        return CGameApp::VirtualSet(path, value);
    u32 result = MwParam_Ok;
    // A path going past the stage is forwarded into the stage node; only a path ending at the
    // stage replaces it.
    if (MwForwardPastNod(path, m_Stage.Get(), result, [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
        return result;
    CMwNod* nod = MwValueNod(value);
    // Any other node, or null, clears the stage; this branch always reports success.
    SetStage(nod && nod->IsKindOf(CGameVorkadelStage::ClassId) ? static_cast<CGameVorkadelStage*>(nod)
                                                               : nullptr);
    return MwParam_Ok;
}

void CGameVorkadel::MakeHitSparks()
{
    m_HitSparks = new CSceneMobilParticlesFX;
    // 128 particles, red, with alpha going from 1 at the first colour to 0 at the second.
    m_HitSparks->Init(SparkCount, nullptr, 0);
    m_HitSparks->SetStandAlone(false);
    m_HitSparks->m_Col0 = {1.f, 0.f, 0.f};
    m_HitSparks->m_Col0Alpha = 1.f;
    m_HitSparks->m_Col1 = {1.f, 0.f, 0.f};
    m_HitSparks->m_Col1Alpha = 0.f;
}

void CGameVorkadel::MakeHitLines()
{
    // Any older line mobil is detached and released first, so calling this again replaces the
    // lines.
    DropHitLines();
    m_HitLines = new CSceneMobil;
    // Both trees are drawn wherever their lines go: no box test.
    auto* root = new CPlugTree; // owned by the mobil's solid once set
    root->SetFlag(CPlugTree::Flag_TestBBoxVisibility, false);
    for (u32 i = 0; i < 2; ++i)
    {
        const CMwNodRef<CPlugVisualIndexedLines> lines(new CPlugVisualIndexedLines);
        lines->SetUseColorVertex(true);
        lines->SetIsGeometryStatic(false);
        lines->SetIsIndexationStatic(false);
        auto* child = new CPlugTree; // owned by the root
        child->SetVisual(lines.Get(), nullptr, true);
        if (CPlugShader* shader = child->GetShader())
            shader->SetBiasZ(LineBiasZ);
        child->SetFlag(CPlugTree::Flag_TestBBoxVisibility, false);
        // Only tree 0 starts visible, while buffer 1 (m_LineBuffer) is the one being filled.
        child->SetFlag(CPlugTree::Flag_IsVisible, i == 0);
        root->AddChild(child);
    }
    m_HitLines->SetTree(root);
    m_HitLines->GetItem()->SetCollisionGroup(0); // drawn only, never hit
    // With buffer 1 filling and swap time 0, the first display step with a nonzero clock swaps at
    // once and starts filling buffer 0.
    m_LineBuffer = 1;
    m_NextSwap = 0;
}

void CGameVorkadel::DropHitLines()
{
    if (!m_HitLines)
        return;
    // Detach only when the mobil sits in a sector.
    if (m_HitLines->GetSector())
        m_HitLines->Detach();
    m_HitLines.Reset();
}

CPlugTree* CGameVorkadel::GetLineTree(u32 index) const
{
    CPlugTree* root = m_HitLines ? m_HitLines->GetTree() : nullptr;
    // The index must be 0 or 1 and exist among the root's children; otherwise null.
    if (!root || index >= 2 || root->GetChilds().GetCount() <= index)
        return nullptr;
    return root->GetChilds()[index];
}

CPlugVisualIndexedLines* CGameVorkadel::GetLineBuffer(u32 index) const
{
    CPlugTree* tree = GetLineTree(index);
    CPlugVisual* visual = tree ? tree->GetVisual() : nullptr;
    return visual && visual->IsKindOf(CPlugVisualIndexedLines::ClassId)
               ? static_cast<CPlugVisualIndexedLines*>(visual)
               : nullptr;
}

void CGameVorkadel::AddEffectsToSector()
{
    CSceneSector* sector = GetFirstSector();
    // Without a sector neither effect is added; both are kept and added by a later Reset or Start.
    if (sector && m_HitSparks)
        sector->AddMobil(m_HitSparks.Get(), GmIso4Identity);
    if (sector && m_HitLines)
        sector->AddMobil(m_HitLines.Get(), GmIso4Identity);
}

void CGameVorkadel::Start()
{
    CGameApp::Start();
    if (!m_Stage)
        return;
    // The stage learns its game here rather than on load; see the read branch of ArchiveChunk.
    if (m_Stage->GetGame() != this)
        m_Stage->SetGame(this);
    // Players are removed before the scripts run, so a restart does not keep the players of an
    // earlier run.
    if (GetPlayerCount() > 0)
        RemoveAllPlayers();
    m_Stage->RunScripts();
    // Static collision is built after the scripts have run, so it covers the scene they leave.
    if (CHmsCollisionManager* collision = CHmsCollisionManager::GetShared())
        collision->BuildStaticCollision();
    // Published before the effects and input, so code reading the globals during this run finds
    // this application.
    Publish();
    MakeHitSparks();
    MakeHitLines();
    AddEffectsToSector();
    RestartInput();
    // The two commands are made once and reinstalled on each Start.
    if (!m_LogicCommand)
    {
        m_LogicCommand = new CMwCmdFastCall(this, &CGameVorkadel::LogicStep);
        m_LogicCommand->SetScheme(LogicScheme);
        m_DisplayCommand = new CMwCmdFastCall(this, &CGameVorkadel::DisplayStep);
        m_DisplayCommand->SetScheme(DisplayScheme);
    }
    m_LogicCommand->Install();
    m_DisplayCommand->Install();
    RestartClock(false);
    // Props start last, after the clock restart.
    m_Stage->StartProps();
}

void CGameVorkadel::DeleteActions()
{
    delete m_ExitAction;
    delete m_ResetAction;
    m_ExitAction = m_ResetAction = nullptr;
}

void CGameVorkadel::BindGameActions()
{
    CInputPort* port = GetInputPort();
    if (!port)
        return;
    // Old actions and maps are dropped first, so repeated binding leaves no stale entries for
    // RouteSample to match.
    DeleteActions();
    port->RemoveAllInputMaps();
    m_ExitAction = new CNamedEntry(EInputKind_Button, "Exit", 0, Action_Exit);
    m_ResetAction = new CNamedEntry(EInputKind_Button, "Reset", 0, Action_Reset);
    CInputMap* map = port->AddInputMap(0, "Game");
    u32 index = 0;
    CInputDevice* device = nullptr;
    // Exit and reset are bound only when a first keyboard exists.
    if (port->FindDeviceByKind(EInputDeviceKind_Keyboard, 0, index, device))
    {
        port->BindInput(m_ExitAction, index, VorkadelKeyEscape);
        port->BindInput(m_ResetAction, index, VorkadelKeyGrave);
    }
    u32 count = 0;
    for (u32 i = 0; i < GetPlayerCount(); ++i)
    {
        CGamePlayer* player = GetPlayer(i);
        CGameControlPlayer* control = player ? player->GetControl() : nullptr;
        // Each player with a keyboard control gets the next binding index, counting only such
        // players.
        if (control && control->IsKindOf(CGameControlPlayerInput::ClassId))
            static_cast<CGameControlPlayerInput*>(control)->BindInputs(port, count++);
    }
    // The map is closed, then made the active one.
    port->EndInputMap();
    port->SetInputMap(map);
}

void CGameVorkadel::RestartInput()
{
    BindGameActions();
    if (CInputPort* port = GetInputPort())
    {
        // History is restarted and cleared so samples from before the rebinding are not routed.
        port->RestartHistory(0);
        port->ClearHistory();
    }
}

void CGameVorkadel::LogicStep()
{
    // Only the samples of the last logic step are routed, each through RouteSample.
    RouteLastStepSamples(GetInputPort(), [this](const CInputSample& sample) { return RouteSample(sample); });
}

bool CGameVorkadel::RouteSample(const CInputSample& sample)
{
    const CNamedEntry* action = sample.m_Action;
    if (!action)
        return true;
    const bool pressed = sample.m_Value != 0;
    if (action == m_ExitAction || action == m_ResetAction)
    {
        // Releases of exit and reset do nothing.
        if (!pressed)
            return true;
        if (action == m_ExitAction)
            Exit();
        else
            Reset();
        return false;
    }
    // The player index comes with the binding: one outside the list, or a
    // player without a keyboard control, drops the sample.
    if (action->m_Key2 >= GetPlayerCount())
        return true;
    CGamePlayer* player = GetPlayer(action->m_Key2);
    CGameControlPlayer* control = player ? player->GetControl() : nullptr;
    // Presses pass as 1 and 1.0, releases as 0 and 0.0.
    if (control && control->IsKindOf(CGameControlPlayerInput::ClassId))
        static_cast<CGameControlPlayerInput*>(control)->OnInputAction(action, pressed ? 1 : 0,
                                                                      pressed ? 1.f : 0.f);
    return true;
}

void CGameVorkadel::DisplayStep()
{
    const u32 now = VorkadelNow();
    if (m_Stage)
        for (u32 i = 0; i < GetPlayerCount(); ++i)
        {
            CGamePlayer* player = GetPlayer(i);
            if (!player || !player->IsKindOf(CGameVorkadelPlayer::ClassId) || !player->GetMobil())
                continue;
            auto* fighter = static_cast<CGameVorkadelPlayer*>(player);
            // Only side-1 fighters respawn, once dead and past their busy time.
            if (fighter->m_Side == 1 && fighter->m_Life <= 0.f && fighter->m_BusyUntil < now)
                m_Stage->Respawn(fighter);
        }
    // Swaps every LineSwapPeriod ms: lines added during one 100 ms window become visible in the
    // next, and the buffer that was shown is hidden and cleared for refilling.
    if (m_NextSwap < now)
    {
        m_NextSwap = now + LineSwapPeriod;
        m_LineBuffer ^= 1u;
        CPlugTree* filling = GetLineTree(m_LineBuffer);
        CPlugTree* shown = GetLineTree(m_LineBuffer ^ 1u);
        if (filling)
            filling->SetFlag(CPlugTree::Flag_IsVisible, false);
        if (CPlugVisualIndexedLines* lines = GetLineBuffer(m_LineBuffer))
        {
            lines->SetVertexCount(0);
            lines->GetIndices().SetCount(0);
            lines->AddFlags(CPlugVisual::Flags_Changed);
        }
        const CPlugVisualIndexedLines* shownLines = GetLineBuffer(m_LineBuffer ^ 1u);
        // The buffer just filled is shown only when it holds vertices; an empty one stays hidden.
        if (shown)
            shown->SetFlag(CPlugTree::Flag_IsVisible, shownLines && shownLines->GetVertexCount() > 0);
    }
}

void CGameVorkadel::AddHitLine(const GmVec3& from, const GmVec3& to, const f32 (&colour)[4])
{
    if (CPlugVisualIndexedLines* lines = GetLineBuffer(m_LineBuffer))
    {
        // Lines go into the hidden buffer being filled and appear at the next swap.
        lines->AddLine(from, to, colour, colour, 0.f, 0.f, 0.f, 0.f);
        lines->AddFlags(CPlugVisual::Flags_Changed);
    }
}

void CGameVorkadel::Attack(CGameVorkadelPlayer* attacker, f32 damage)
{
    CSceneMobil* mobil = attacker ? attacker->GetMobil() : nullptr;
    const GmIso4* location = mobil ? mobil->GetLocation(mobil->GetSector()) : nullptr;
    if (!location)
        return;
    // Column 2 of the rotation is taken as the attacker's facing, and the translation as its
    // position.
    const GmVec3 f = location->m_Rot.GetColumn(2);
    const GmVec3 o = location->m_Trans;
    const u32 now = VorkadelNow();
    for (u32 i = 0; i < GetPlayerCount(); ++i)
    {
        CGamePlayer* player = GetPlayer(i);
        if (player == attacker || !player || !player->IsKindOf(CGameVorkadelPlayer::ClassId))
            continue;
        auto* victim = static_cast<CGameVorkadelPlayer*>(player);
        CSceneMobil* victimMobil = victim->GetMobil();
        if (victim->m_Side == attacker->m_Side || !victimMobil)
            continue;
        const GmIso4* at = victimMobil->GetLocation(victimMobil->GetSector());
        if (!at)
            continue;
        const GmVec3 d = at->m_Trans - o;
        // The added 0.001 keeps the division finite when two fighters share a spot.
        const f32 m = d.GetLength() + 0.001f;
        const GmVec3 dir = d * (1.f / m);
        // A hit needs the victim closer than the range and strictly inside the cone. A victim 3
        // units straight ahead with range 4 gives m 3.001 and a dot of about 1, so it is hit. One
        // exactly 60 degrees off has a dot of 0.5 and is missed.
        if (!(m < attacker->m_Range && dir.Dot(f) > HitCone))
            continue;
        LogLine.Clear();
        LogLine.Append(victim->GetName().GetText() ? victim->GetName().GetText() : "");
        LogLine.Append(" gets hit by ");
        LogLine.Append(attacker->GetName().GetText() ? attacker->GetName().GetText() : "");
        LogLine.AppendFormat(" (%.3g, %.3g).\r\n", static_cast<double>(damage), static_cast<double>(m));
        LogFlush();
        if (m_HitSparks)
        {
            // Sparks burst one unit from the attacker toward the victim; m_LastBurst passes the
            // previous burst time before it is updated.
            const GmVec3 p = o + dir;
            m_HitSparks->EmitBurst(p, p, dir, 1.f, SparkStep, m_LastBurst);
            m_LastBurst = now;
        }
        victim->TakeHit(damage);
    }
}

void CGameVorkadel::Reset()
{
    // Without a stage nothing is reset, not even the input.
    if (!m_Stage)
        return;
    if (m_HitSparks)
        m_HitSparks->Detach();
    if (m_HitLines && m_HitLines->GetSector())
        m_HitLines->Detach();
    if (CInputPort* port = GetInputPort())
        port->ClearHistory();
    m_Stage->Reset();
    // Swap time 0 makes the next display step swap buffers at once.
    m_NextSwap = 0;
    RestartInput();
    // Republished so the published sector is read again from the reset stage before the effects
    // are added to it.
    Publish();
    AddEffectsToSector();
    RestartClock(false);
}

void CGameVorkadel::Exit()
{
    // Teardown order: effects, props, then commands uninstalled before release, then input,
    // players, globals and stage, and last the base exit.
    if (m_HitSparks)
    {
        m_HitSparks->Detach();
        m_HitSparks.Reset();
    }
    DropHitLines();
    if (m_Stage)
        m_Stage->StopProps();
    if (m_LogicCommand)
        m_LogicCommand->Uninstall();
    if (m_DisplayCommand)
        m_DisplayCommand->Uninstall();
    m_LogicCommand.Reset();
    m_DisplayCommand.Reset();
    DeleteActions();
    if (CInputPort* port = GetInputPort())
        port->RemoveAllInputMaps();
    RemoveAllPlayers();
    Unpublish();
    m_Stage.Reset();
    CGameApp::Exit();
}
