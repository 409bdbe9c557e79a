/*
 * Maps keyboard keys to the hero fighter's intention fields and runs the hero's camera. BindInputs
 * builds one named entry per EAction and binds each to its key on the first keyboard.
 * OnInputAction then switches on the entry's id to set run, walk-back, turn, attack or jump on the
 * fighter, or to cycle the camera links. SetupCamera makes the camera and attaches three links to
 * the hero's mobil, and NextCameraLink keeps one of them switched on. Start and Stop install and
 * uninstall the input command alongside the base control.
 */
#include "game/modes/GameVorkadelCPInput.h"

#include "foundation/cmd/MwCmdBufferCore.h"
#include "game/modes/GameVorkadelPlayer.h"
#include "hms/HmsCamera.h"
#include "input/InputPort.h"
#include "input/NamedEntry.h"
#include "scene/SceneCamera.h"
#include "scene/SceneMobil.h"
#include "scene/ScenePocLinkTarget.h"

MW_REGISTER_CLASS(CGameVorkadelCPInput, CGameControlPlayerInput)

const char* const CGameVorkadelCPInput::ActionNames[Action_Count] = {
    "EInput_BoolForward", "EInput_BoolBackward", "EInput_BoolLeft",   "EInput_BoolRight",
    "EInput_BoolAttack",  "EInput_BoolJump",     "EInput_BoolCamera",
};
// UP, DOWN, LEFT, RIGHT, NUMPAD0, NUMPAD1, NEXT.
const u32 CGameVorkadelCPInput::ActionKeys[Action_Count] = {127, 31, 65, 109, 82, 83, 78};

// The fast-call command is tied to InputStep and given InputScheme here; it runs only once Start
// installs it.
CGameVorkadelCPInput::CGameVorkadelCPInput()
    : m_InputCommand(new CMwCmdFastCall(this, &CGameVorkadelCPInput::InputStep))
{
    m_InputCommand->SetScheme(InputScheme);
}

CGameVorkadelCPInput::~CGameVorkadelCPInput()
{
    // The command is taken out of the schedule before its reference, and then the object it calls,
    // go away.
    m_InputCommand->Uninstall();
    m_InputCommand.Reset();
    DeleteActions();
}

void CGameVorkadelCPInput::DeleteActions()
{
    // Each slot is nulled after delete, so a second call, from BindInputs or the destructor, never
    // deletes an entry twice.
    for (CNamedEntry*& action : m_Actions)
    {
        delete action;
        action = nullptr;
    }
}

void CGameVorkadelCPInput::Start()
{
    CGameControlPlayer::Start();
    m_InputCommand->Install();
}

void CGameVorkadelCPInput::Stop()
{
    CGameControlPlayer::Stop();
    m_InputCommand->Uninstall();
}

CGameVorkadelPlayer* CGameVorkadelCPInput::GetFighter() const
{
    CGamePlayer* player = GetGamePlayer();
    return player && player->IsKindOf(CGameVorkadelPlayer::ClassId)
               ? static_cast<CGameVorkadelPlayer*>(player)
               : nullptr;
}

void CGameVorkadelCPInput::BindInputs(CInputPort* inputPort, u32 tag)
{
    DeleteActions();
    // The entries are rebuilt even when no port is given, so GetAction still answers after a bind
    // without a keyboard. The index i passed here is the EAction value that OnInputAction switches
    // on.
    for (u32 i = 0; i < Action_Count; ++i)
        m_Actions[i] = new CNamedEntry(EInputKind_Button, ActionNames[i], tag, i);
    if (!inputPort)
        return;
    u32 index = 0;
    CInputDevice* device = nullptr;
    // Without a keyboard on the port, the actions exist but stay unbound.
    if (!inputPort->FindDeviceByKind(EInputDeviceKind_Keyboard, 0, index, device))
        return;
    for (u32 i = 0; i < Action_Count; ++i)
        inputPort->BindInput(m_Actions[i], index, ActionKeys[i]);
}

void CGameVorkadelCPInput::OnInputAction(const CNamedEntry* action, u32 pressed, f32 value)
{
    CGameVorkadelPlayer* fighter = GetFighter();
    if (!action || !fighter)
        return;
    // Either a pressed flag or a nonzero analog value counts as on; a release with both at zero
    // clears the intention.
    const u32 on = (pressed != 0 || value != 0.f) ? 1u : 0u;
    switch (action->m_Id)
    {
    case Action_Forward:
        // Forward runs and always clears walk, so the keyboard hero either runs or stands, never
        // walks.
        fighter->m_Run = on;
        fighter->m_Walk = 0;
        break;
    case Action_Backward:
        fighter->m_WalkBack = on;
        break;
    case Action_Left:
        // Left and Right share m_Turn: releasing either one sets it to 0 even while the other is
        // still held.
        fighter->m_Turn = on ? TurnValue : 0.f;
        break;
    case Action_Right:
        fighter->m_Turn = on ? -TurnValue : 0.f;
        break;
    case Action_Attack:
        fighter->m_Attack = on;
        break;
    case Action_Jump:
        fighter->m_Jump = on;
        break;
    case Action_Camera:
        // Only the press cycles the camera; the release does nothing.
        if (on)
            NextCameraLink();
        break;
    default:
        break;
    }
}

