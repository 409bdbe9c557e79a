// CVisionViewportDx8: the managed scene's drawing operations in their least
// form. They draw nothing: the zone walk reaches them, the device is left
// as it is. Portals are always accepted, so the frame pass walks the zones
// behind them.
#include "hms/HmsCameraDrawer.h"
#include "vision/VisionViewportDx8.h"

namespace
{
// A drawer whose only drawing is the camera itself, through the viewport.
class CVisionLeastCameraDrawer : public CHmsCameraDrawer
{
public:
    CVisionLeastCameraDrawer(CHmsViewport* viewport, CHmsCamera* camera)
        : m_Viewport(viewport), m_Camera(camera)
    {
    }

    void RenderCamera() override { m_Viewport->RenderCamera(m_Camera); }
    void RenderSceneTo(CPlugBitmap*, f32, bool, bool, bool, u32, u32) override {}
    void RenderTreeTo(CPlugBitmap*, f32, CPlugTree*, bool, f32, bool, bool) override {}
    void DrawPass(CPlugBitmap*, CPlugShader*) override {}
    void DrawToScreen(CPlugShader*) override {}
    void Blur(CPlugBitmap*, CPlugBitmap*, u32, f32, f32) override {}

private:
    CHmsViewport* m_Viewport;
    CHmsCamera* m_Camera;
};
} // namespace

void CVisionViewportDx8::SetLighting(ELighting lighting)
{
    SetLighting(static_cast<u32>(lighting));
}

void CVisionViewportDx8::SetStaticItemOptimized(bool optimized)
{
    m_AreStaticItemOptimized = optimized ? 1 : 0;
}

CHmsCameraDrawer* CVisionViewportDx8::CreateCameraDrawer(CHmsCamera* camera)
{
    return new CVisionLeastCameraDrawer(this, camera);
}

void CVisionViewportDx8::RenderTree(CPlugTree*) {}

void CVisionViewportDx8::RenderTreeDirect(CPlugTree*) {}

void CVisionViewportDx8::RenderZone(CHmsZone*) {}

bool CVisionViewportDx8::BeginPortal(CHmsPortal*)
{
    return true;
}

void CVisionViewportDx8::EndPortal(CHmsPortal*) {}

void CVisionViewportDx8::EndZone(CHmsZone*) {}

void CVisionViewportDx8::RenderOverlays(const CFastBuffer<CHmsZoneOverlay*>&) {}
