/*
 * Turns race input actions into helm, sheet and camera state for one player's boat, and each frame
 * moves the camera and steers. OnInputAction keeps held keys as bits in m_HelmFlags and
 * m_CameraFlags, stores analog amounts, and runs one-shot actions on press. Update reads the frame
 * time from the command buffer clock, moves the active camera link through PlaceCamera and
 * MoveCamera, then SteerAndSheet applies the helm and sheet bits to the boat. SetupCamera hangs
 * one link per view on the boat, which owns them, and the player registers as the boat's dependant
 * so that ForgetBoat drops the pointer and links when the boat goes. m_SeaLift is the height added
 * to the active link's placement to keep the camera above the water.
 */
#include "regatta/OrqControlPlayer.h"

#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "game/GamePlayer.h"
#include "hms/HmsItem.h"
#include "input/NamedEntry.h"
#include "plug/tree/PlugTree.h"
#include "regatta/OrqInputActions.h"
#include "regatta/OrqLanguage.h"
#include "regatta/OrqUIPlayer.h"
#include "regatta/Salvorin.h"
#include "scene/SceneCamera.h"
#include "scene/SceneMobil.h"
#include "scene/ScenePocLinkTarget.h"
#include "scene/ScenePocLinkWatcher.h"
#include "scene/boat/SceneToyBoat.h"
#include "scene/boat/SceneToySea.h"

#include <algorithm>
#include <cmath>

MW_REGISTER_CLASS(COrqControlPlayer, CGameControlPlayerInput)

namespace
{
// Compared against the squared length, so vectors shorter than about 1e-5 are left as they are.
constexpr f32 UnitEpsilon = 1e-10f;
// The follow and aerial links keep the camera upright along it, whatever
// the boat's heel and pitch.
const GmVec3 UpAxis{0.0f, 1.0f, 0.0f};

// v / |v| when |v|² is above the epsilon, else v as it is.
GmVec3 UnitOf(const GmVec3& v)
{
    const f32 squared = v.GetSquaredLength();
    // For example (3,0,4) has squared length 25 and becomes (0.6,0,0.8); a zero vector stays zero
    // instead of being divided by zero.
    return squared > UnitEpsilon ? v * (1.0f / std::sqrt(squared)) : v;
}

// p turned about the vertical axis by a.
GmVec3 TurnedY(const GmVec3& p, f32 a)
{
    GmMat3 rot = GmMat3Identity;
    rot.RotateY(a);
    // Each component is one row of the rotation dotted with p, which applies the matrix to p as a
    // column vector.
    return {rot.GetRow(0).Dot(p), rot.GetRow(1).Dot(p), rot.GetRow(2).Dot(p)};
}

f32 HeldHeight(f32 y)
{
    // Used by both the key and the analog height changes of the outside views.
    return std::clamp(y, COrqControlPlayer::MinCameraHeight, COrqControlPlayer::MaxCameraHeight);
}
} // namespace

COrqControlPlayer::COrqControlPlayer() = default;

COrqControlPlayer::~COrqControlPlayer()
{
    // The camera's links are still the boat's here; the base removes them.
    SetBoat(nullptr);
}

// Moves the dependant registration from the old boat to the new one, so that destroying or
// releasing the boat reaches OnDependencyDestroyed and OnDependencyReleased; passing the same boat
// again returns early and avoids a second DependantAdd.
void COrqControlPlayer::SetBoat(CSceneToyBoat* boat)
{
    if (boat == m_Boat)
        return;
    if (m_Boat)
        m_Boat->DependantRemoveIfPresent(this);
    m_Boat = boat;
    if (m_Boat)
        m_Boat->DependantAdd(this);
}

void COrqControlPlayer::ForgetBoat()
{
    // Nothing is switched off or unregistered here, since the boat is already going away.
    m_Boat = nullptr;
    // The boat owns (and drops) the links: they are no longer touched.
    m_CameraLinks.Clear();
    m_ActiveLink = 0;
    m_SeaLift = 0.0f;
}

void COrqControlPlayer::OnDependencyDestroyed(CMwNod* nod)
{
    // The boat is forgotten before the base handles the notice.
    if (nod == m_Boat)
        ForgetBoat();
    CGameControlPlayerInput::OnDependencyDestroyed(nod);
}

