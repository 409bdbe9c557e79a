// CGalevinControlPlayer: the control of a player of the second racing mode
// who drives on this computer: the player's input entries and the smoothed
// steering, gas and brake the application's logic step feeds from them, the
// chase cameras on the player's yacht, the 2D HUD scene laid over the
// camera, the wind indicator and the sun flare. The application reads the
// input itself, so the control's own input hooks do nothing.
#pragma once

#include "game/GameControlPlayerInput.h"
#include "game/modes/GalevinSteering.h"
#include "geometry/GmSpringReal.h"

class CGalevin;
class CScene2d;
class CSceneMobil;
class CSceneToySandYacht;
class CSceneToyWindIndicator;
struct CNamedEntry;

class CGalevinControlPlayer : public CGameControlPlayerInput
{
    MW_DECLARE_CLASS(CGalevinControlPlayer, 0x03061000)

public:
    // The action codes of the player entries.
    enum EControlAction : u32
    {
        Control_Accelerate = 0,
        Control_Brake,
        Control_SteerLeft,
        Control_SteerRight,
        Control_SteerPad,
        Control_GasPad,
        Control_AcceleratePad,
        Control_BrakePad,
        Control_ToggleCam,
        Control_Action1,
        Control_Action2,
        Control_Count,
    };
    enum ESteeringSource : u32
    {
        SteeringSource_Keys = 0,
        SteeringSource_Stick = 1,
    };

    static constexpr const char* SunFlareFile = "SolarFlare.Solid.Knv";
    static constexpr const char* SunFlareName = "SolarFlare";
    static constexpr f32 SpringStiffness = 40.f;
    static constexpr f32 SpringDamping = 12.649111f; // 2 x sqrt(40)
    static constexpr f32 CameraFov = 60.f;
    static constexpr u32 ChaseCameraCount = 5;
    // Collision group of the camera's zone the flare's sight line is cast in.
    static constexpr u32 FlareCollisionGroup = 4;

    CGalevinControlPlayer();
    // Releases the sun flare and the HUD scene, frees the entries, then the
    // control's own destruction. (The kind test also answers the game
    // process.)
    ~CGalevinControlPlayer() override;

    void OnInputAction(const CNamedEntry* action, u32 pressed, f32 value) override;
    void SetupCamera(CScene* scene, CSystemWindow* window) override;
    void BindInputs(CInputPort* inputPort, u32 tag) override;

    // A new scene camera in the application's race scene (the old one
    // released) with the five chase links on the player's yacht, the first
    // on; the wind indicator on the yacht; the sun flare once.
    void Attach(CGalevin* game);
    // The wind indicator and the sun flare of each frame.
    void UpdateIndicators(CGalevin* game);
    // Below the chase-camera count: the current one off, that one on.
    void SelectCameraLink(u32 index);
    // With more than one chase camera: the next, after the last the first.
    void NextCameraLink();
    // The camera where the current chase camera wants it: behind the yacht
    // on the link's plane, half way through its distance band, aimed as the
    // link aims. A chase link keeps the camera within its band from where
    // the camera is, so a camera left where it was set up would show the
    // yacht from any side. Nothing without camera, yacht or chase link on.
    void PlaceCameraBehindYacht();

    // Keeps the scene (counted), releasing the old one.
    void SetHudScene(CScene2d* scene);
    CScene2d* GetHudScene() const { return m_HudScene.Get(); }
    // The entry of a code; null before the entries are made.
    CNamedEntry* GetAction(u32 code) const { return code < Control_Count ? m_Actions[code] : nullptr; }
    // Makes the eleven entries (once) with the names of a table and its
    // player index. The names are those of the table's 20.
    void CreateActions(u32 tableIndex);
    bool HasActions() const { return m_Actions[0] != nullptr; }
    CSceneToyWindIndicator* GetWindIndicator() const { return m_WindIndicator.Get(); }
    CSceneMobil* GetSunFlare() const { return m_SunFlare.Get(); }
    f32 GetFlareIntensity() const { return m_FlareIntensity; }
    // The player's land yacht; null without.
    CSceneToySandYacht* GetYacht() const;

    // The player names of the two tables (20 each).
    static constexpr u32 PlayerNameCount = 20;
    static const char* const PlayerNames[2][PlayerNameCount];

    // ---- Steering state the application's logic step drives ----
    s32 m_SteerCount = CGalevinSteering::Target_Centre;
    CGalevinSteering m_Steering;
    u32 m_SteerChanged = 0;
    f32 m_PadSteeringValue = 0.f;
    u32 m_PadSteeringNow = 0;
    GmSpringReal m_GasSpring = {SpringStiffness, SpringDamping, 0.f, 0.f, 0.f};
    GmSpringReal m_BrakeSpring = {SpringStiffness, SpringDamping, 0.f, 0.f, 0.f};
    u32 m_SteeringSource = SteeringSource_Keys;

private:
    CNamedEntry* m_Actions[Control_Count] = {}; // owned
    CMwNodRef<CScene2d> m_HudScene;
    CMwNodRef<CSceneToyWindIndicator> m_WindIndicator;
    CMwNodRef<CSceneMobil> m_SunFlare;
    f32 m_FlareIntensity = 0.f;
    // The frame time of the last indicator update: the flare fades by the
    // frame's elapsed seconds.
    static constexpr u32 NoTime = 0xFFFFFFFFu;
    u32 m_LastIndicatorTime = NoTime;
};
