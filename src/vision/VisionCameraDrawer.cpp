// CVisionCameraDrawer: the drawer's target, its texture and screen
// operations and the separable blur.
//
// The blur's pair weights reach the device as the alpha of pixel-shader
// constants c0-c3, set before each group is drawn; each pair's offset as the
// texel offset of its stage's bitmap apply (a texture transform that moves
// the quad's texture coordinates by the offset over the texture's size).
#include "vision/VisionCameraDrawer.h"

#include "hms/HmsCamera.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapApply.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderEnums.h"
#include "plug/text/PlugFilePsh.h"
#include "vision/VisionViewportDx8.h"

#include <algorithm>
#include <cmath>

namespace
{
// This matches the four texture registers t0 to t3 that the blur program samples.
constexpr u32 BlurApplyCount = 4;
constexpr u32 BlurTextureOp = 1;

// The stage samples the quad's texture coordinates moved by (u, v) texels
// of its bitmap.
void SetTexelOffset(CPlugBitmapApply& apply, f32 u, f32 v)
{
    const CPlugBitmap* bitmap = apply.GetBitmap();
    // A missing bitmap or a zero size counts as 1, so the division below never divides by zero.
    const f32 w =
        bitmap != nullptr && bitmap->m_ImageWidth != 0 ? static_cast<f32>(bitmap->m_ImageWidth) : 1.f;
    const f32 h =
        bitmap != nullptr && bitmap->m_ImageHeight != 0 ? static_cast<f32>(bitmap->m_ImageHeight) : 1.f;
    // Generated coordinates are switched off so that the transform moves the quad's own
    // coordinates.
    if (apply.GetGenerateUV() != GxUVGenerate_None)
        apply.SetGenerateUV(GxUVGenerate_None, false);
    if (apply.GetTexCoordTransfo() == nullptr)
        apply.EnableUVTransfo(true, true);
    GmIso3& transform = *apply.GetTexCoordTransfo();
    // The rotation is reset so only the shift applies. Example: u = 1.5 on a 256-wide bitmap
    // shifts by 1.5/256, about 0.0059.
    transform.m_Rot.SetIdentity();
    transform.m_Trans.Set(u / w, v / h);
}

// A clear colour handed over as a number: the word it holds, 0 when it holds none.
u32 ColorWordOf(f32 value)
{
    // Casting an out-of-range float to u32 is undefined, so negative values, NaN and values of
    // 2^32 or more give 0.
    return value >= 0.f && value < 4294967296.f ? static_cast<u32>(value) : 0u;
}
} // namespace

// Every drawer shares this buffer, and each ComputeBlurTaps overwrites it.
std::vector<f32> CVisionCameraDrawer::s_BlurWeights;

// The program samples all four textures and sums each sample scaled by the alpha of c0 to c3 into
// r0.
const char* const CVisionCameraDrawer::BlurShaderText = "ps.1.1\t\t\t\t\t\r\n"
                                                        "// Decl(t0, ToBlur)\t\r\n"
                                                        "// Decl(t1, ToBlur)\t\r\n"
                                                        "// Decl(t2, ToBlur)\t\r\n"
                                                        "// Decl(t3, ToBlur)\t\r\n"
                                                        "// LoadFx(Coef0, c0.a, 0.25)\t\r\n"
                                                        "// LoadFx(Coef1, c1.a, 0.25)\t\r\n"
                                                        "// LoadFx(Coef2, c2.a, 0.25)\t\r\n"
                                                        "// LoadFx(Coef3, c3.a, 0.25)\t\r\n"
                                                        "tex t0\t\t\t\t\r\n"
                                                        "tex t1\t\t\t\t\r\n"
                                                        "tex t2\t\t\t\t\r\n"
                                                        "tex t3\t\t\t\t\r\n"
                                                        "mul\tr0, t0, c0.a\t\t\r\n"
                                                        "mad\tr0, t1, c1.a, r0\t\r\n"
                                                        "mad\tr0, t2, c2.a, r0\t\r\n"
                                                        "mad\tr0, t3, c3.a, r0\t\r\n";

CVisionCameraDrawer::CVisionCameraDrawer(CVisionViewportDx8* viewport, CHmsCamera* camera)
    : m_Viewport(viewport), m_Camera(camera)
{
}

bool CVisionCameraDrawer::OpenTarget()
{
    if (!m_IsOpen)
    {
        // A failed push leaves m_IsOpen false, so the next operation tries to push again.
        if (m_Viewport->PushRenderTarget() == 0)
            return false;
        m_IsOpen = true;
    }
    // Changed shaders are processed on every call, even when the target is already open.
    m_Viewport->ProcessDirtyShaders();
    return true;
}

