/*
 * Registers CGameApp as a CGameProcess and publishes its members through a table, then implements
 * the application's life cycle, its player list, its clock restart and its cut scene calls. Init
 * takes the viewport, audio port and input port from the engines. Exit closes menus, cursor and
 * cut scene, then runs the exit command if one is still held. The destructor unhooks from
 * everything that could still call back before it drops its references. VirtualGet and VirtualSet
 * answer the members that have no plain field, and the two dependency callbacks drop the picked
 * corpus, the selection and the pressed control when those nodes go.
 */
#include "game/GameApp.h"

#include "audio/AudioEngine.h"
#include "audio/AudioPort.h"
#include "control/Control.h"
#include "control/ControlEngine.h"
#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmd.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "foundation/engine/MwEngineTable.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "game/GameCutScene.h"
#include "game/GameMenu.h"
#include "game/GamePlayer.h"
#include "game/GameTrigger.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsViewport.h"
#include "input/InputEngine.h"
#include "input/InputPort.h"
#include "light/GxLightAccess.h"
#include "plug/shader/PlugShader.h"
#include "scene/Scene2d.h"
#include "scene/Scene3d.h"
#include "scene/SceneCamera.h"
#include "scene/SceneMobil.h"
#include "scene/SceneSector.h"
#include "scene/toys/SceneToyDisplayProgress.h"
#include "system/SystemKeyboard.h"
#include "system/SystemMouse.h"
#include "vision/VisionEngine.h"
#include "vision/VisionViewportDx8.h"

#include <utility>

MW_REGISTER_CLASS(CGameApp, CGameProcess)

namespace
{
// Access masks for the member table: the VirtualGet and VirtualSet bits send a read or write of
// the member to this class's VirtualGet or VirtualSet instead of a field.
constexpr u32 Read = MwAccess_Read;
constexpr u32 Call = MwAccess_Write;
constexpr u32 ReadSetByNod = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
constexpr u32 ReadByNod = MwAccess_Read | MwAccess_VirtualGet;
constexpr u32 CalledByNod = MwAccess_Write | MwAccess_VirtualSet;

// The single argument of the StartCutScene proc: the three arrays run in parallel, index 0 being
// one input cut scene.
const u32 s_CutSceneArgTypes[] = {CGameCutScene::ClassId};
const char* const s_CutSceneArgNames[] = {"CutScene"};
const u8 s_CutSceneArgDirections[] = {MwArg_In};

// The shared LogLine is cleared first so nothing left in it from elsewhere is written with the
// text; the line ends with CR LF and is flushed at once.
void LogWholeLine(const char* text)
{
    LogLine.Clear();
    LogLine << text << "\r\n";
    LogFlush();
}
} // namespace

