// CSceneCamera: the scene's camera. Least form, kept until the cameras' own
// work completes it in place: what Setup is given (scene, window, field of
// view, listener) and the move to its linked mobil.
#pragma once

#include "scene/ScenePoc.h"

class CScene;
class CSystemWindow;

class CSceneCamera : public CScenePoc
{
    MW_DECLARE_CLASS(CSceneCamera, 0x0A00A000)
public:
    CSceneCamera();
    ~CSceneCamera() override;

    // The scene it records, the window it shows in, its field of view in
    // degrees and whether a sound listener goes with it.
    void Setup(CScene* scene, CSystemWindow* window, f32 fovDegrees, bool withListener);
    // Into the sector at the location of the mobil of its first link (the
    // identity location when it has none).
    void MoveToLinkedMobil(CSceneSector* sector);

    CScene* GetSetupScene() const { return m_SetupScene; }
    CSystemWindow* GetWindow() const { return m_Window; }
    f32 GetFov() const { return m_FovDegrees; }
    bool HasListener() const { return m_HasListener; }

private:
    CScene* m_SetupScene = nullptr;    // not counted
    CSystemWindow* m_Window = nullptr; // not counted
    f32 m_FovDegrees = 90.f;
    bool m_HasListener = false;
};