void CVisionCameraDrawer::CloseTarget()
{
    // The pop happens only after a successful push, which keeps pushes and pops paired.
    if (m_IsOpen)
    {
        m_Viewport->PopRenderTarget();
        m_IsOpen = false;
    }
    m_Viewport->ProcessDirtyShaders();
}

void CVisionCameraDrawer::DrawPass(CPlugBitmap* target, CPlugShader* shader)
{
    if (!OpenTarget())
        return;
    m_Viewport->RenderShaderTexture(shader, target);
}

void CVisionCameraDrawer::RenderTreeTo(CPlugBitmap* target, f32 treeCount, CPlugTree* tree, bool clear,
                                       f32 clearColor, bool useDepth, bool clearDepth)
{
    if (!OpenTarget())
        return;
    SPlugBitmapRender settings;
    settings.m_ClearColor = ColorWordOf(clearColor);
    settings.m_Camera = m_Camera;
    settings.m_Flags = SPlugBitmapRender::Flag_EachFrame | SPlugBitmapRender::Flag_RenderNow |
                       CVisionViewportDx8::Render_Flip;
    settings.SetThrough(CVisionViewportDx8::Through_Camera);
    settings.SetFlag(SPlugBitmapRender::Flag_UseZBuffer, useDepth);
    settings.SetFlag(CVisionViewportDx8::Render_ClearDepth, clearDepth);
    settings.SetFlag(CVisionViewportDx8::Render_ClearFirst, clear);
    // The managed scene hands one tree: a list of at most that one.
    const u32 count = tree != nullptr && treeCount >= 1.f ? 1u : 0u;
    m_Viewport->RenderCameraTexture(target, &settings, &tree, count);
}

void CVisionCameraDrawer::RenderSceneTo(CPlugBitmap* target, f32 clearColor, bool useDepth, bool clearDepth,
                                        bool lightOnly, u32 maskByte, u32 selectByte)
{
    if (!OpenTarget())
        return;
    SPlugBitmapRender settings;
    settings.m_ClearColor = ColorWordOf(clearColor);
    settings.m_Camera = m_Camera;
    // The mask and select bytes are cut to 8 bits and shifted into the flag word. Unlike
    // RenderTreeTo, this method always clears first.
    settings.m_Flags = SPlugBitmapRender::Flag_EachFrame | SPlugBitmapRender::Flag_RenderNow |
                       CVisionViewportDx8::Render_Flip | CVisionViewportDx8::Render_ClearFirst |
                       (maskByte & 0xFF) << CVisionViewportDx8::Render_MaskShift |
                       (selectByte & 0xFF) << CVisionViewportDx8::Render_SelectShift;
    settings.SetThrough(CVisionViewportDx8::Through_Camera);
    settings.SetFlag(SPlugBitmapRender::Flag_LightOnly, lightOnly);
    settings.SetFlag(SPlugBitmapRender::Flag_UseZBuffer, useDepth);
    settings.SetFlag(CVisionViewportDx8::Render_ClearDepth, clearDepth);
    m_Viewport->RenderCameraTexture(target, &settings, nullptr, 0);
}

bool CVisionCameraDrawer::ComputeBlurTaps(u32 taps, f32 falloff, f32 gain, std::vector<SBlurTap>& pairs)
{
    // The pairs are emptied first, so any false return leaves them empty.
    pairs.clear();
    // A falloff of 0 or below gives no finite weights (0 or a negative
    // number raised to a negative or fractional power).
    if (taps < 1 || !(falloff > 0.f) || !std::isfinite(falloff) || !std::isfinite(gain))
        return false;
    std::vector<f32>& w = s_BlurWeights;
    w.resize(taps);
    // d is the half-width, with a floor of 0.5 so that a single tap never divides by zero.
    // Example: 5 taps give d = 2 and t = -1, -0.5, 0, 0.5, 1; with falloff 4 the weights are 0.25,
    // 0.707, 1, 0.707, 0.25.
    const f32 d = std::max(static_cast<f32>(taps - 1) / 2.f, 0.5f);
    f32 sum = 0.f;
    for (u32 i = 0; i < taps; ++i)
    {
        const f32 t = (static_cast<f32>(i) - d) / d;
        w[i] = std::pow(falloff, -(t * t));
        sum += w[i];
    }
    if (!(sum > 0.f) || !std::isfinite(sum))
        return false;
    for (f32& weight : w)
        weight *= gain / sum;
    // Two neighbouring taps merge into one bilinear fetch. Its offset sits between them, moved
    // toward the second by that tap's share, plus 0.5 for the texel centre. Example: for taps 0
    // and 1 above, share = 0.707/0.957 = 0.739, giving an offset of -2 + 0.739 + 0.5 = -0.761.
    for (u32 i = 0; i + 1 < taps; i += 2)
    {
        const f32 pair = w[i] + w[i + 1];
        const f32 share = pair != 0.f ? w[i + 1] / pair : 0.5f;
        pairs.push_back({pair, static_cast<f32>(i) - d + share + 0.5f});
    }
    if (taps % 2 != 0)
        pairs.push_back({w[taps - 1], 0.5f});
    return true;
}