// Each entry ties a Member_ id to a name, a field or action, a label, access bits and, for class
// members, the class info the value must belong to.
struct CGameApp::SMwMembers
{
    using C = CGameApp;
    static inline CMwMemberInfoAction Exit =
        MwMemberAction(Member_Exit, "Exit", MW_ACTION(C, Exit), "Exit", Call);
    static inline CMwMemberInfoClass Viewport =
        MwMemberClass(Member_Viewport, "Viewport", MW_FIELD(C, m_Viewport), "Viewport", Read,
                      MwToolFlags_Default, &CHmsViewport::s_MwClassInfo);
    static inline CMwMemberInfoClass AudioPort =
        MwMemberClass(Member_AudioPort, "AudioPort", MW_FIELD(C, m_AudioPort), "AudioPort", Read,
                      MwToolFlags_Default, &CAudioPort::s_MwClassInfo);
    static inline CMwMemberInfoClass MainMenu =
        MwMemberClass(Member_MainMenu, "MainMenu", MW_FIELD(C, m_MainMenu), "Main Menu", Read,
                      MwToolFlags_Default, &CGameMenu::s_MwClassInfo);
    // Both containers are read only through the table: the lists change only through the class's
    // own calls.
    static inline CMwMemberInfoContainer ActiveTriggers =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_FastBuffer), Member_ActiveTriggers,
                          "ActiveTriggers", MW_FIELD(C, m_ActiveTriggers), "Active Triggers", Read,
                          MwToolFlags_Default, Read, "Trigger", &CGameTrigger::s_MwClassInfo);
    static inline CMwMemberInfoContainer Players = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_FastBuffer), Member_Players, "Players", MW_FIELD(C, m_Players),
        "Players", Read, MwToolFlags_Default, Read, "Player", &CGamePlayer::s_MwClassInfo);
    // No field: the value is the player count, computed in VirtualGet.
    static inline CMwMemberInfo NbPlayers =
        MwMemberValue(EMwType_Natural, Member_NbPlayers, "NbPlayers", MW_NO_FIELD, "Nb players", ReadByNod);
    static inline CMwMemberInfoAction BeginCutScene = MwMemberAction(
        Member_BeginCutScene, "BeginCutScene", MW_ACTION(C, BeginCutScene), "Begin Cut Scene", Call);
    static inline CMwMemberInfoAction EndCutScene =
        MwMemberAction(Member_EndCutScene, "EndCutScene", MW_ACTION(C, EndCutScene), "End Cut Scene", Call);
    static inline CMwMemberInfoAction ShowMainMenu =
        MwMemberAction(Member_ShowMainMenu, "ShowMainMenu", MW_ACTION(C, ShowMainMenu), "ShowMainMenu", Call);
    static inline CMwMemberInfoAction Start =
        MwMemberAction(Member_Start, "Start", MW_ACTION(C, Start), "Start", Call);
    // No action is bound: calls arrive in VirtualSet, which reads the cut scene argument from the
    // path.
    static inline CMwMemberInfoProc StartCutScene = MwMemberProc(
        Member_StartCutScene, "StartCutScene", MW_VIRTUAL_HANDLER_PROC, "StartCutScene", CalledByNod,
        MwToolFlags_Default, s_CutSceneArgTypes, s_CutSceneArgNames, s_CutSceneArgDirections);
    static inline CMwMemberInfoAction StopCutScene =
        MwMemberAction(Member_StopCutScene, "StopCutScene", MW_ACTION(C, StopCutScene), "StopCutScene", Call);
    // Reads come straight from the field, but writes go through VirtualSet so SetCursorShader
    // handles the counted reference.
    static inline CMwMemberInfoClass CursorShader =
        MwMemberClass(Member_CursorShader, "CursorShader", MW_FIELD(C, m_CursorShader), "Picker Shader",
                      ReadSetByNod, MwToolFlags_Default, &CPlugShader::s_MwClassInfo);

    static inline CMwMemberInfo* Table[] = {&Exit,           &Viewport,     &AudioPort, &MainMenu,
                                            &ActiveTriggers, &Players,      &NbPlayers, &BeginCutScene,
                                            &EndCutScene,    &ShowMainMenu, &Start,     &StartCutScene,
                                            &StopCutScene,   &CursorShader};
};
MW_REGISTER_MEMBERS(CGameApp, CGameApp::SMwMembers::Table)

// ---------------------------------------------------------------------------
CGameApp::CGameApp()
{
    m_Picker.m_Depth = 1.0f;
    // The controls read the menu navigation bits through this word.
    m_MouseState &= ~static_cast<u32>(Nav_All);
    // The control engine keeps only the address of m_MouseState; the destructor clears it only if
    // it still points here.
    CControlEngine::SetControlKeys(&m_MouseState);
    // The command wraps UpdatePicking and is set to the update scheme, but it is not installed
    // here.
    m_PickingCommand = new CMwCmdFastCall(this, &CGameApp::UpdatePicking);
    m_PickingCommand->SetScheme(EMwScheme_Update);
}