void COrqControlPlayer::OnDependencyReleased(CMwNod* nod)
{
    if (nod == m_Boat)
        ForgetBoat();
    CGameControlPlayerInput::OnDependencyReleased(nod);
}

CNamedEntry* COrqControlPlayer::GetRaceActions(u32 player)
{
    // The action set is built per local player index.
    return OrqMakeRaceActions(player);
}

// Inputs arrive through OnInputAction instead.
void COrqControlPlayer::BindInputs(CInputPort*, u32) {}

void COrqControlPlayer::WriteNetState(CClassicBuffer* stream)
{
    auto* memory = dynamic_cast<CClassicBufferMemory*>(stream);
    // Only a memory buffer receives the boat's state; another buffer type, or no boat, leaves the
    // stream untouched.
    if (m_Boat && memory)
        m_Boat->WriteNetState(memory);
}

// ---------------------------------------------------------------- context

CSalvorin* COrqControlPlayer::GetSalvorin() const
{
    CGameApp* game = m_GamePlayer ? m_GamePlayer->GetGame() : nullptr;
    // Null when there is no game player, no game, or the game is not a CSalvorin; every caller
    // checks.
    return game && game->IsKindOf(CSalvorin::ClassId) ? static_cast<CSalvorin*>(game) : nullptr;
}

COrqUIPlayer* COrqControlPlayer::GetRaceDisplay() const
{
    CGameUIPlayer* ui = m_GamePlayer ? m_GamePlayer->GetUI() : nullptr;
    return ui && ui->IsKindOf(COrqUIPlayer::ClassId) ? static_cast<COrqUIPlayer*>(ui) : nullptr;
}

void COrqControlPlayer::ShowText(u32 slot) const
{
    if (COrqUIPlayer* display = GetRaceDisplay())
        display->GetMessage().Show(COrqLanguage::GetString(slot), 0, 0, 0);
}

CSceneObjectLink* COrqControlPlayer::GetCurrentLink() const
{
    // m_ActiveLink can be 0 while there are no links (before SetupCamera, after ForgetBoat), so
    // the index is checked and null returned.
    return m_ActiveLink < m_CameraLinks.GetCount() ? m_CameraLinks[m_ActiveLink] : nullptr;
}

f32 COrqControlPlayer::GetMinZoom() const
{
    const CBoatParam* param = m_Boat ? m_Boat->GetBoatParam() : nullptr;
    // Without a boat or its parameters the minimum is 0, which lets zooming reach the target
    // itself.
    return param ? param->m_CameraFollowMinZoom : 0.0f;
}

f32 COrqControlPlayer::GetFrameDt()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    if (!core || !core->GetClock().m_Timer)
        return 0.0f;
    const CMwGameClock& clock = core->GetClock();
    // The clock's elapsed time since the frame started, times 0.001: 16 units give 0.016. Without
    // a core or timer it is 0, so nothing moves.
    return static_cast<f32>(*clock.GetTime() - clock.GetFrameStartTime()) * 0.001f;
}

// ---------------------------------------------------------------- camera

