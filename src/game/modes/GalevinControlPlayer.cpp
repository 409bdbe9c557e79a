/*
 * Drives the player's view in the Galevin race. Attach builds a camera bound to the player's sand
 * yacht through several switchable chase links, plus a wind indicator and a sun flare.
 * SelectCameraLink, NextCameraLink, PlaceCameraBehindYacht and UpdateIndicators then work on what
 * Attach made. UpdateIndicators recolours the indicator from the sail drive and fades the flare by
 * the time since its last call. CreateActions builds the input entries from a per-player name
 * table, and the destructor frees them.
 */
#include "game/modes/GalevinControlPlayer.h"

#include "game/GamePlayer.h"
#include "game/GameProcess.h"
#include "game/GameRecording.h"
#include "game/modes/Galevin.h"
#include "hms/HmsCollisionZone.h"
#include "hms/HmsZone.h"
#include "input/NamedEntry.h"
#include "plug/shader/PlugShaderGeneric.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "scene/Scene2d.h"
#include "scene/Scene3d.h"
#include "scene/SceneCamera.h"
#include "scene/SceneMobil.h"
#include "scene/ScenePocLink.h"
#include "scene/SceneSector.h"
#include "scene/toys/SceneToySandYacht.h"
#include "scene/toys/SceneToyWindIndicator.h"
#include "system/SystemNodArchive.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// The record's parent is the input control; the kind test answers the game
// process too.
CMwClassInfo CGalevinControlPlayer::s_MwClassInfo(CGalevinControlPlayer::ClassId,
                                                  &CGameControlPlayerInput::s_MwClassInfo,
                                                  "CGalevinControlPlayer", &MwNewNod<CGalevinControlPlayer>);
MW_DEFINE_CLASS_RECORD_OPS_(CGalevinControlPlayer)
bool CGalevinControlPlayer::IsKindOf(u32 classId) const
{
    // Also answers true for CGameProcess, which is outside the record's parent chain, so code
    // asking for a game process accepts this control.
    return s_MwClassInfo.IsKindOf(classId) || classId == CGameProcess::ClassId;
}

const char* const CGalevinControlPlayer::PlayerNames[2][PlayerNameCount] = {
    {"1P-Accelerate",
     "1P-Brake",
     "1P-Steer left",
     "1P-Steer right",
     "1P-Toggle cam",
     "1P-Action1",
     "1P-Action2",
     "1P-Select",
     "1P-Fire",
     "1P-Config",
     "1P-DriverLeft",
     "1P-DriverRight",
     "1P-DriverBack",
     "1P-DriverFront",
     "1P-Accelerate-Pad",
     "1P-Brake-Pad",
     "1P-Gas-Pad",
     "1P-Steer-Pad",
     "1P-DriverLeftRight-Pad",
     "1P-DriverBackFront-Pad"},
    {"2P-Accelerate",
     "2P-Brake",
     "2P-Steer left",
     "2P-Steer right",
     "2P-Toggle cam",
     "2P-Action1",
     "2P-Action2",
     "2P-Select",
     "2P-Fire",
     "2P-Config",
     "2P-DriverLeft",
     "2P-DriverRight",
     "2P-DriverBack",
     "2P-DriverFront",
     "2P-Accelerate-Pad",
     "2P-Brake-Pad",
     "2P-Gas-Pad",
     "2P-Steer-Pad",
     "2P-DriverLeftRight-Pad",
     "2P-DriverBackFront-Pad"},
};

namespace
{
// Each entry of a control: its name in the table, its kind.
struct SGalevinControlEntry
{
    u32 m_NameIndex;
    u32 m_Kind;
};
// Indexed by control code: codes 0 to 3 are buttons, 4 to 7 pad axes, 8 to 10 buttons again. Code
// 4, for example, takes name 17, "1P-Steer-Pad" in the first row.
constexpr SGalevinControlEntry s_GalevinControlEntries[CGalevinControlPlayer::Control_Count] = {
    {0, EInputKind_Button}, {1, EInputKind_Button}, {2, EInputKind_Button}, {3, EInputKind_Button},
    {17, EInputKind_Axis},  {16, EInputKind_Axis},  {14, EInputKind_Axis},  {15, EInputKind_Axis},
    {4, EInputKind_Button}, {5, EInputKind_Button}, {6, EInputKind_Button},
};

// The chase cameras: PlaneDist, MinDist, MaxDist, LookAtFactor.
struct SGalevinChaseLink
{
    f32 m_PlaneDist;
    f32 m_MinDist;
    f32 m_MaxDist;
    f32 m_LookAtFactor;
};
// One row per chase link, in the order Attach creates them. A link past the table's end gets a
// fixed pose instead.
constexpr SGalevinChaseLink s_GalevinChaseLinks[] = {
    {15.f, 15.f, 50.f, 0.6f},
    {12.f, 15.f, 17.f, 0.74f},
    {1.5f, 5.f, 6.f, 0.8f},
    {0.9f, 0.5f, 0.8f, 1.f},
};

// The one world point where the flare is placed and toward which the occlusion segment is cast.
const GmVec3 GalevinFlarePosition = {1620.f, 400.f, -615.f};
} // namespace

