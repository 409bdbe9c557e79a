// CControlOverlay: shows a 3D scene through a camera of its own, in a
// rectangle of the screen centred on the control's location with the
// half-extents Width and Height (each in [0.05, 1]). Its visual is an
// invisible, pickable area of the rectangle's size.
//
// The camera is made the first time the overlay enters a scene while it has
// a scene to show, and lives until that scene is replaced; it is switched on
// while the overlay is in a scene and off when it leaves.
//
// Chunks: ClassId (read): Scene (reference), then a rectangle x0, y0, x1, y1
// giving Width = x1 - x0 and Height = y1 - y0 (the scene stored without the
// camera handling). ClassId + 1 (read and written): Scene, Width, Height; a
// scene read (not none) is installed through SetScene.
#pragma once

#include "control/Control.h"

class CScene3d;
class CSceneCamera;

class CControlOverlay : public CControl
{
    MW_DECLARE_CLASS(CControlOverlay, 0x07013000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CControl, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_ReadWrite})
public:
    enum : u32
    {
        MemberScene = ClassId,
        MemberCamera,
        MemberWidth,
        MemberHeight,
    };
    static constexpr f32 MinSize = 0.05f;
    static constexpr f32 MaxSize = 1.0f;
    static constexpr f32 CameraFov = 60.f;

    CControlOverlay();
    // Drops the scene as SetScene with none does.
    ~CControlOverlay() override;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // The mobil's move, then UpdateCamera.
    void SetLocation(const GmIso4& location, CSceneSector* sector = nullptr) override;
    // The control's entry; with a scene, the camera made once (60 degrees,
    // with a listener, for the game's window) and switched on.
    void OnAddedToScene() override;
    // The camera switched off, then the toy's leaving.
    void OnRemovedFromScene() override;
    // The invisible, pickable area: one black quad of 2 Width by 2 Height.
    void BuildVisual() override;
    // The root tree's visibility.
    virtual void SetVisible(bool visible);

    // The scene (counted); the camera of the former one is switched off
    // and let go. In a scene already, a new scene gets its camera at once.
    void SetScene(CScene3d* scene);
    // Width and Height (kept in range), then SetScene.
    void SetSceneAndSize(CScene3d* scene, f32 width, f32 height);
    // The camera's draw rectangle: the location's x, y plus and minus Width
    // and Height, each clamped to [-1, 1]. Nothing without a camera.
    void UpdateCamera();

    CScene3d* GetScene() const { return m_Scene.Get(); }
    CSceneCamera* GetCamera() const { return m_Camera.Get(); }
    f32 GetWidth() const { return m_Width; }
    f32 GetHeight() const { return m_Height; }

private:
    f32 m_Width = 1.f;
    f32 m_Height = 1.f;
    CMwNodRef<CSceneCamera> m_Camera;
    CMwNodRef<CScene3d> m_Scene;
};