void CGameVorkadelCPInput::NextCameraLink()
{
    // Cycles through 0, 1, 2 and back to 0. When the next index has no link, e.g. with only one
    // link, nothing changes.
    const u32 next = m_ActiveLink == 2 ? 0 : m_ActiveLink + 1;
    if (next >= m_CameraLinks.GetCount() || next == m_ActiveLink)
        return;
    // The current link is switched off only if it exists; then the next one is switched on.
    if (m_ActiveLink < m_CameraLinks.GetCount() && m_CameraLinks[m_ActiveLink])
        m_CameraLinks[m_ActiveLink]->SwitchOff();
    m_ActiveLink = next;
    if (m_CameraLinks[next])
        m_CameraLinks[next]->SwitchOn();
}

void CGameVorkadelCPInput::SetupCamera(CScene* scene, CSystemWindow* window)
{
    // Any earlier camera is removed before a new one is made.
    RemoveCamera();
    CGamePlayer* player = GetGamePlayer();
    CSceneMobil* mobil = player ? player->GetMobil() : nullptr;
    CMwNodRef<CSceneCamera> camera(new CSceneCamera);
    SetCamera(camera.Get());
    camera->Setup(scene, window, 60.f, true);
    camera->SwitchOn();
    if (CHmsCamera* hms = camera->GetHmsCamera())
    {
        GmFrustum& frustum = hms->m_Frustum;
        // A perspective frustum just gets its far plane pushed out. An orthographic one has near
        // and far recomputed around CameraFar: near 1 and far 100 give nearZ -99, then near 4950.5
        // and far 5049.5.
        if (!frustum.IsOrtho())
            frustum.m_Far = CameraFar;
        else
        {
            const f32 nearZ = frustum.m_Near - frustum.m_Far;
            frustum.m_Near = (nearZ + CameraFar) * 0.5f;
            frustum.m_Far = (CameraFar - nearZ) * 0.5f;
        }
    }
    // Link 0 counts as active from here, matching the chase link switched on at the end.
    m_ActiveLink = 0;
    // Without a mobil the camera stays unattached and no links are made.
    if (!mobil)
        return;
    CMwNodRef<CScenePocLinkTarget> chase(new CScenePocLinkTarget);
    chase->m_UseChaseMode = 1;
    chase->m_PlaneDist = 2.25f;
    chase->m_MinDist = 2.5f;
    chase->m_MaxDist = 3.5f;
    chase->m_LookAtFactor = 0.8f;
    chase->SetCameraFov(60.f);
    chase->m_ConeAperture = 0.1f;
    CSceneObjectLink* link = chase.Get();
    mobil->AttachObject(camera.Get(), link);

    CMwNodRef<CScenePocLinkTarget> close(new CScenePocLinkTarget);
    // The close link's relative target comes from m_TargetOffset, so that field must be set before
    // SetupCamera to take effect.
    close->m_RelativeTargetPos = m_TargetOffset;
    close->m_UseChaseMode = 1;
    close->m_PlaneDist = 0.9f;
    close->m_MinDist = 0.3f;
    close->m_MaxDist = 0.4f;
    close->m_LookAtFactor = 1.f;
    CSceneObjectLink* closeLink = close.Get();
    mobil->AttachObject(camera.Get(), closeLink);

    CMwNodRef<CScenePocLink> high(new CScenePocLink);
    GmIso4 look = GmIso4Identity;
    // The high link sits at a fixed relative offset, looking at the mobil's origin.
    look.SetLookAtPoint({10.f, 100.f, 10.f}, {0.f, 0.f, 0.f});
    high->SetRelativeLocation(look);
    CSceneObjectLink* highLink = high.Get();
    mobil->AttachObject(camera.Get(), highLink);

    // The links are stored in cycle order: 0 chase, 1 close, 2 high. All are switched off and then
    // only the chase link is switched on, matching m_ActiveLink 0.
    m_CameraLinks.Add(link);
    m_CameraLinks.Add(closeLink);
    m_CameraLinks.Add(highLink);
    for (CSceneObjectLink* each : m_CameraLinks)
        each->SwitchOff();
    link->SwitchOn();
}