void CVisionCameraDrawer::PrepareBlurShader(CPlugShaderApply& shader, CPlugBitmap* source)
{
    // A shader that already has four applies is left as it is; otherwise its applies are rebuilt.
    // The program is made only when the shader has no pass.
    if (shader.GetBitmapApplyCount() == BlurApplyCount)
        return;
    shader.RemoveAllBitmapApplys();
    for (u32 i = 0; i < BlurApplyCount; ++i)
        shader.AddBitmapApply(source, BlurTextureOp, 0);
    if (shader.GetPassCount() == 0)
    {
        CMwNodRef<CPlugFilePsh> program(new CPlugFilePsh);
        program->SetText(BlurShaderText);
        program->Parse("Blur");
        shader.SetPassPixelShader(0, program.Get());
    }
}

void CVisionCameraDrawer::BlurPass(CPlugShaderApply& shader, CPlugBitmap* from, CPlugBitmap* into,
                                   const std::vector<SBlurTap>& pairs, bool horizontal)
{
    CRenderDevice* device = m_Viewport->GetDevice();
    // The pairs are rounded up into groups of four. Example: 5 pairs give 2 groups, and the second
    // group has three padding slots.
    const size_t groups = (pairs.size() + BlurApplyCount - 1) / BlurApplyCount;
    for (size_t g = 0; g < groups; ++g)
    {
        f32 constants[BlurApplyCount][4] = {};
        for (u32 m = 0; m < BlurApplyCount; ++m)
        {
            const size_t k = g * BlurApplyCount + m;
            // Padding slots get weight 0 and offset 0.5, so they add nothing.
            const f32 weight = k < pairs.size() ? pairs[k].m_Weight : 0.f;
            const f32 offset = k < pairs.size() ? pairs[k].m_Offset : 0.5f;
            // The weight goes into the alpha of constant m, which the program reads as cm.a.
            constants[m][3] = weight;
            CPlugBitmapApply* apply = shader.GetBitmapApply(m);
            // The source is set only for the first group; later groups keep it.
            if (g == 0)
                apply->SetBitmap(from);
            // The offset moves along the pass's axis only; the other axis stays at 0.5, the texel
            // centre.
            SetTexelOffset(*apply, horizontal ? offset : 0.5f, horizontal ? 0.5f : offset);
        }
        // The first group uses One/Zero and replaces the target; later groups use One/One and add
        // to it.
        shader.SetBlend(GxBlend_One, g == 0 ? GxBlend_Zero : GxBlend_One);
        m_Viewport->ProcessDirtyShaders();
        // The constants are set after the dirty shaders are processed and just before this group's
        // draw.
        device->SetPixelShaderConstant(0, constants, BlurApplyCount);
        m_Viewport->RenderShaderTexture(&shader, into);
    }
}

void CVisionCameraDrawer::Blur(CPlugBitmap* image, CPlugBitmap* work, u32 taps, f32 falloff, f32 gain)
{
    const SRenderCaps* caps = m_Viewport->m_ActiveCaps;
    if (image == nullptr || work == nullptr || m_Viewport->GetDevice() == nullptr || caps == nullptr ||
        (caps->m_PixelShaderVersion & 0xFFFF) < 0x101)
        return;
    std::vector<SBlurTap> pairs;
    if (!ComputeBlurTaps(taps, falloff, gain, pairs) || !OpenTarget())
        return;
    CPlugShaderApply* horizontal = m_Viewport->m_BuiltinShaders[HorizontalShader].Get();
    CPlugShaderApply* vertical = m_Viewport->m_BuiltinShaders[VerticalShader].Get();
    if (horizontal == nullptr || vertical == nullptr)
        return;
    // Each shader is prepared with the source its pass reads: image for the horizontal pass, work
    // for the vertical.
    PrepareBlurShader(*horizontal, image);
    PrepareBlurShader(*vertical, work);
    // The vertical pass reads the work bitmap and writes back into image, so the result ends up in
    // image.
    BlurPass(*horizontal, image, work, pairs, true);
    BlurPass(*vertical, work, image, pairs, false);
}

void CVisionCameraDrawer::DrawToScreen(CPlugShader* shader)
{
    // The drawer's target is closed first, so the shader draws into the target that was current
    // before it.
    CloseTarget();
    m_Viewport->RenderShaderTexture(shader, nullptr);
}

void CVisionCameraDrawer::RenderCamera()
{
    CloseTarget();
    // With no camera nothing is drawn, but the target is still closed.
    if (m_Camera != nullptr)
        m_Viewport->RenderCamera(m_Camera);
}