CGalevinControlPlayer::CGalevinControlPlayer() = default;

CGalevinControlPlayer::~CGalevinControlPlayer()
{
    // The flare is detached only when it sits in a sector; a flare never added to one just has its
    // reference dropped.
    if (m_SunFlare && m_SunFlare->GetSector() != nullptr)
        m_SunFlare->Detach();
    m_SunFlare = nullptr;
    m_HudScene = nullptr;
    // Entries made with new in CreateActions are owned here and deleted one by one.
    for (CNamedEntry*& entry : m_Actions)
    {
        delete entry;
        entry = nullptr;
    }
}

void CGalevinControlPlayer::OnInputAction(const CNamedEntry*, u32, f32) {}

void CGalevinControlPlayer::SetupCamera(CScene*, CSystemWindow*) {}

void CGalevinControlPlayer::BindInputs(CInputPort*, u32) {}

void CGalevinControlPlayer::CreateActions(u32 tableIndex)
{
    // A second call keeps the entries already made.
    if (HasActions())
        return;
    // Any index above 1 uses the second player's row, e.g. 5 gives the 2P names; the clamped index
    // is also passed to each entry.
    const u32 table = std::min(tableIndex, 1u);
    for (u32 code = 0; code < Control_Count; ++code)
    {
        const SGalevinControlEntry& entry = s_GalevinControlEntries[code];
        m_Actions[code] = new CNamedEntry(entry.m_Kind, PlayerNames[table][entry.m_NameIndex], table, code);
    }
}

CSceneToySandYacht* CGalevinControlPlayer::GetYacht() const
{
    CGamePlayer* player = GetGamePlayer();
    CSceneMobil* mobil = player ? player->GetMobil() : nullptr;
    // Null unless the player's mobil is a sand yacht.
    return mobil && mobil->IsKindOf(CSceneToySandYacht::ClassId) ? static_cast<CSceneToySandYacht*>(mobil)
                                                                 : nullptr;
}

