// CGameCutSceneBasic: a cut scene in a 3D scene whose camera follows a pilot
// mobil (CameraMobil, an empty solid of its own) that its scripts move. The
// main script runs once at the start, the update script every frame, both
// with the cut scene as their this node; a script ends it by setting
// Terminate. The camera is one given through SetCamera (put back in its
// sector with its old link on at the end) or one the start makes (60
// degrees, with a sound listener, in the application's window; let go at
// the end).
//
// Stop does nothing while the main script is still running or suspended:
// the cut scene then ends at the first Stop after the script finished
// (Update calls it at every frame while Terminate is set). Destroying a
// playing cut scene ends it whatever its main script's state.
//
// A cut scene without a scene, or whose scene has no sector, cannot play:
// Start writes "Cut scene has no scene." and ends it at once.
#pragma once

#include "game/GameCutScene.h"

class CMwCmdBlockMain;
class CScene3d;
class CSceneCamera;
class CSceneMobil;
class CSceneObjectLink;
class CScenePocLinkTargetSmooth;
class CSceneSector;

class CGameCutSceneBasic : public CGameCutScene
{
    MW_DECLARE_CLASS(CGameCutSceneBasic, 0x03022000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CGameCutScene, {ClassId, MwChunk_ReadWrite})
public:
    enum : u32
    {
        Member_MainScript = ClassId,
        Member_UpdateScript,
        Member_Scene,
        Member_CameraMobil,
        Member_Time,
        Member_CameraLink,
        Member_Camera,
        Member_Terminate,
    };

    CGameCutSceneBasic();
    // Ends a playing cut scene (whatever the main script's state), then lets
    // the scripts, the scene, the camera and the pilot mobil go.
    ~CGameCutSceneBasic() override;

    // MainScript and UpdateScript: replaced and bound to this cut scene;
    // Scene: replaced. A longer path goes to the current node.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    // Chunk ClassId: UpdateScript, MainScript, Scene (node references).
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // Taken only when no camera is set.
    void SetCamera(CSceneCamera* camera) override;
    // See the source.
    void Start() override;
    void Stop() override;
    void Update() override;

    void SetMainScript(CMwCmdBlockMain* script);
    void SetUpdateScript(CMwCmdBlockMain* script);
    void SetScene(CScene3d* scene);

    CMwCmdBlockMain* GetMainScript() const { return m_MainScript.Get(); }
    CMwCmdBlockMain* GetUpdateScript() const { return m_UpdateScript.Get(); }
    CScene3d* GetScene() const { return m_Scene.Get(); }
    CSceneCamera* GetCamera() const { return m_Camera.Get(); }
    CSceneMobil* GetCameraMobil() const { return m_CameraMobil.Get(); }
    CScenePocLinkTargetSmooth* GetCameraLink() const { return m_CameraLink.Get(); }
    u32 GetTime() const { return m_Time; }
    bool IsPlaying() const { return static_cast<bool>(m_CameraLink); }

    u32 m_Terminate = 0;

private:
    // Steps 2 to 5 of Stop: the link, the pilot mobil and the camera put
    // back, then the base's Stop.
    void EndPlaying();
    // The script's this class becomes this cut scene's class and its this
    // node this cut scene.
    void BindScript(CMwCmdBlockMain* script);

    CMwNodRef<CMwCmdBlockMain> m_MainScript;
    CMwNodRef<CMwCmdBlockMain> m_UpdateScript;
    CMwNodRef<CScene3d> m_Scene;
    u32 m_Time = 0;
    CMwNodRef<CScenePocLinkTargetSmooth> m_CameraLink;
    CMwNodRef<CSceneCamera> m_Camera;
    CSceneObjectLink* m_SavedCameraLink = nullptr; // compared and switched on again only
    CSceneSector* m_SavedCameraSector = nullptr;
    CMwNodRef<CSceneMobil> m_CameraMobil;
};
