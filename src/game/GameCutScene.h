// CGameCutScene: a short scripted sequence that takes over the view. It is
// started through the application's StartCutScene (which sets its game) and
// plays between Start and Stop: meanwhile its update command calls Update
// once a frame in the per-frame update scheme, and the application's
// cut-scene flags are set.
#pragma once

#include "foundation/cmd/MwCmdFastCall.h"
#include "game/GameNod.h"

class CSceneCamera;

class CGameCutScene : public CGameNod
{
    MW_DECLARE_CLASS(CGameCutScene, 0x03020000)
public:
    CGameCutScene();
    // Uninstalls the update command.
    ~CGameCutScene() override;

    // ---- Operations added, in table order ----
    // The camera to play with (nothing here).
    virtual void SetCamera(CSceneCamera* camera);
    // The application's BeginCutScene; the update command made and installed
    // unless one exists; StartTime := the frame's game time.
    virtual void Start();
    // The update command uninstalled and dropped, then the application's
    // EndCutScene.
    virtual void Stop();
    // The per-frame step.
    virtual void Update() = 0;

    CMwCmdFastCall* GetUpdateCommand() const { return m_UpdateCommand.Get(); }
    // The game time in ms of the last Start.
    u32 GetStartTime() const { return m_StartTime; }

protected:
    u32 m_StartTime = 0;

private:
    CMwNodRef<CMwCmdFastCall> m_UpdateCommand;
};