CGameApp::~CGameApp()
{
    // Nothing this application depends on may call it once it is gone: the
    // corpus picked last and the pressed control first, then the selection.
    ResetPicking(true);
    SetPressedControl(nullptr);
    SetSelectedMobil(nullptr);
    if (m_PickingCommand)
    {
        m_PickingCommand->Uninstall();
        m_PickingCommand = nullptr;
    }
    SetCursorShader(nullptr);
    // Each slot is nulled before its reference is adopted and dropped at the end of the loop body,
    // so a player being released never sees itself still listed.
    for (u32 i = 0; i < m_Players.GetCount(); ++i)
    {
        const CMwNodRef<CGamePlayer> released =
            CMwNodRef<CGamePlayer>::Adopt(std::exchange(m_Players[i], nullptr));
    }
    m_Players.SetCount(0);
    SetMainMenu(nullptr);
    m_MenuScene2d = nullptr;
    m_MenuScene3d = nullptr;
    m_OverlayScene = nullptr;
    // Each engine pointer is cleared only when it is still ours, so an application that took over
    // since keeps its own.
    if (CControlEngine::GetControlKeys() == &m_MouseState)
        CControlEngine::SetControlKeys(nullptr);
    if (m_Window && CControlEngine::GetGameWindow() == m_Window)
        CControlEngine::SetGameWindow(nullptr);
    // The engine forgets its port when the last reference goes, so ours is
    // given back through it while it is still in the table.
    if (m_InputPort != nullptr)
    {
        CInputEngine* input = MwGetGlobalEngine<CInputEngine>();
        if (input != nullptr && input->GetPort() == m_InputPort)
            input->ReleasePort();
        m_InputPort = nullptr;
    }
    // The file reader must not call back into an application that is gone.
    StopLoading();
    m_LoadingScene = nullptr;
    SetLoadingDisplay(nullptr, GmRect{0.f, 0.f, 0.f, 0.f});
    // MwStoreRef to null releases the counted exit command and the viewport's reference; the audio
    // port below is not counted and is just forgotten.
    MwStoreRef(m_ExitCommand, nullptr);
    MwStoreRef(m_Viewport, nullptr);
    m_AudioPort = nullptr;
}

void CGameApp::Init(CSystemWindow* window, CMwCmd* exitCommand)
{
    // The window is not counted: the caller keeps it alive.
    m_Window = window;
    CControlEngine::SetGameWindow(window);
    MwStoreRef(m_ExitCommand, exitCommand);
    CMwEngineTable* engines = CMwEngineTable::GetGlobal();
    // Without an engine table the window and exit command are kept but no device is taken.
    if (engines == nullptr)
        return;
    // Each engine hands over a reference of its own: ours from now on.
    if (auto* vision = static_cast<CVisionEngine*>(engines->GetEngine(CVisionEngine::EngineId >> 24)))
    {
        // Releases a viewport held from an earlier Init before the new reference is stored.
        MwStoreRef(m_Viewport, nullptr);
        m_Viewport = vision->GetViewport(window);
    }
    // The audio engine keeps the port's one reference: none is taken here.
    if (auto* audio = static_cast<CAudioEngine*>(engines->GetEngine(CAudioEngine::EngineId >> 24)))
        m_AudioPort = audio->GetAudioPort(window);
    if (auto* input = static_cast<CInputEngine*>(engines->GetEngine(CInputEngine::EngineId >> 24)))
        m_InputPort = input->CreatePort(window);
}

// ---------------------------------------------------------------------------
void CGameApp::Start() {}

void CGameApp::Exit()
{
    // Counted before anything else, so a second Exit still counts even though the exit command,
    // nulled below, runs only the first time.
    ++m_ExitCount;
    if (m_MenuCamera)
        DestroyMenuCamera();
    if (m_MenuScene2d && m_Viewport != nullptr)
        m_Viewport->OverlayRemove(m_MenuScene2d->GetOverlayZone());
    if (IsCursorShown())
        HideCursor();
    if (m_Viewport != nullptr)
        m_Viewport->SetPicker(m_SavedPicker);
    if (m_CutScene != nullptr)
    {
        m_CutScene->Stop();
        m_CutScene = nullptr;
    }
    // The exit command may drop the last counted reference to this
    // application: one of its own keeps it until the end of the sequence.
    // An application nobody counts is deleted by its owner, never here.
    CMwNodRef<CGameApp> self(GetRefCount() != 0 ? this : nullptr);
    // The exchange nulls the field before Run, so an Exit reached again from inside the command
    // finds no command.
    if (m_ExitCommand != nullptr)
    {
        CMwNodRef<CMwCmd> command = CMwNodRef<CMwCmd>::Adopt(std::exchange(m_ExitCommand, nullptr));
        command->Run();
        // The command is released before the log line, while self still holds this application
        // until the method returns.
        command = nullptr;
        LogWholeLine("Exiting Game.");
    }
}

void CGameApp::ReservedHook1(u32) {}

void CGameApp::SetInputDevice(CMwNod* device)
{
    // A null device or one that is neither a mouse nor a keyboard is ignored; the mouse test comes
    // first.
    if (device == nullptr)
        return;
    if (device->IsKindOf(CSystemMouse::ClassId))
        m_Mouse = static_cast<CSystemMouse*>(device);
    else if (device->IsKindOf(CSystemKeyboard::ClassId))
        m_Keyboard = static_cast<CSystemKeyboard*>(device);
}