void COrqControlPlayer::SetupCamera(CScene* scene, CSystemWindow* window)
{
    CMwNodRef<CSceneCamera> camera(new CSceneCamera);
    SetCamera(camera.Get());
    camera->Setup(scene, window, CameraFov, true);
    camera->SwitchOn();

    m_ViewPlacements.SetCount(ViewCount);
    // Used when there is no boat or no parameters, and then the view speeds keep their previous
    // values.
    GmVec3 translations[ViewCount] = {{4.0f, 20.0f, -90.0f}, {0.0f, 2.0f, -8.0f}, {0.0f, 180.0f, -5.0f}};
    if (const CBoatParam* param = m_Boat ? m_Boat->GetBoatParam() : nullptr)
    {
        translations[View_Follow] = param->m_CameraFollow;
        translations[View_Inside] = param->m_CameraInside;
        translations[View_Aerial] = param->m_CameraAerial;
        m_ViewSpeeds[View_Follow] = param->m_CameraFollowReal;
        m_ViewSpeeds[View_Inside] = param->m_CameraInsideReal;
        m_ViewSpeeds[View_Aerial] = param->m_CameraAerialReal;
    }
    for (u32 v = 0; v < ViewCount; ++v)
    {
        // The follow view aims 4 units above the boat's origin; the others aim at the origin.
        m_ViewPlacements[v].m_TargetOffset.Set(0.0f, v == View_Follow ? 4.0f : 0.0f, 0.0f);
        m_ViewPlacements[v].m_Location.SetIdentity();
        m_ViewPlacements[v].m_Location.SetTranslation(translations[v]);
    }
    m_CameraSpeed = m_ViewSpeeds[View_Follow];

    // The links hang on the boat (which owns them); without a boat the
    // camera keeps its default link only.
    if (m_Boat)
    {
        const f32 fovs[ViewCount] = {FollowFov, InsideFov, AerialFov};
        for (u32 v = 0; v < ViewCount; ++v)
        {
            CScenePocLink* link = nullptr;
            // The inside view watches from the boat without a target; the others are target links,
            // which is why the cast below is valid only outside the inside view.
            if (v == View_Inside)
                link = new CScenePocLinkWatcher;
            else
                link = new CScenePocLinkTarget;
            CSceneObjectLink* attached = link;
            m_Boat->AttachObject(camera.Get(), attached);
            link->SetRelativeLocation(m_ViewPlacements[v].m_Location);
            if (v != View_Inside)
            {
                // Placed from the boat on its heading only: a heeled boat
                // would swing the camera under the sea beside it.
                link->m_UpVectorRef = &UpAxis;
                static_cast<CScenePocLinkTarget*>(link)->SetTarget(m_Boat,
                                                                   m_ViewPlacements[v].m_TargetOffset);
            }
            link->SetCameraFov(fovs[v]);
            // Each view adds exactly one link in view order, so a link's index equals its view
            // index, as m_ActiveLink, m_ViewPlacements and m_ViewSpeeds assume.
            m_CameraLinks.Add(link);
        }
    }
    // Without a boat there are no links and this returns early.
    SelectCameraLink(View_Follow);
}

void COrqControlPlayer::SelectCameraLink(u32 i)
{
    // An out-of-range index leaves the current link on.
    if (i >= m_CameraLinks.GetCount())
        return;
    // The old link loses its lift before it is switched off, so it holds its plain placement when
    // selected again; PlaceCamera computes the new link's lift.
    DropSeaLift();
    if (CSceneObjectLink* current = GetCurrentLink())
        current->SwitchOff();
    m_ActiveLink = i;
    m_CameraLinks[i]->SwitchOn();
}

void COrqControlPlayer::CycleCamera()
{
    const u32 count = m_CameraLinks.GetCount();
    if (count <= 1)
        return;
    // After the last view (the aerial one when all three exist) comes the
    // first again.
    const u32 last = std::min<u32>(count, ViewCount) - 1;
    // With three links the order is 0, 1, 2, 0; with two it is 0, 1, 0.
    const u32 next = m_ActiveLink >= last ? 0 : m_ActiveLink + 1;
    SelectCameraLink(next);
    m_CameraSpeed = m_ViewSpeeds[next];
    if (CSalvorin* game = GetSalvorin())
    {
        // Rain is hidden only in the aerial view, and the boat's item emits light except in the
        // inside view.
        CMwNod* rain = game->GetRain();
        if (rain && rain->IsKindOf(CSceneMobil::ClassId))
        {
            auto* mobil = static_cast<CSceneMobil*>(rain);
            if (next == View_Aerial)
                mobil->Hide();
            else
                mobil->Show();
        }
    }
    if (m_Boat && m_Boat->GetItem())
        m_Boat->GetItem()->SetIsLightEmitter(next != View_Inside);
}

void COrqControlPlayer::CamCenter()
{
    CSceneObjectLink* link = GetCurrentLink();
    if (!link)
        return;
    // Held orbit bits are cleared so the recentred camera does not start turning again at once.
    m_CameraFlags &= ~(Camera_OrbitRight | Camera_OrbitLeft);
    if (m_ActiveLink == View_Inside)
        m_InsideYaw = m_InsidePitch = 0.0f;
    if (m_ActiveLink < m_ViewPlacements.GetCount())
    {
        link->SetRelativeLocation(m_ViewPlacements[m_ActiveLink].m_Location);
        // The stored placement carries no lift, so the lift is zeroed and the next PlaceCamera
        // adds it back.
        m_SeaLift = 0.0f;
    }
}

