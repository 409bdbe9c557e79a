/*
 * Keyboard control for an adventure player: it binds fixed named keys to action codes and turns
 * presses into the player's movement flags. It also builds the camera and its three links. Action1
 * and Action2 are published as read-write bool members, and the member ids and counts are extended
 * past those of the inherited class chain. SetupCameraForGame creates the chase, path and eye
 * links and must run before SelectCameraLink or NextCameraLink have any effect, since with no
 * links both return early. One link is switched on at a time, and the character is hidden while
 * the eye link is active.
 */
#include "game/modes/GameAdventureControlPlayer.h"

#include "game/GameApp.h"
#include "game/GamePlayer.h"
#include "game/GameStage.h"
#include "game/modes/GameCPCharacterInput.h"
#include "game/modes/OldGamePlayerAdventure.h"
#include "input/InputPort.h"
#include "input/NamedEntry.h"
#include "scene/Scene3d.h"
#include "scene/SceneCamera.h"
#include "scene/SceneMobil.h"
#include "scene/ScenePocLinkPath.h"
#include "scene/ScenePocLinkTargetSmooth.h"

MW_REGISTER_CLASS(CGameAdventureControlPlayer, CGameControlPlayerInput)

struct CGameAdventureControlPlayer::SMwMembers
{
    using C = CGameAdventureControlPlayer;
    static constexpr u32 ReadWrite = MwAccess_Read | MwAccess_Write;
    static inline CMwMemberInfo Action1 =
        MwMemberValue(EMwType_Bool, Member_Action1, "Action1", MW_FIELD(C, m_Action1), "Action1", ReadWrite);
    static inline CMwMemberInfo Action2 =
        MwMemberValue(EMwType_Bool, Member_Action2, "Action2", MW_FIELD(C, m_Action2), "Action2", ReadWrite);
    // The position in this table sets the member id that GetMemberId gives: ClassId + position.
    static inline CMwMemberInfo* Table[] = {&Action1, &Action2};
};
MW_REGISTER_MEMBERS(CGameAdventureControlPlayer, CGameAdventureControlPlayer::SMwMembers::Table)

namespace
{
// The members listed before the control's own: those of CGameControlPlayer
// and the classes below it (the keyboard control's Keyboard is not listed).
u32 AdventureInheritedMemberCount()
{
    u32 count = 0;
    for (const CMwClassInfo* r = &CGameControlPlayer::s_MwClassInfo; r; r = r->m_Parent)
        count += r->m_MemberCount;
    return count;
}
} // namespace

// With N inherited members, index N answers ClassId and N + 1 answers ClassId + 1. Any index past
// the control's own members answers 0.
u32 CGameAdventureControlPlayer::GetMemberId(u32 index) const
{
    // The chain lists its root's members first: the first ones are the same.
    const u32 inherited = AdventureInheritedMemberCount();
    if (index < inherited)
        return CGameControlPlayerInput::GetMemberId(index);
    index -= inherited;
    return index < s_MwClassInfo.m_MemberCount ? ClassId + index : 0u;
}

u32 CGameAdventureControlPlayer::GetMemberCount() const
{
    return AdventureInheritedMemberCount() + s_MwClassInfo.m_MemberCount;
}

namespace
{
struct SAdventureKey
{
    u32 m_Code;
    const char* m_Key;
};

// m_Code is the action id that OnInputAction reads. Three keys share code 5, so any of them sets
// the jump flag.
constexpr SAdventureKey s_AdventureKeys[CGameAdventureControlPlayer::EntryCount] = {
    {0, "UP"},      {1, "DOWN"},    {2, "LEFT"},   {3, "RIGHT"},  {4, "NEXT"},
    {5, "NUMPAD0"}, {6, "NUMPAD1"}, {5, "INSERT"}, {5, "DELETE"},
};

// Identity rotation with the translation only.
GmIso4 AdventureLinkAt(f32 x, f32 y, f32 z)
{
    GmIso4 at;
    at.SetIdentity();
    at.SetTranslation(GmVec3{x, y, z});
    return at;
}
} // namespace

// Does nothing when a camera already exists or there is no game. With no scene no camera is made;
// with no character the camera is made but gets no links.
void AdventureSetupCamera(CGameControlPlayer& control, CGameApp* game, u32 initialLink)
{
    if (control.GetCamera() || !game)
        return;
    CGameStage* stage = game->GetCurrentStage();
    CScene3d* scene = stage ? stage->GetScene() : nullptr;
    CGamePlayer* player = control.GetGamePlayer();
    CSceneMobil* mobil = player ? player->GetMobil() : nullptr;
    if (!scene)
        return;
    CMwNodRef<CSceneCamera> camera(new CSceneCamera);
    control.SetCamera(camera.Get());
    camera->Setup(scene, game->GetWindow(), CGameAdventureControlPlayer::CameraFov, true);
    if (!mobil)
        return;

    auto* chase = new CScenePocLinkTargetSmooth;
    chase->m_UseUpVector = 1;
    chase->m_UseMobilRotation = 0;
    // The chase view looks 10 m ahead of the character, whichever way it
    // faces: taken in the scene's axes, the point stays toward +z and the
    // view turns away from a character that faces elsewhere.
    chase->m_TargetOffsetInTargetAxes = 1;
    CSceneObjectLink* link = chase;
    mobil->AttachObject(camera.Get(), link);
    chase->SetTarget(mobil, GmVec3{0.f, 0.f, 10.f});
    chase->m_NeedCollisionDetection = 1;
    // The chase view sits 1.5 up and 2 back from the character.
    chase->SetRelativeLocation(AdventureLinkAt(0.f, 1.5f, -2.f));
    chase->SwitchOff();

    auto* path = new CScenePocLinkPath;
    link = path;
    mobil->AttachObject(camera.Get(), link);
    path->SetTarget(mobil, GmVec3{0.f, 0.5f, 0.f});
    path->SwitchOff();

    auto* eye = new CScenePocLink;
    link = eye;
    mobil->AttachObject(camera.Get(), link);
    eye->SetRelativeLocation(AdventureLinkAt(0.f, CGameAdventureControlPlayer::EyeHeight, 0.f));
    eye->SwitchOff();

    // The order of adding gives the link indices: 0 chase, 1 path, 2 eye. SelectCameraLink and
    // EyeLink use these indices.
    control.m_CameraLinks.Add(chase);
    control.m_CameraLinks.Add(path);
    control.m_CameraLinks.Add(eye);
    // With m_ActiveLink set first, the select below treats the initial link as the previous one.
    // An initial index out of range leaves every link switched off.
    control.m_ActiveLink = initialLink;
    AdventureSelectCameraLink(control, initialLink);
}