void CGameApp::ReservedHook2(u32) {}

CGameStage* CGameApp::GetCurrentStage()
{
    return nullptr;
}

// ---------------------------------------------------------------------------
u32 CGameApp::AddPlayer(CGamePlayer* player)
{
    // The temporary reference is detached into the buffer, so each entry holds one count; a null
    // player is still appended. The answer is the new last index, e.g. 2 for a third player.
    m_Players.Add(CMwNodRef<CGamePlayer>(player).Detach());
    if (player != nullptr)
        player->SetGame(this);
    return m_Players.GetCount() - 1;
}

void CGameApp::RemovePlayer(CGamePlayer* player)
{
    const u32 count = m_Players.GetCount();
    for (u32 i = 0; i < count; ++i)
    {
        if (m_Players[i] != player)
            continue;
        // The last entry fills the gap: removing A from [A, B, C] leaves [C, B]. Only the first
        // matching entry goes.
        m_Players[i] = m_Players[count - 1];
        m_Players.SetCount(count - 1);
        if (player != nullptr)
            player->SetGame(nullptr);
        // The buffer's count is released last, after SetGame, since it may destroy the player.
        const CMwNodRef<CGamePlayer> released = CMwNodRef<CGamePlayer>::Adopt(player);
        return;
    }
    LogWholeLine("RemovePlayer: the player is not in the game.");
}

void CGameApp::RemoveAllPlayers()
{
    // A copy is walked because each RemovePlayer reorders and shrinks m_Players.
    const CFastBuffer<CGamePlayer*> copy = m_Players;
    for (u32 i = 0; i < copy.GetCount(); ++i)
        RemovePlayer(copy[i]);
}

s32 CGameApp::FindPlayerIndex(s32 playerId) const
{
    // Null entries are skipped; the first matching id wins, and -1 means none.
    for (u32 i = 0; i < m_Players.GetCount(); ++i)
        if (m_Players[i] != nullptr && m_Players[i]->m_PlayerId == playerId)
            return static_cast<s32>(i);
    return -1;
}

CGamePlayer* CGameApp::FindPlayer(s32 playerId) const
{
    const s32 index = FindPlayerIndex(playerId);
    return index < 0 ? nullptr : m_Players[static_cast<u32>(index)];
}

// ---------------------------------------------------------------------------
void CGameApp::RestartClock(bool reset)
{
    // Without a scheduler only the picking and the input history are reset.
    CMwCmdBufferCore* scheduler = CMwCmdBufferCore::GetInstance();
    if (scheduler != nullptr)
        scheduler->StopTime();
    ResetPicking(true);
    if (scheduler != nullptr)
    {
        // With reset the time is set to 1 at speed 1 and left stopped; without it the time is
        // started again.
        if (reset)
        {
            scheduler->SetTime(1);
            scheduler->SetTimeSpeed(1.0f);
        }
        else
            scheduler->StartTime(true);
    }
    if (m_InputPort != nullptr)
        m_InputPort->ClearHistory();
}

void CGameApp::WriteReplayState(CClassicBuffer*, u32) {}

void CGameApp::ReadReplayState(CClassicBuffer*, u32, u32) {}

void CGameApp::ReservedHook3(u32, u32) {}

u32 CGameApp::GetReplayValue()
{
    return 0;
}

// ---------------------------------------------------------------------------
void CGameApp::StartCutScene(CGameCutScene* cutScene)
{
    // A null cut scene is ignored and the current one, if any, is kept.
    if (cutScene == nullptr)
        return;
    // Not counted: EndCutScene or Exit forgets it. SetGame comes before Start so the cut scene
    // knows its game when it starts.
    m_CutScene = cutScene;
    cutScene->SetGame(this);
    cutScene->Start();
}

void CGameApp::StopCutScene()
{
    // Stops the cut scene but keeps the pointer; EndCutScene clears it.
    if (m_CutScene != nullptr)
        m_CutScene->Stop();
}

void CGameApp::BeginCutScene()
{
    m_InCutScene = true;
    LogWholeLine("Beginning Cut Scene");
}

void CGameApp::EndCutScene()
{
    m_CutScene = nullptr;
    m_InCutScene = false;
    LogWholeLine("Ending Cut Scene");
}

