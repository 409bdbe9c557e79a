// COrqControlPlayer: the control of a boat sailed by a local human player.
// The game object dispatches the race actions of one local player (its input
// slot) to OnInputAction, which turns them into helm and sheet orders, sail
// changes, panel toggles and camera moves; Update applies the held ones every
// frame. The control owns the player's camera with three views: follow (a
// target link looking at the boat), on board (a watcher link turned by its
// own yaw and pitch) and aerial (a target link high above).
#pragma once

#include "foundation/base/ExactArray.h"
#include "game/GameControlPlayerInput.h"
#include "geometry/GmIso4.h"
#include "geometry/GmMat3.h"
#include "geometry/GmVec3.h"

class CSalvorin;
class CSceneObjectLink;
class CSceneToyBoat;
class COrqUIPlayer;

class COrqControlPlayer : public CGameControlPlayerInput
{
    MW_DECLARE_CLASS(COrqControlPlayer, 0x21004000)
public:
    // The three views, in cycling order.
    enum EView : u32
    {
        View_Follow = 0,
        View_Inside = 1,
        View_Aerial = 2,
        ViewCount = 3,
    };
    // m_CameraFlags.
    enum : u32
    {
        Camera_OrbitRight = 0x1,
        Camera_OrbitLeft = 0x2,
        Camera_ZoomIn = 0x4,
        Camera_ZoomOut = 0x8,
        Camera_Up = 0x10,
        Camera_Down = 0x20,
        Camera_AnalogPitch = 0x80,
        Camera_AnalogYaw = 0x100,
        Camera_AnalogZoom = 0x200,
    };
    // m_HelmFlags.
    enum : u32
    {
        Helm_Right = 0x1,
        Helm_Left = 0x2,
        Helm_SheetIn = 0x8,
        Helm_Ease = 0x10,
    };
    static constexpr f32 Pi = 3.14159265358979f;
    static constexpr f32 CameraFov = 60.0f;
    static constexpr f32 FollowFov = 40.0f;
    static constexpr f32 InsideFov = 60.0f;
    static constexpr f32 AerialFov = 60.0f;
    static constexpr f32 MinCameraHeight = 0.2f;
    static constexpr f32 MaxCameraHeight = 500.0f;
    // The on-board view looks at most this far down or up (radians),
    // whether the keys or the mouse turn it.
    static constexpr f32 MaxInsidePitch = Pi / 3.0f;
    static constexpr f32 AnalogZoomScale = 0.1f;
    static constexpr f32 EaseRateFactor = 4.0f;
    // |heel| in degrees beyond which a capsized boat may be righted.
    static constexpr f32 UnwreckMinHeelDegrees = 3.0f;
    // From this difficulty level the automatic sail trim stays off.
    static constexpr u32 NoAutoTrimLevel = 3;
    // Least height of the follow and aerial cameras over the water under
    // them: the sea lifts a camera placed lower.
    static constexpr f32 SeaClearance = 1.0f;
    // Language slots of the sail messages.
    static constexpr u32 TextAutoSailsOn = 75;
    static constexpr u32 TextAutoSailsOff = 76;
    static constexpr u32 TextSailsEased = 77;
    static constexpr u32 TextSailsTrimmed = 78;

    // Where a view's link puts the camera.
    struct SViewPlacement
    {
        GmVec3 m_TargetOffset{0.0f, 0.0f, 0.0f};
        GmIso4 m_Location;
    };

    COrqControlPlayer();
    ~COrqControlPlayer() override;

    // The boat's state record into a memory stream (others are refused).
    void WriteNetState(CClassicBuffer* stream) override;
    void Update() override;
    void OnInputAction(const CNamedEntry* action, u32 pressed, f32 value) override;
    void SetupCamera(CScene* scene, CSystemWindow* window) override;
    // Nothing: the game object binds the race actions.
    void BindInputs(CInputPort* inputPort, u32 tag) override;

    // A new table of the 33 race action records of player 0 or 1 (delete[]
    // by the caller); null for any other player.
    static CNamedEntry* GetRaceActions(u32 player);

    // Nothing when i is not below the number of links; else the current link
    // off, i current and its link on.
    void SelectCameraLink(u32 i);
    // The next view (after the last, the first), its speed factor, the rain
    // and the boat's light emission for it.
    void CycleCamera();
    // The current view re-centred on its placement.
    void CamCenter();

    // Not counted: the player holds the boat. The control is one of the
    // boat's dependants: a boat that goes anyway takes its camera links with
    // it and leaves the control without a boat instead of dangling.
    void SetBoat(CSceneToyBoat* boat);
    void OnDependencyDestroyed(CMwNod* nod) override;
    void OnDependencyReleased(CMwNod* nod) override;
    CSceneToyBoat* GetBoat() const { return m_Boat; }
    s32 GetInputSlot() const { return m_InputSlot; }
    void SetInputSlot(s32 slot) { m_InputSlot = slot; }
    u32 GetCurrentView() const { return m_ActiveLink; }
    CSceneObjectLink* GetCurrentLink() const;

    CSceneToyBoat* m_Boat = nullptr;
    s32 m_InputSlot = -1;
    u32 m_CameraFlags = 0;
    f32 m_CameraSpeed = 4.0f;
    f32 m_ViewSpeeds[ViewCount] = {4.0f, 1.0f, 1.0f};
    f32 m_CameraPitchInput = 0.0f;
    f32 m_CameraYawInput = 0.0f;
    f32 m_CameraZoomInput = 0.0f;
    u32 m_HelmFlags = 0;
    f32 m_HelmRate = 0.3f;
    f32 m_SheetRate = 0.1f;
    CExactArray<SViewPlacement> m_ViewPlacements;
    f32 m_InsideYaw = 0.0f;
    f32 m_InsidePitch = 0.0f;
    f32 m_OrbitRate = Pi / 4.0f;
    f32 m_CameraMoveSpeed = 4.0f;
    // How far the sea lifts the current link's camera over the placement
    // the keys gave it (0 on board and without a sea).
    f32 m_SeaLift = 0.0f;

private:
    // The player's game object and race display, when there are.
    CSalvorin* GetSalvorin() const;
    COrqUIPlayer* GetRaceDisplay() const;
    void ShowText(u32 slot) const;
    void OnDirectionPad(f32 v);
    void ToggleAutoSail();
    void RequestUnwreck();
    // The boat going: it and the links it held are forgotten.
    void ForgetBoat();
    // CameraFollowMinZoom of the boat (0 without one).
    f32 GetMinZoom() const;
    // p moved by delta along its own direction, never nearer than the
    // minimum zoom, nor past the target.
    GmVec3 ZoomAlong(const GmVec3& p, f32 delta) const;
    // The frame's steps: the current view moved by the held and analog
    // camera inputs and kept above the sea; the helm and sheets.
    void PlaceCamera(CSceneObjectLink& link, f32 dt);
    void MoveCamera(GmVec3& p, GmMat3& rot, f32 dt, bool inside);
    void SteerAndSheet(f32 dt);
    // How far a camera at p (placed from the boat upright on its heading, as
    // the follow and aerial links place it) must rise to stay SeaClearance
    // above the water under it; 0 without a sea.
    f32 GetSeaLift(const GmVec3& p) const;
    // The sea's lift taken out of the current link's placement.
    void DropSeaLift();
    // Frame time of the game clock in seconds.
    static f32 GetFrameDt();
};