void CGalevinControlPlayer::Attach(CGalevin* game)
{
    // 1. The old camera and its links go.
    RemoveCamera();
    m_ActiveLink = 0;
    // With no game or race scene no camera is made, and the camera-link calls find no links.
    if (game == nullptr || game->GetRaceScene() == nullptr)
        return;
    // 2. The camera.
    CMwNodRef<CSceneCamera> camera(new CSceneCamera);
    // The camera goes to the control before setup; the local reference keeps it alive through this
    // function.
    SetCamera(camera.Get());
    camera->Setup(game->GetRaceScene(), game->GetWindow(), CameraFov, true);
    CSceneToySandYacht* yacht = GetYacht();
    if (yacht == nullptr)
    {
        // Without a yacht the camera runs with no links, and no indicator or flare is made.
        camera->SwitchOn();
        return;
    }
    // 3-5. The chase cameras.
    for (u32 i = 0; i < ChaseCameraCount; ++i)
    {
        CScenePocLink* link = new CScenePocLink;
        CSceneObjectLink* attached = link;
        // Every link binds the same camera to the yacht; only link 0 is switched on, and
        // SelectCameraLink swaps which one drives it.
        yacht->AttachObject(camera.Get(), attached);
        if (i < std::size(s_GalevinChaseLinks))
        {
            const SGalevinChaseLink& chase = s_GalevinChaseLinks[i];
            link->m_PlaneDist = chase.m_PlaneDist;
            link->m_MinDist = chase.m_MinDist;
            link->m_MaxDist = chase.m_MaxDist;
            link->m_LookAtFactor = chase.m_LookAtFactor;
            link->m_UseChaseMode = 1;
        }
        else
        {
            // A fixed relative pose: a quarter turn about Y, offset by (10, 1, 1) from the yacht.
            GmIso4 relative;
            relative.SetIdentity();
            relative.m_Rot.RotateY(-std::numbers::pi_v<f32> / 2.f);
            relative.SetTranslation(10.f, 1.f, 1.f);
            link->SetRelativeLocation(relative);
        }
        m_CameraLinks.Add(link);
    }
    m_CameraLinks[0]->SwitchOn();
    camera->SwitchOn();
    // 6. The wind indicator.
    if (m_WindIndicator && m_WindIndicator->GetSector() != nullptr)
        m_WindIndicator->Detach();
    m_WindIndicator = new CSceneToyWindIndicator;
    m_WindIndicator->LoadModel();
    CSceneObjectLink* indicatorLink = new CSceneObjectLink;
    indicatorLink->m_UseOnlyMobilPosition = 1;
    yacht->AttachObject(m_WindIndicator.Get(), indicatorLink);
    indicatorLink->SwitchOn();
    // 7. The sun flare, with a shader of its own.
    if (!m_SunFlare)
    {
        CMwNod* loaded = nullptr;
        const bool ok = LoadNodByName(SunFlareFile, loaded, CPlugSolid::ClassId);
        // Keeps the loaded node referenced until the block ends, including when it is not a solid.
        CMwNodRef<CMwNod> held(loaded);
        if (ok && loaded != nullptr && loaded->IsKindOf(CPlugSolid::ClassId))
        {
            auto* solid = static_cast<CPlugSolid*>(loaded);
            CMwNodRef<CSceneMobil> flare(new CSceneMobil);
            flare->SetIdName(SunFlareName);
            flare->SetSolid(solid);
            CPlugTree* solidTree = solid->GetTree();
            CPlugTree* flareTree = flare->GetTree();
            if (solidTree != nullptr && flareTree != nullptr && solidTree->GetShader() != nullptr)
            {
                CMwNod* copy = solidTree->GetShader();
                // Duplicated so that the emissive changes in UpdateIndicators touch only the
                // flare, not the loaded solid's shader. A copy equal to the original pointer is
                // not used.
                if (DuplicateNod(copy, false) && copy != nullptr && copy != solidTree->GetShader())
                {
                    CMwNodRef<CMwNod> ownCopy(copy);
                    if (copy->IsKindOf(CPlugShader::ClassId))
                        flareTree->SetShader(static_cast<CPlugShader*>(copy));
                }
            }
            m_SunFlare = flare.Get();
        }
    }
}

void CGalevinControlPlayer::SelectCameraLink(u32 index)
{
    // An out-of-range index leaves the current link on.
    if (index >= m_CameraLinks.GetCount())
        return;
    // Only a current index inside the list is switched off.
    if (m_ActiveLink < m_CameraLinks.GetCount())
        m_CameraLinks[m_ActiveLink]->SwitchOff();
    m_ActiveLink = index;
    m_CameraLinks[index]->SwitchOn();
}

void CGalevinControlPlayer::NextCameraLink()
{
    const u32 count = m_CameraLinks.GetCount();
    // With one link or none there is nothing to cycle.
    if (count <= 1)
        return;
    // Wraps around: with 4 links and link 3 active, link 0 is chosen.
    SelectCameraLink(m_ActiveLink + 1 < count ? m_ActiveLink + 1 : 0);
}

void CGalevinControlPlayer::PlaceCameraBehindYacht()
{
    CSceneCamera* camera = GetCamera();
    CSceneToySandYacht* yacht = GetYacht();
    const GmIso4* at = yacht ? yacht->GetLocation() : nullptr;
    // Needs a camera, a yacht with a location and a valid active link.
    if (camera == nullptr || at == nullptr || m_ActiveLink >= m_CameraLinks.GetCount())
        return;
    CSceneObjectLink* active = m_CameraLinks[m_ActiveLink];
    if (active == nullptr || !active->IsKindOf(CScenePocLink::ClassId))
        return;
    const auto* link = static_cast<const CScenePocLink*>(active);
    // Fixed-pose links leave the camera where it is.
    if (!link->m_UseChaseMode)
        return;
    const GmVec3 up{0.f, 1.f, 0.f};
    // Column 2 of the rotation is taken as forward. Its vertical part is removed, so pitch does
    // not tilt the offset.
    const GmVec3 forward = at->m_Rot.GetColumn(2);
    const GmVec3 flat = forward - up * forward.Dot(up);
    // For link 0 (PlaneDist 15, MinDist 15, MaxDist 50), the point is 15 up and 32.5 times the
    // flattened forward vector behind the yacht.
    const GmVec3 behind =
        at->m_Trans + up * link->m_PlaneDist - flat * (0.5f * (link->m_MinDist + link->m_MaxDist));
    // That point seeds the link's chase computation, and the camera is placed in the yacht's
    // sector.
    camera->SetLocation(link->ComputeChaseLocation(*at, behind), yacht->GetSector());
}