// Switches off the active link, shows the character again when leaving the eye link and hides it
// when entering it, then switches on the chosen link.
void AdventureSelectCameraLink(CGameControlPlayer& control, u32 index)
{
    const u32 count = control.m_CameraLinks.GetCount();
    if (index >= count)
        return;
    CGamePlayer* player = control.GetGamePlayer();
    CSceneMobil* mobil = player ? player->GetMobil() : nullptr;
    if (control.m_ActiveLink < count)
        control.m_CameraLinks[control.m_ActiveLink]->SwitchOff();
    if (control.m_ActiveLink == CGameAdventureControlPlayer::EyeLink && mobil)
        mobil->Show();
    control.m_ActiveLink = index;
    if (index == CGameAdventureControlPlayer::EyeLink && mobil)
        mobil->Hide();
    control.m_CameraLinks[index]->SwitchOn();
}

// Wraps around: with three links, link 2 moves to 0. With fewer than two links it does nothing.
void AdventureNextCameraLink(CGameControlPlayer& control)
{
    const u32 count = control.m_CameraLinks.GetCount();
    if (count < 2)
        return;
    const u32 next = control.m_ActiveLink + 1;
    AdventureSelectCameraLink(control, next >= count ? 0 : next);
}

CGameAdventureControlPlayer::CGameAdventureControlPlayer() = default;

CGameAdventureControlPlayer::~CGameAdventureControlPlayer() = default;

void CGameAdventureControlPlayer::WriteNetState(CClassicBuffer*) {}

void CGameAdventureControlPlayer::Update() {}

COldGamePlayerAdventure* CGameAdventureControlPlayer::GetAdventurePlayer() const
{
    return m_GamePlayer && m_GamePlayer->IsKindOf(COldGamePlayerAdventure::ClassId)
               ? static_cast<COldGamePlayerAdventure*>(m_GamePlayer)
               : nullptr;
}

void CGameAdventureControlPlayer::OnInputAction(const CNamedEntry* action, u32 pressed, f32)
{
    if (!action)
        return;
    const u32 value = pressed ? 1 : 0;
    // The next-link action acts only on press, and it works even when the player is not an
    // adventure player.
    if (action->m_Id == 4)
    {
        if (value)
            NextCameraLink();
        return;
    }
    // A data file may pair this control with another kind of player.
    COldGamePlayerAdventure* player = GetAdventurePlayer();
    if (!player)
        return;
    switch (action->m_Id)
    {
    case 0:
        // Each flag follows the key: 1 while pressed, 0 on release.
        player->m_Run = value;
        break;
    case 1:
        player->m_WalkBack = value;
        break;
    case 2:
        player->m_TurnLeft = value;
        break;
    case 3:
        player->m_TurnRight = value;
        break;
    case 5:
        player->m_Jump = value;
        break;
    default:
        break;
    }
}

void CGameAdventureControlPlayer::SetupCamera(CScene*, CSystemWindow*) {}

void CGameAdventureControlPlayer::BindInputs(CInputPort* inputPort, u32)
{
    // The entries are made once and reused when the inputs are bound again.
    if (!m_Entries)
    {
        m_Entries.reset(new CNamedEntry[EntryCount]);
        for (u32 i = 0; i < EntryCount; ++i)
            m_Entries[i] = CNamedEntry(EInputKind_Button, "", 0, s_AdventureKeys[i].m_Code);
    }
    u32 device = 0;
    CInputDevice* keyboard = nullptr;
    // Without a port or a keyboard, the entries exist but stay unbound.
    if (!inputPort || !inputPort->FindDeviceByKind(EInputDeviceKind_Keyboard, 0, device, keyboard))
        return;
    // Each entry is bound to the key found by name on the first keyboard device.
    for (u32 i = 0; i < EntryCount; ++i)
        inputPort->BindInput(&m_Entries[i], device,
                             FindKeyboardKeyIndex(*keyboard, s_AdventureKeys[i].m_Key));
}

void CGameAdventureControlPlayer::SetupCameraForGame(CGameApp* game)
{
    AdventureSetupCamera(*this, game, m_InitialCameraLink);
}

void CGameAdventureControlPlayer::SelectCameraLink(u32 index)
{
    AdventureSelectCameraLink(*this, index);
}

void CGameAdventureControlPlayer::NextCameraLink()
{
    AdventureNextCameraLink(*this);
}
