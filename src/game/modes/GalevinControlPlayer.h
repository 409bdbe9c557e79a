// CGalevinControlPlayer: the control of a player of the second racing mode
// who drives on this computer: the player's scene camera in the race scene
// and the 2D HUD scene laid over it. The application reads the input
// itself, so the control's own input hooks do nothing.
#pragma once

#include "game/GameControlPlayerInput.h"

class CGalevin;
class CScene2d;

class CGalevinControlPlayer : public CGameControlPlayerInput
{
    MW_DECLARE_CLASS(CGalevinControlPlayer, 0x03061000)

public:
    CGalevinControlPlayer();
    // Releases the HUD scene, then the control's own destruction.
    ~CGalevinControlPlayer() override;

    void OnInputAction(const CNamedEntry* action, u32 pressed, f32 value) override;
    void SetupCamera(CScene* scene, CSystemWindow* window) override;
    void BindInputs(CInputPort* inputPort, u32 tag) override;

    // A new scene camera in the application's race scene (the old one
    // released), set up with the application's window, a vertical field of
    // view of 60.0 and a listener.
    void Attach(CGalevin* game);
    // The wind indicator and sun flare of each frame (none here).
    void UpdateIndicators(CGalevin* game);

    // Keeps the scene (counted), releasing the old one.
    void SetHudScene(CScene2d* scene);
    CScene2d* GetHudScene() const { return m_HudScene.Get(); }

private:
    CMwNodRef<CScene2d> m_HudScene;
};