void COrqControlPlayer::DropSeaLift()
{
    CSceneObjectLink* link = GetCurrentLink();
    if (!link || m_SeaLift == 0.0f)
        return;
    // Takes off only the lift in the link: a placement at y 20 with lift 1.5 sits at 21.5 and
    // returns to 20.
    GmIso4 location = link->GetRelativeLocation();
    location.m_Trans.y -= m_SeaLift;
    link->SetRelativeLocation(location);
    m_SeaLift = 0.0f;
}

// ---------------------------------------------------------------- actions

void COrqControlPlayer::OnInputAction(const CNamedEntry* action, u32 pressed, f32 value)
{
    if (!action)
        return;
    const bool down = pressed != 0;
    // A held input: its bit follows the button.
    auto hold = [down](u32& flags, u32 bit) { flags = down ? flags | bit : flags & ~bit; };
    COrqUIPlayer* display = GetRaceDisplay();
    // While the player types a chat line the keys type: only the chat action
    // (which leaves entry mode) acts. Releases still pass so that nothing held
    // when typing began stays held.
    if (down && display != nullptr && display->IsChatTyping() && action->m_Id != OrqRaceAction_Chat)
        return;

    // Held and analog actions act on press and on release, then return.
    switch (action->m_Id)
    {
    case OrqRaceAction_TrillerLeft:
        // Opposite helm keys exclude each other: holding right then pressing left leaves only
        // left; releasing a key clears just its own bit.
        m_HelmFlags = down ? (m_HelmFlags | Helm_Left) & ~Helm_Right : m_HelmFlags & ~Helm_Left;
        return;
    case OrqRaceAction_TrillerRight:
        m_HelmFlags = down ? (m_HelmFlags | Helm_Right) & ~Helm_Left : m_HelmFlags & ~Helm_Right;
        return;
    case OrqRaceAction_CamOrbitRight:
        m_CameraFlags = down ? (m_CameraFlags | Camera_OrbitRight) & ~Camera_OrbitLeft
                             : m_CameraFlags & ~Camera_OrbitRight;
        return;
    case OrqRaceAction_CamOrbitLeft:
        m_CameraFlags = down ? (m_CameraFlags | Camera_OrbitLeft) & ~Camera_OrbitRight
                             : m_CameraFlags & ~Camera_OrbitLeft;
        return;
    case OrqRaceAction_CamUp:
        hold(m_CameraFlags, Camera_Up);
        return;
    case OrqRaceAction_CamDown:
        hold(m_CameraFlags, Camera_Down);
        return;
    case OrqRaceAction_CamIn:
        hold(m_CameraFlags, Camera_ZoomIn);
        return;
    case OrqRaceAction_CamOut:
        hold(m_CameraFlags, Camera_ZoomOut);
        return;
    case OrqRaceAction_SailBorder:
        hold(m_HelmFlags, Helm_SheetIn);
        return;
    case OrqRaceAction_SailChoquer:
        hold(m_HelmFlags, Helm_Ease);
        return;
    case OrqRaceAction_CameraUpDown:
        // Pitch and yaw values are negated and flagged; MoveCamera applies them once and clears
        // the flags, so a value not sent again stops moving the camera.
        m_CameraPitchInput = -value;
        m_CameraFlags |= Camera_AnalogPitch;
        return;
    case OrqRaceAction_CameraLeftRight:
        m_CameraYawInput = -value;
        m_CameraFlags |= Camera_AnalogYaw;
        return;
    case OrqRaceAction_CameraZoomInOut:
        m_CameraZoomInput = value;
        m_CameraFlags |= Camera_AnalogZoom;
        return;
    case OrqRaceAction_Triller:
        if (m_Boat && m_Boat->GetBoatParam())
            m_Boat->SetTargetAngleBarre(value * m_Boat->GetBoatParam()->m_fMaxRudderAngle);
        return;
    case OrqRaceAction_Camera:
        OnDirectionPad(value);
        return;
    default:
        break;
    }

    // The rest acts when pressed.
    if (!down)
        return;
    switch (action->m_Id)
    {
    case OrqRaceAction_TrillerReset:
        m_HelmFlags &= ~(Helm_Right | Helm_Left);
        if (m_Boat)
            m_Boat->SetTargetAngleBarre(0.0f);
        break;
    case OrqRaceAction_Chat:
        if (display)
            display->OpenChat();
        break;
    case OrqRaceAction_SailChange1:
    case OrqRaceAction_SailChange2:
    case OrqRaceAction_SailChange3:
    case OrqRaceAction_SailChange4:
        // Sails 1 to 4 come from the offset to SailChange1, which needs the four action ids to be
        // consecutive.
        if (m_Boat)
            m_Boat->ChangeSailTo(action->m_Id - OrqRaceAction_SailChange1 + 1);
        break;
    case OrqRaceAction_SailAction1:
        if (m_Boat)
        {
            m_Boat->ToggleSailState();
            // Sail state 1 after the toggle shows the eased text, any other the trimmed one.
            ShowText(m_Boat->m_eSailState == 1 ? TextSailsEased : TextSailsTrimmed);
        }
        break;
    case OrqRaceAction_CamChange:
        CycleCamera();
        break;
    case OrqRaceAction_CamCenter:
        CamCenter();
        break;
    case OrqRaceAction_AutoSail:
        ToggleAutoSail();
        break;
    case OrqRaceAction_UnWreckShip:
        RequestUnwreck();
        break;
    case OrqRaceAction_IsafVisible:
        if (display)
            display->ToggleIsafVisible();
        break;
    case OrqRaceAction_ChatPanel:
    case OrqRaceAction_IsafPanel:
    case OrqRaceAction_RadarPanel:
    case OrqRaceAction_GitePanel:
    case OrqRaceAction_EfficacitePanel:
    case OrqRaceAction_BoussolePanel:
        if (display)
            display->TogglePanel(action->m_Id - OrqRaceAction_ChatPanel + COrqUIPlayer::Panel_Chat);
        break;
    default:
        break;
    }
}

