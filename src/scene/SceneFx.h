// CSceneFx: the base of the screen effects. An effect replaces the drawing of
// a 3D scene's cameras with passes of its own: it lists the cameras of the
// scene that owns it (depending on each, holding none), hooks itself into
// their managed cameras as the custom draw callback while it runs, and
// offers a start/stop action (StartStop), taken only once a camera has given
// it a viewport. A camera that already draws through another callback is
// left alone. Abstract: registered without a factory; no chunks of its own.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"

class CHmsCameraDrawer;
class CHmsViewport;
class CSceneCamera;

class CSceneFx : public CMwNod
{
    MW_DECLARE_CLASS(CSceneFx, 0x0A072000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_StartStop = ClassId,
    };

    CSceneFx();
    // ClearCameras (this class's: a derived effect clears its own first),
    // then the list is freed.
    ~CSceneFx() override;

    // ---- The effect's own operations (slot order) ----
    // True once a camera has given the effect a viewport.
    virtual bool IsBound() const;
    // Unhooks the cameras, stops depending on each and empties the list.
    virtual void ClearCameras();
    virtual bool IsRunning() const = 0;
    // False when the effect is already in the asked state.
    virtual bool SetRunning(bool on) = 0;
    // The hooked cameras' draw callback.
    virtual void Render(CHmsCameraDrawer* drawer) = 0;

    // The viewport becomes the camera's; a camera not yet listed is
    // appended and the effect depends on it. A camera listed already only
    // refreshes the viewport: the scene hands its cameras over again each
    // time it applies its settings.
    void AddCamera(CSceneCamera* camera);
    // ClearCameras, then the other effect's viewport and cameras (the effect
    // depends on each). Nothing for a node that is not an effect.
    void CopyFrom(const CMwNod* nod) override;
    // On: each listed camera without a draw callback draws through this
    // effect's Render. Off: each camera whose callback is this effect's is
    // given none. Callbacks set by others are left alone.
    void HookCameras(bool on);

    // A listed camera destroyed leaves the list (the last entry moves into
    // its place).
    void OnDependencyDestroyed(CMwNod* nod) override;
    // A listed camera released leaves the list the same way, gives up this
    // effect's callback, and the effect stops depending on it (which may
    // delete it).
    void OnDependencyReleased(CMwNod* nod) override;
    // StartStop: SetRunning(!IsRunning()) when bound, else nothing.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    CHmsViewport* GetViewport() const { return m_Viewport; }
    u32 GetCameraCount() const { return m_Cameras.GetCount(); }
    CSceneCamera* GetCamera(u32 index) const
    {
        return index < m_Cameras.GetCount() ? m_Cameras[index] : nullptr;
    }

protected:
    // Removes the entry at the index (the last entry moves into its place).
    void RemoveCameraAt(u32 index);
    s32 IndexOfCamera(const CMwNod* nod) const;

    CHmsViewport* m_Viewport = nullptr;   // not counted
    CFastBuffer<CSceneCamera*> m_Cameras; // not counted: the effect depends on each

private:
    static void DrawThunk(void* effect, CHmsCameraDrawer* drawer);
};
