// CGameControlPlayer: what moves a player's mobil (keyboard and mouse, a
// computer helmsman or the network). Its Update runs each frame in the
// update scheme between Start and Stop.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/param/MwMemberInfo.h"
#include "game/GameRule.h"

class CClassicBuffer;
class CGamePlayer;
class CMwCmdFastCall;
class CSceneCamera;
class CSceneObjectLink;

class CGameControlPlayer : public CGameRule
{
    MW_DECLARE_CLASS(CGameControlPlayer, 0x03003000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_Camera = ClassId,
        Member_CameraLinks = ClassId + 1,
        Member_GamePlayer = ClassId + 2,
    };

    CGameControlPlayer();
    // Uninstalls and drops the update command, removes the camera.
    ~CGameControlPlayer() override;

    // Camera: through SetCamera.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // ---- Operations added, in table order ----
    // Writes the controlled object's state into a network stream (nothing here).
    virtual void WriteNetState(CClassicBuffer* stream);
    // The per-frame step (nothing here).
    virtual void Update();
    // Installs the update command.
    virtual void Start();
    // Uninstalls the update command.
    virtual void Stop();

    // Removes every camera link from the camera, empties the links, detaches
    // the camera from its scene when it is in a sector, and drops it.
    void RemoveCamera();
    // Keeps the camera (counted), releasing the old one.
    void SetCamera(CSceneCamera* camera);

    CMwCmdFastCall* GetUpdateCommand() const { return m_UpdateCommand.Get(); }
    CGamePlayer* GetGamePlayer() const { return m_GamePlayer; }
    void SetGamePlayer(CGamePlayer* player) { m_GamePlayer = player; }
    CSceneCamera* GetCamera() const { return m_Camera; }

    CMwNodRef<CMwCmdFastCall> m_UpdateCommand;
    CGamePlayer* m_GamePlayer = nullptr; // not counted
    CSceneCamera* m_Camera = nullptr;    // counted
    CFastBuffer<CSceneObjectLink*> m_CameraLinks;
    u32 m_ActiveLink = 0;
};