// The ranges overlap so that diagonals set two bits: 0.05 gives left and up, 0.3 left and down,
// 0.45 down, 0.6 right and down, 0.7 right, 0.85 right and up, 0.95 up. A negative value clears
// all four.
void COrqControlPlayer::OnDirectionPad(f32 v)
{
    auto set = [this](u32 bit, bool on) { m_CameraFlags = on ? m_CameraFlags | bit : m_CameraFlags & ~bit; };
    set(Camera_OrbitLeft, v >= 0.0f && v <= 0.375f);
    set(Camera_OrbitRight, v > 0.5f && v <= 0.875f);
    set(Camera_Down, v > 0.28f && v <= 0.62f);
    set(Camera_Up, v > 0.8f || (v >= 0.0f && v <= 0.1f));
}

void COrqControlPlayer::ToggleAutoSail()
{
    if (!m_Boat)
        return;
    CSalvorin* game = GetSalvorin();
    const u32 level = game ? game->GetLevel() : 0;
    // Below NoAutoTrimLevel the mode toggles; at or above it automatic trim is forced off. With no
    // game the level counts as 0.
    m_Boat->m_bAutoTrim = level < NoAutoTrimLevel ? (m_Boat->m_bAutoTrim ? 0 : 1) : 0;
    // Either mode trims: sheets let fly would keep the boat stopped in both.
    m_Boat->TakeSheetsFromEased();
    ShowText(m_Boat->m_bAutoTrim ? TextAutoSailsOn : TextAutoSailsOff);
}

void COrqControlPlayer::RequestUnwreck()
{
    // A request is made once per capsize, and only when the heel exceeds UnwreckMinHeelDegrees on
    // either side.
    if (!m_Boat || !m_Boat->m_bCapsized || m_Boat->m_bUnwreckRequested)
        return;
    // The heel as the boat's member Gite reports it, in degrees.
    const f32 heel = m_Boat->m_fGite * CSceneToyBoat::RadiansToDegrees;
    if (std::fabs(heel) > UnwreckMinHeelDegrees)
        m_Boat->m_bUnwreckRequested = 1;
}

// ---------------------------------------------------------------- update

