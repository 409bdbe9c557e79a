// CVisionViewportDx8: the managed scene's operations: the lighting switch and
// the camera drawer.
#include "vision/VisionCameraDrawer.h"
#include "vision/VisionViewportDx8.h"

void CVisionViewportDx8::SetLighting(ELighting lighting)
{
    SetLighting(static_cast<u32>(lighting));
}

CHmsCameraDrawer* CVisionViewportDx8::CreateCameraDrawer(CHmsCamera* camera)
{
    return new CVisionCameraDrawer(this, camera);
}
