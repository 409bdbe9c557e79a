// CSceneCamera: the scene's camera. A point of contact whose point object is
// a managed-scene camera drawing into the viewport of a system window. It
//   - optionally drags a sound listener along (moved, switched and linked
//     with it) so that sound follows the view;
//   - keeps the 2D scenes drawn over its image (Overlays): it depends on
//     each without holding it, and their overlay zones are in its viewport;
//   - takes the far distance and clear colour of its 3D scene;
//   - is steered by a camera link that follows a mobil, or through that
//     mobil's mover by direct moves from game code. A camera set up with no
//     mobil to follow gets a hidden carrier mobil of its own (the default
//     link, a target link).
// The listener and the overlays are not stored: the camera is archived as a
// point of contact.
#pragma once

#include "foundation/base/ExactArray.h"
#include "scene/ScenePoc.h"

class CHmsCamera;
class CScene;
class CScene2d;
class CSceneListener;
class CSystemWindow;

class CSceneCamera : public CScenePoc
{
    MW_DECLARE_CLASS(CSceneCamera, 0x0A00A000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_Overlays = ClassId,
    };

    // A managed-scene camera bound to no viewport, no listener, switched
    // off, no overlays.
    CSceneCamera();
    // The listener let go, ClearOverlays, then the poc's part.
    ~CSceneCamera() override;

    // A listed overlay destroyed is only dropped from the list.
    void OnDependencyDestroyed(CMwNod* nod) override;
    // A listed overlay released is dropped, its zone leaves the viewport and
    // the camera stops depending on it (which may delete it).
    void OnDependencyReleased(CMwNod* nod) override;
    // Overlays: an add runs AddOverlay, a remove at an index RemoveOverlay of
    // that element; a longer path goes to the element.
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;

    // Through the followed mobil's mover; answers the camera's location.
    const GmIso4* SetPositionAndTarget(const GmVec3& position, const GmVec3& target) override;
    // The poc's, then the same on the listener.
    void SetLocation(const GmIso4& location, CSceneSector* sector = nullptr) override;
    // The listener's, then the camera's.
    void ClearActiveLink() override;
    // The poc's, the camera's on-flag, then the listener.
    void SwitchOn() override;
    void SwitchOff() override;
    // The default link when there is no active link, the listener, then the
    // poc's move. Nothing without a sector.
    void MoveToSector(CSceneSector* sector, const GmIso4& location) override;

    // ---- The camera's own operations (slot order) ----
    // A listener given the audio port of the window (when asked); a managed
    // camera for the window with the field of view (degrees); into the
    // first sector of the 3D scene at its linked mobil; then the scene's
    // AddCamera, which applies the scene's settings.
    virtual void Setup(CScene* scene, CSystemWindow* window, f32 fovY, bool withListener);
    // A new managed camera bound to no viewport; placed in the sector at the
    // identity, in the sector's scene.
    virtual void CreateHmsCamera(CSceneSector* sector);
    // Only without an active link: a hidden carrier mobil (empty solid,
    // invisible tree, collision group none) and a target link carrying the
    // camera on it, switched on; the listener linked to the same carrier.
    // The carrier joins a sector when the camera moves there.
    virtual void CreateDefaultLink();

    // A new managed camera given the viewport of the window.
    void CreateHmsCameraForWindow(CSystemWindow* window);
    // The default link when there is no active link, then MoveToSector at
    // the first corpus of the active link's mobil (the identity when it has
    // none). Nothing without a sector.
    void MoveToLinkedMobil(CSceneSector* sector);
    // In a 3D scene: the far distance (perspective: the far plane; a box:
    // its lowest z kept, its highest z the far distance), the viewport's
    // clear colour, then the scene's screen effect takes the camera.
    void ApplySceneSettings();

    // ---- Overlays ----
    // The index of the 2D scene, appended (the camera its dependant, its zone
    // in the viewport) when not listed yet.
    u32 AddOverlay(CScene2d* scene);
    // When listed: no longer a dependant, unlisted, its zone out of the
    // viewport.
    void RemoveOverlay(CScene2d* scene);
    // Every overlay's zone out of the viewport, no longer a dependant; then
    // the list emptied.
    void ClearOverlays();
    u32 GetOverlayCount() const { return m_SceneOverlays.GetCount(); }
    CScene2d* GetOverlay(u32 index) const { return m_SceneOverlays[index]; }

    // ---- Direct moves through the followed mobil's mover, in the camera's
    // sector (nothing without a mover) ----
    // Without a mover the camera is placed at the location itself.
    void SetLocationThroughLink(const GmIso4& location);
    void MoveAndLookAt(const GmVec3& delta, const GmVec3& target);
    void Translate(const GmVec3& delta);
    void Turn(const f32* pitchDelta, const f32* headingDelta);
    void TranslateAndTurn(const GmVec3& delta, const f32* pitchDelta, const f32* headingDelta);
    void MoveLocal(f32 forward, f32 side, f32 up);
    void Orbit(const GmVec3& centre, const f32* angle1, const f32* angle2);

    // ---- Queries and the followed mobil ----
    void GetHmsLocation(GmIso4& out) const;
    void GetHmsPosition(GmVec3& out) const;
    // Links the object to the active link's mobil with a new default link,
    // switched on.
    void AttachToLinkedMobil(CSceneObject* object);
    void DetachFromLinkedMobil(CSceneObject* object);
    void SetLinkedMobilVisible(bool visible);
    // Every target link carrying this camera looks at the target, no offset.
    void RetargetTargetLinks(CSceneMobil* target);

    CHmsCamera* GetHmsCamera() const;
    CSceneListener* GetListener() const { return m_Listener.Get(); }
    bool HasListener() const { return static_cast<bool>(m_Listener); }
    bool IsCameraOn() const { return m_IsCameraOn != 0; }
    // The field of view Setup was given (degrees).
    f32 GetFov() const { return m_FovDegrees; }

private:
    // Takes the 2D scene off the list; false when it is not listed.
    bool ForgetOverlay(const CMwNod* nod);
    // The overlay zone of the 2D scene into or out of the viewport.
    void ShowOverlayZone(CScene2d* scene, bool show) const;

    CMwNodRef<CSceneListener> m_Listener;
    u32 m_IsCameraOn = 0;
    CExactArray<CScene2d*> m_SceneOverlays; // not counted: the camera depends on each
    // The field of view of Setup; the default link gives it to the camera.
    f32 m_FovDegrees = 90.f;
};