GmVec3 COrqControlPlayer::ZoomAlong(const GmVec3& p, f32 delta) const
{
    const f32 minZoom = GetMinZoom();
    // Moves p along its own direction, toward the target for a negative delta. With minZoom 5 and
    // p (0,0,-10), delta -8 gives (0,0,-2), held at (0,0,-5); delta -12 gives (0,0,2), past the
    // target, which the branch below returns to (0,0,-5).
    GmVec3 q = p + UnitOf(p) * delta;
    if (q.Dot(p) > 0.0f)
    {
        if (q.GetLength() <= minZoom)
            q = UnitOf(q) * minZoom;
        return q;
    }
    // Passed the target (or onto it): back at the minimum on p's side.
    const GmVec3 side = q.GetSquaredLength() > UnitEpsilon ? UnitOf(-q) : UnitOf(p);
    return side * minZoom;
}

void COrqControlPlayer::Update()
{
    const f32 dt = GetFrameDt();
    if (CSceneObjectLink* link = GetCurrentLink())
        PlaceCamera(*link, dt);
    // The camera is placed before the helm is applied.
    SteerAndSheet(dt);
}

void COrqControlPlayer::PlaceCamera(CSceneObjectLink& link, f32 dt)
{
    const bool inside = m_ActiveLink == View_Inside;
    // The link holds the player's placement lifted over the sea; the keys
    // move the placement itself.
    GmVec3 p = link.GetRelativeLocation().m_Trans;
    // Removing the lift gives the player's own placement, on which the keys act.
    p.y -= m_SeaLift;
    GmMat3 rot = link.GetRelativeLocation().m_Rot;
    // The inside view moves every frame since it follows a crew member and the look angles.
    const bool moved = m_CameraFlags != 0 || inside;
    if (moved)
        MoveCamera(p, rot, dt, inside);
    // The inside view gets no lift.
    const f32 lift = inside ? 0.0f : GetSeaLift(p);
    // Skips rewriting the link when nothing moved and the lift is unchanged.
    if (!moved && lift == m_SeaLift)
        return;
    m_SeaLift = lift;
    p.y += lift;
    GmIso4 location;
    location.SetRotationTranslation(rot, p);
    link.SetRelativeLocation(location);
}

void COrqControlPlayer::MoveCamera(GmVec3& p, GmMat3& rot, f32 dt, bool inside)
{
    const f32 f = m_CameraSpeed;
    // Height and zoom keys move s·f·dt per frame: s 10, f 2 and dt 0.016 give 0.32.
    const f32 s = m_CameraMoveSpeed;

    // Orbit.
    const f32 turn = dt * m_OrbitRate;
    if (m_CameraFlags & Camera_OrbitRight)
    {
        if (inside)
            m_InsideYaw -= turn;
        else
            p = TurnedY(p, turn);
    }
    else if (m_CameraFlags & Camera_OrbitLeft)
    {
        if (inside)
            m_InsideYaw += turn;
        else
            p = TurnedY(p, -turn);
    }

    // Height (the pitch held within its limits).
    if (m_CameraFlags & (Camera_Up | Camera_Down))
    {
        const f32 sign = (m_CameraFlags & Camera_Up) ? 1.0f : -1.0f;
        if (inside)
            m_InsidePitch = std::clamp(m_InsidePitch - sign * turn, -MaxInsidePitch, MaxInsidePitch);
        else
            p.y = HeldHeight(p.y + sign * s * f * dt);
    }

    if (!inside)
    {
        if (m_CameraFlags & Camera_ZoomIn)
            p = ZoomAlong(p, -s * f * dt);
        if (m_CameraFlags & Camera_ZoomOut)
            p = p + UnitOf(p) * (s * f * dt);
    }

    // Analog values, used once.
    if (m_CameraFlags & Camera_AnalogYaw)
    {
        if (inside)
            m_InsideYaw += m_CameraYawInput;
        else
            p = TurnedY(p, m_CameraYawInput);
    }
    if (m_CameraFlags & Camera_AnalogPitch)
    {
        // The mouse's look too stops at the deck below and the rig above:
        // past them the view would turn over, through the hull, onto the sky.
        if (inside)
            m_InsidePitch = std::clamp(m_InsidePitch + m_CameraPitchInput, -MaxInsidePitch, MaxInsidePitch);
        else
            p.y = HeldHeight(p.y + s * m_CameraPitchInput * f);
    }
    if ((m_CameraFlags & Camera_AnalogZoom) && !inside)
        p = ZoomAlong(p, s * m_CameraZoomInput * f * AnalogZoomScale);
    m_CameraFlags &= ~(Camera_AnalogYaw | Camera_AnalogPitch | Camera_AnalogZoom);

    if (inside)
    {
        if (CPlugTree* tree = m_Boat ? m_Boat->m_EquipierToFollow : nullptr)
        {
            const CBoatParam* param = m_Boat->GetBoatParam();
            const GmVec3 base =
                param ? param->m_CameraInside : m_ViewPlacements[View_Inside].m_Location.m_Trans;
            // The inside position is the inside offset (from the parameters, else the stored
            // placement) plus the followed crew member's translation; with no such member p is
            // left unchanged.
            p = base + tree->GetLocation().m_Trans;
        }
        // The rotation is rebuilt each frame from pitch then yaw.
        rot = GmMat3Identity;
        rot.RotateX(m_InsidePitch);
        rot.RotateY(m_InsideYaw);
    }
}

