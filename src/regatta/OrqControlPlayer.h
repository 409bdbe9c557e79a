// COrqControlPlayer: the control of a boat sailed by a local human player.
// Least form kept until the human boat control's own work completes it: the
// registered class, so that the referee tells human boats by their control;
// input actions, camera and bindings do nothing yet.
#pragma once

#include "game/GameControlPlayerInput.h"

class COrqControlPlayer : public CGameControlPlayerInput
{
    MW_DECLARE_CLASS(COrqControlPlayer, 0x21004000)
public:
    COrqControlPlayer();
    ~COrqControlPlayer() override;

    void OnInputAction(const CNamedEntry* action, u32 pressed, f32 value) override;
    void SetupCamera(CScene* scene, CSystemWindow* window) override;
    void BindInputs(CInputPort* inputPort, u32 tag) override;
};
