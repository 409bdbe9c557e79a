// CVisionCameraDrawer: the camera drawer the Direct3D viewport hands out
// (CreateCameraDrawer) to a camera that draws its picture itself. It draws
// shaders, camera views and blurs into bitmaps inside a render target of its
// own, opened by its first texture operation and closed before it draws to
// the screen again, and draws the camera's scene into the current target.
//
// The operations keep the managed scene's names; each comment gives the
// renderer's own name for it.
#pragma once

#include "foundation/base/MwTypes.h"
#include "hms/HmsCameraDrawer.h"

#include <vector>

class CHmsCamera;
class CPlugShaderApply;
class CVisionViewportDx8;

class CVisionCameraDrawer : public CHmsCameraDrawer
{
public:
    // One bilinear fetch of the blur: the weight of a pair of taps and its
    // offset in texels.
    struct SBlurTap
    {
        f32 m_Weight;
        f32 m_Offset;
    };

    CVisionCameraDrawer(CVisionViewportDx8* viewport, CHmsCamera* camera);

    // DrawShader: the shader into every level of the target's texture.
    void DrawPass(CPlugBitmap* target, CPlugShader* shader) override;
    // DrawCameraTexture (bitmap, tree count, trees, clear, clear colour,
    // depth, clear depth): the camera's view of the trees, or of its zone
    // without trees, into the target.
    void RenderTreeTo(CPlugBitmap* target, f32 treeCount, CPlugTree* tree, bool clear, f32 clearColor,
                      bool useDepth, bool clearDepth) override;
    // DrawCameraView (bitmap, clear colour, depth, clear depth, light only,
    // mask byte, select byte): the camera's view of its zone into the target.
    void RenderSceneTo(CPlugBitmap* target, f32 clearColor, bool useDepth, bool clearDepth, bool lightOnly,
                       u32 maskByte, u32 selectByte) override;
    // Blur (source, work, taps, falloff, gain): a separable Gaussian blur,
    // horizontally into the work bitmap, then vertically back.
    void Blur(CPlugBitmap* image, CPlugBitmap* work, u32 taps, f32 falloff, f32 gain) override;
    // DrawShaderToTarget: the drawer's target closed, the shader into the current target.
    void DrawToScreen(CPlugShader* shader) override;
    // DrawScene: the drawer's target closed, the camera drawn as the viewport would.
    void RenderCamera() override;

    bool IsTargetOpen() const { return m_IsOpen; }
    CHmsCamera* GetCamera() const { return m_Camera; }

    // The blur's weights into the shared buffer and its bilinear pairs:
    // false (nothing to draw) with no tap, or a falloff or gain that gives no
    // finite weights.
    static bool ComputeBlurTaps(u32 taps, f32 falloff, f32 gain, std::vector<SBlurTap>& pairs);
    // The weights of the last blur, shared by every drawer.
    static const std::vector<f32>& GetBlurWeights() { return s_BlurWeights; }
    // The pixel shader of both blur passes, exactly as the shader file reads it.
    static const char* const BlurShaderText;
    // The built-in shaders of the horizontal and vertical passes.
    static constexpr u32 HorizontalShader = 5;
    static constexpr u32 VerticalShader = 6;

private:
    // Pushes the drawer's target when not open, then the changed shaders;
    // false when the push fails.
    bool OpenTarget();
    void CloseTarget();
    // Shader 5 and 6 with four bitmap applies and the blur pass each.
    void PrepareBlurShader(CPlugShaderApply& shader, CPlugBitmap* source);
    // One direction: the pairs in groups of four, the first group replacing
    // what the target holds and the next ones added to it.
    void BlurPass(CPlugShaderApply& shader, CPlugBitmap* from, CPlugBitmap* into,
                  const std::vector<SBlurTap>& pairs, bool horizontal);

    CVisionViewportDx8* m_Viewport; // not counted
    CHmsCamera* m_Camera;           // not counted
    bool m_IsOpen = false;

    static std::vector<f32> s_BlurWeights;
};