// ---------------------------------------------------------------------------
u32 CGameApp::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    if (MwCurrentMemberId(path) == Member_NbPlayers)
        return MwAnswerValue<u32>(path, out, m_Players.GetCount());
    return CGameProcess::VirtualGet(path, out);
}

u32 CGameApp::VirtualSet(CMwMemberPath* path, const void* value)
{
    switch (MwCurrentMemberId(path))
    {
    case Member_StartCutScene:
    {
        // Pops the member off the path so the proc's arguments can be read.
        path->Pop(nullptr);
        s32 cache = -1;
        auto* arg = static_cast<CMwNod**>(path->GetProcArg(0, MwPathKind_ArgNod, cache));
        // An argument that is missing, null or not a cut scene is ignored, yet the set still
        // answers Ok.
        if (arg != nullptr && *arg != nullptr && (*arg)->IsKindOf(CGameCutScene::ClassId))
            StartCutScene(static_cast<CGameCutScene*>(*arg));
        return MwParam_Ok;
    }
    case Member_CursorShader:
    {
        path->Pop(nullptr);
        // A cursor at 0 or more means the path goes on past this member, so the set is forwarded
        // into the current shader; with no shader it fails as NullOrRange.
        if (path->GetCursor() >= 0)
        {
            // The rest of the path goes on in the current shader.
            if (m_CursorShader == nullptr)
                return MwParam_NullOrRange;
            return m_CursorShader->ParamSet(path, value);
        }
        // Otherwise the value is the new shader node: null clears the shader, a node of another
        // class is refused as NotFound, and the same shader is left as it is.
        auto* shader = static_cast<CMwNod*>(const_cast<void*>(value));
        if (shader != nullptr && !shader->IsKindOf(CPlugShader::ClassId))
            return MwParam_NotFound;
        if (shader != m_CursorShader)
            SetCursorShader(static_cast<CPlugShader*>(shader));
        return MwParam_Ok;
    }
    default:
        return CGameProcess::VirtualSet(path, value);
    }
}

// ---------------------------------------------------------------------------
void CGameApp::OnDependencyDestroyed(CMwNod* nod)
{
    bool known = false;
    // The corpus picked last is compared by node pointer.
    const bool isPicked = nod != nullptr && nod == static_cast<CMwNod*>(m_PreviousPicker.m_CorpusPicked);
    if (isPicked)
    {
        ResetPicking(false);
        known = true;
    }
    // The selection or the pressed control going away leaves the corpus
    // picked last alive: this application stops depending on it too.
    if (nod != nullptr && nod == static_cast<CMwNod*>(m_SelectedMobil))
    {
        // A node both picked and selected was reset above, so it is reset here again without
        // dependants.
        ResetPicking(!isPicked);
        m_SelectedMobil = nullptr;
        known = true;
    }
    if (nod != nullptr && nod == static_cast<CMwNod*>(m_PressedControl))
    {
        m_PressedControl = nullptr;
        known = true;
    }
    // Only nodes none of these fields hold go on to the base.
    if (!known)
        CGameProcess::OnDependencyDestroyed(nod);
}

void CGameApp::OnDependencyReleased(CMwNod* nod)
{
    const bool isPicked = nod != nullptr && nod == static_cast<CMwNod*>(m_PreviousPicker.m_CorpusPicked);
    const bool isSelected = nod != nullptr && nod == static_cast<CMwNod*>(m_SelectedMobil);
    const bool isPressed = nod != nullptr && nod == static_cast<CMwNod*>(m_PressedControl);
    // Nodes not held here are left to the base, which also removes the dependant entry itself.
    if (!isPicked && !isSelected && !isPressed)
    {
        CGameProcess::OnDependencyReleased(nod);
        return;
    }
    // The same clearing as on destruction, but here this method removes its dependant entry from
    // the node itself.
    if (isPicked)
        ResetPicking(false);
    if (isSelected)
    {
        ResetPicking(!isPicked);
        m_SelectedMobil = nullptr;
    }
    if (isPressed)
        m_PressedControl = nullptr;
    // One entry of the node's dependants goes per call: when the node holds
    // more than one of ours (selected and pressed at once), the node tells
    // this application again, and the base removes the next one.
    nod->DependantRemoveAndCollect(this);
}