void CGalevinControlPlayer::UpdateIndicators(CGalevin* game)
{
    CSceneToySandYacht* yacht = GetYacht();
    if (game == nullptr || yacht == nullptr)
        return;
    // 1. The wind indicator: red when the sail does not pull, green when it
    // pulls fully.
    if (m_WindIndicator)
    {
        const f32 w = game->GetWindDirection();
        const f32 a = std::clamp(yacht->GetSailDrive(), 0.f, 1.f);
        // Angle w maps to (sin w, 0, -cos w), so w = 0 points along -Z. The colour runs from red
        // at drive 0 to green at drive 1; drive 0.25 gives (0.75, 0.25, 0).
        m_WindIndicator->SetWind(GmVec3{std::sin(w), 0.f, -std::cos(w)}, GmVec3{1.f - a, a, 0.f});
    }
    // 2. The sun flare fades while something stands between the camera and it.
    if (!m_SunFlare)
        return;
    // The flare joins the yacht's current sector on first use. With no sector the whole flare step
    // waits for a later call.
    if (m_SunFlare->GetScene() == nullptr)
    {
        CSceneSector* sector = yacht->GetSector();
        if (sector == nullptr)
            return;
        GmIso4 location;
        location.SetIdentity();
        location.SetTranslation(GalevinFlarePosition.x, GalevinFlarePosition.y, GalevinFlarePosition.z);
        sector->AddMobil(m_SunFlare.Get(), location);
    }
    bool blocked = false;
    CSceneCamera* camera = GetCamera();
    if (camera != nullptr && camera->GetSector() != nullptr)
    {
        const GmIso4* eye = camera->GetLocation();
        CHmsZone* zone = camera->GetSector()->GetZone();
        CHmsCollisionZone* collision = zone ? zone->GetCollisionZone() : nullptr;
        if (eye != nullptr && collision != nullptr)
        {
            // A parameter of 1 spans the whole segment from the eye to the flare.
            f32 param = 1.f;
            // Blocked when anything in FlareCollisionGroup lies on that segment. Without a camera
            // sector, eye or collision zone, the flare counts as visible.
            blocked = collision->CastSegment(FlareCollisionGroup, eye->m_Trans,
                                             GalevinFlarePosition - eye->m_Trans, param);
        }
    }
    const u32 now = GameFrameTime();
    // Frame time is in milliseconds. The first call, or a clock that went backwards, counts as
    // zero elapsed time, so the intensity does not jump.
    const f32 seconds = m_LastIndicatorTime != NoTime && now >= m_LastIndicatorTime
                            ? static_cast<f32>(now - m_LastIndicatorTime) / 1000.f
                            : 0.f;
    m_LastIndicatorTime = now;
    // Intensity moves 2 per second within [0, 1]: after 100 ms blocked, 1.0 drops to 0.8, and a
    // full fade takes 0.5 s.
    const f32 change = 2.f * seconds;
    m_FlareIntensity =
        blocked ? std::max(0.f, m_FlareIntensity - change) : std::min(1.f, m_FlareIntensity + change);
    CPlugTree* tree = m_SunFlare->GetTree();
    CPlugShader* shader = tree ? tree->GetShader() : nullptr;
    // Only a generic shader takes the emissive colour: a grey whose three channels all equal the
    // intensity.
    if (shader != nullptr && shader->IsKindOf(CPlugShaderGeneric::ClassId))
    {
        const f32 rgb[3] = {m_FlareIntensity, m_FlareIntensity, m_FlareIntensity};
        static_cast<CPlugShaderGeneric*>(shader)->SetEmissive(true, rgb, false);
    }
}

void CGalevinControlPlayer::SetHudScene(CScene2d* scene)
{
    m_HudScene = scene;
}
