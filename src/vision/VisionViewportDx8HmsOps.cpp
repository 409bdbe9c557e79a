// CVisionViewportDx8: the managed scene's operations still in their least
// form: the lighting switch and a camera drawer that draws only the camera.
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

CHmsCameraDrawer* CVisionViewportDx8::CreateCameraDrawer(CHmsCamera* camera)
{
    return new CVisionLeastCameraDrawer(this, camera);
}