f32 COrqControlPlayer::GetSeaLift(const GmVec3& p) const
{
    CMwNod* nod = m_Boat ? m_Boat->GetSea() : nullptr;
    if (!nod || !nod->IsKindOf(CSceneToySea::ClassId))
        return 0.0f;
    const GmIso4* boat = m_Boat->GetLocation(nullptr);
    if (!boat)
        return 0.0f;
    // Where the link puts the camera: the boat upright on its heading.
    GmIso4 frame;
    // Matches what the outside links do: the boat's position, upright, facing its third rotation
    // column.
    frame.m_Rot.SetFromUpDir(UpAxis, boat->m_Rot.GetColumn(2));
    frame.m_Trans = boat->m_Trans;
    GmVec3 at;
    at.SetTransformed(p, frame);
    f32 water = 0.0f;
    static_cast<const CSceneToySea*>(nod)->GetHeight(at.x, at.z, water);
    // The lift is how far the camera sits below the water plus SeaClearance: water 1, clearance 2,
    // camera at 2 gives 1; above that it is 0.
    return std::max(0.0f, water + SeaClearance - at.y);
}

void COrqControlPlayer::SteerAndSheet(f32 dt)
{
    if (m_HelmFlags == 0 || !m_Boat)
        return;
    const f32 u = dt * m_HelmRate;
    if (m_HelmFlags & Helm_Right)
    {
        m_Boat->m_eAutoTurn = 0;
        // Right lowers the target rudder angle and left raises it by dt·m_HelmRate; either cancels
        // the automatic turn.
        m_Boat->SetTargetAngleBarre(m_Boat->m_fTargetAngleBarre - u);
    }
    if (m_HelmFlags & Helm_Left)
    {
        m_Boat->m_eAutoTurn = 0;
        m_Boat->SetTargetAngleBarre(m_Boat->m_fTargetAngleBarre + u);
    }
    const CBoatParam* param = m_Boat->GetBoatParam();
    if (!param)
        return;
    // A sheet key takes the sheets back from the eased state (which would
    // let them fly over the let-out): sheeting in always, easing in manual
    // trim only (automatic trim would sheet them in).
    const bool sheetIn = (m_HelmFlags & Helm_SheetIn) != 0;
    const bool ease = (m_HelmFlags & Helm_Ease) != 0;
    // Short-circuiting calls TakeSheetsFromEased only when sheeting in, or easing in manual trim,
    // and shows the text only when it returns true while sheeting in.
    if ((sheetIn || (ease && !m_Boat->m_bAutoTrim)) && m_Boat->TakeSheetsFromEased() && sheetIn)
        ShowText(TextSailsTrimmed);
    if (sheetIn)
        m_Boat->m_fSheetLetOut = std::max(m_Boat->m_fSheetLetOut - dt * m_SheetRate, param->m_MaxBorder);
    if (ease)
        m_Boat->m_fSheetLetOut =
            std::min(m_Boat->m_fSheetLetOut + EaseRateFactor * dt * m_SheetRate, param->m_MaxChoquer);
}
