/*
 * A keyboard control that drives a character player. BindInputs makes six button entries whose
 * code is their index and binds them by key name on the port's first keyboard; OnInputAction then
 * copies each press or release into the character's move flag of that code. SetupCamera builds a
 * chase camera with one target link per row of the link table, only the first switched on, and
 * SelectCameraLink moves between them. A fast-call command in the computer-input scheme is
 * installed by Start and uninstalled by Stop and the destructor.
 */
#include "game/modes/GameCPCharacterInput.h"

#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "game/modes/GamePlayerCharacter.h"
#include "hms/HmsCamera.h"
#include "input/InputPort.h"
#include "input/NamedEntry.h"
#include "scene/SceneCamera.h"
#include "scene/SceneMobil.h"
#include "scene/ScenePocLinkTarget.h"

#include <cstring>

MW_REGISTER_CLASS(CGameCPCharacterInput, CGameControlPlayerInput)

namespace
{
struct SCharacterInputKey
{
    const char* m_Name;
    const char* m_Key;
};

// Indexed by action code, which OnInputAction uses as the index into the player's m_Moves, so the
// row order fixes which flag each key sets.
constexpr SCharacterInputKey s_CharacterInputKeys[CGameCPCharacterInput::ActionCount] = {
    {"EInput_BoolForward", "UP"},  {"EInput_BoolBackward", "DOWN"},   {"EInput_BoolLeft", "LEFT"},
    {"EInput_BoolRight", "RIGHT"}, {"EInput_BoolAttack", "RCONTROL"}, {"EInput_BoolJump", "RSHIFT"},
};

struct SCharacterCameraLink
{
    f32 m_PlaneDist;
    f32 m_MinDist;
    f32 m_MaxDist;
    f32 m_LookAtFactor;
    f32 m_ConeAperture; // < 0: the link's default
    bool m_ControlOffset;
};

// Row 0 is the distant view (plane 2.25, distance 2.5 to 3.5, cone 0.25) and becomes link 0, the
// one switched on; row 1 is the close view, keeping its default cone and aiming at m_TargetOffset.
constexpr SCharacterCameraLink s_CharacterCameraLinks[] = {
    {2.25f, 2.5f, 3.5f, 0.8f, 0.25f, false},
    {0.9f, 0.3f, 0.4f, 1.0f, -1.f, true},
};
} // namespace

// A linear scan of the keyboard's inputs comparing each reported name with the key name; the first
// match wins.
u32 FindKeyboardKeyIndex(const CInputDevice& keyboard, const char* name)
{
    CFastString inputName;
    for (u32 i = 0; i < keyboard.GetInputCount(); ++i)
    {
        u32 type = 0, instance = 0, kind = 0;
        keyboard.GetInputInfo(i, type, instance, kind, inputName);
        if (inputName.GetText() && std::strcmp(inputName.GetText(), name) == 0)
            return i;
    }
    return CInputPort::NoIndex;
}

CGameCPCharacterInput::CGameCPCharacterInput()
    : m_InputCommand(new CMwCmdFastCall(this, &CGameCPCharacterInput::InputStep))
{
    m_InputCommand->SetScheme(EMwScheme_ComputerInput);
}

CGameCPCharacterInput::~CGameCPCharacterInput()
{
    // Taken out of its scheme first, so the command is no longer scheduled when the reference is
    // dropped.
    m_InputCommand->Uninstall();
    m_InputCommand.Reset();
}

void CGameCPCharacterInput::Update() {}

void CGameCPCharacterInput::InputStep() {}

void CGameCPCharacterInput::Start()
{
    CGameControlPlayer::Start();
    m_InputCommand->Install();
}

void CGameCPCharacterInput::Stop()
{
    CGameControlPlayer::Stop();
    m_InputCommand->Uninstall();
}

void CGameCPCharacterInput::OnInputAction(const CNamedEntry* action, u32 pressed, f32)
{
    if (!action || action->m_Id >= ActionCount)
        return;
    // A data file may pair this control with another kind of player.
    if (!m_GamePlayer || !m_GamePlayer->IsKindOf(CGamePlayerCharacter::ClassId))
        return;
    static_cast<CGamePlayerCharacter*>(m_GamePlayer)->m_Moves[action->m_Id] = pressed ? 1 : 0;
}

void CGameCPCharacterInput::SetupCamera(CScene* scene, CSystemWindow* window)
{
    RemoveCamera();
    CMwNodRef<CSceneCamera> camera(new CSceneCamera);
    SetCamera(camera.Get());
    camera->Setup(scene, window, CameraFov, true);
    camera->SwitchOn();
    if (CHmsCamera* hms = camera->GetHmsCamera())
        hms->m_Frustum.m_Far = CameraFar;
    // Link 0 counts as active even when no link gets made; SelectCameraLink then ignores every
    // index.
    m_ActiveLink = 0;
    CSceneMobil* mobil = m_GamePlayer ? m_GamePlayer->GetMobil() : nullptr;
    if (!mobil)
        return;
    for (const SCharacterCameraLink& row : s_CharacterCameraLinks)
    {
        auto* target = new CScenePocLinkTarget;
        CSceneObjectLink* link = target;
        mobil->AttachObject(camera.Get(), link);
        target->m_UseChaseMode = 1;
        target->SetCameraFov(CameraFov);
        target->m_PlaneDist = row.m_PlaneDist;
        target->m_MinDist = row.m_MinDist;
        target->m_MaxDist = row.m_MaxDist;
        target->m_LookAtFactor = row.m_LookAtFactor;
        if (row.m_ConeAperture >= 0.f)
            target->m_ConeAperture = row.m_ConeAperture;
        const GmVec3 offset = row.m_ControlOffset ? m_TargetOffset : target->m_RelativeTargetPos;
        target->SetTarget(mobil, offset);
        // Each link is made off, so after the loop only the one switched on below is live.
        target->SwitchOff();
        m_CameraLinks.Add(target);
    }
    m_CameraLinks[0]->SwitchOn();
}

void CGameCPCharacterInput::SelectCameraLink(u32 index)
{
    // Out-of-range or already active indices do nothing: with two links, 2 or a repeat of the
    // current one are ignored.
    if (index >= m_CameraLinks.GetCount() || index == m_ActiveLink)
        return;
    if (m_ActiveLink < m_CameraLinks.GetCount())
        m_CameraLinks[m_ActiveLink]->SwitchOff();
    m_ActiveLink = index;
    m_CameraLinks[index]->SwitchOn();
}

void CGameCPCharacterInput::BindInputs(CInputPort* inputPort, u32 playerIndex)
{
    // Made once; later calls overwrite the same array, so entries keep their addresses across
    // rebinding.
    if (!m_Actions)
        m_Actions.reset(new CNamedEntry[ActionCount]);
    for (u32 code = 0; code < ActionCount; ++code)
        m_Actions[code] =
            CNamedEntry(EInputKind_Button, s_CharacterInputKeys[code].m_Name, playerIndex, code);
    if (!inputPort)
        return;
    u32 device = 0;
    CInputDevice* keyboard = nullptr;
    if (!inputPort->FindDeviceByKind(EInputDeviceKind_Keyboard, 0, device, keyboard))
        return;
    for (u32 code = 0; code < ActionCount; ++code)
        inputPort->BindInput(&m_Actions[code], device,
                             FindKeyboardKeyIndex(*keyboard, s_CharacterInputKeys[code].m_Key));
}
