// CHmsCameraDrawer: what a camera with a custom draw callback is given to draw
// with. The viewport makes one per camera (CHmsViewport::CreateCameraDrawer),
// the camera keeps it and deletes it; the frame pass hands it to the camera's
// callback instead of drawing the camera itself. The renderer implements it,
// so the managed scene never depends on the renderer.
#pragma once

#include "foundation/base/MwTypes.h"

class CPlugBitmap;
class CPlugShader;
class CPlugTree;

class CHmsCameraDrawer
{
public:
    virtual ~CHmsCameraDrawer() = default;

    // Leaves render-to-texture mode and draws the camera as the viewport
    // normally does.
    virtual void RenderCamera() = 0;
    // Draws the camera's scene into the target with render options: a
    // value, three flags, a layer mask and a layer.
    virtual void RenderSceneTo(CPlugBitmap* target, f32 value, bool flag1, bool flag2, bool flag3,
                               u32 layerMask, u32 layer) = 0;
    // Draws a tree into the target with render options: a value, a clear
    // flag, a second value and two flags.
    virtual void RenderTreeTo(CPlugBitmap* target, f32 value, CPlugTree* tree, bool clear, f32 value2,
                              bool flag1, bool flag2) = 0;
    // Enters render-to-texture mode if needed and draws the shader's
    // full-screen pass into the target.
    virtual void DrawPass(CPlugBitmap* target, CPlugShader* shader) = 0;
    // Leaves render-to-texture mode and draws the shader's pass on the screen.
    virtual void DrawToScreen(CPlugShader* shader) = 0;
    // Separable blur of the image through the work image (horizontally into
    // it, then vertically back) with the given taps, weight ratio and
    // amplitude.
    virtual void Blur(CPlugBitmap* image, CPlugBitmap* work, u32 taps, f32 ratio, f32 amplitude) = 0;
};
