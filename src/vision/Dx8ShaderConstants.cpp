// Dx8ShaderConstants: gathering the inputs of a draw, the registers of each
// constant kind, vertex fog, and the appending and sending of a pass's
// registers.
#include "vision/Dx8ShaderConstants.h"

#include "anim/FuncKeysPath.h"
#include "geometry/GmFrustum.h"
#include "hms/HmsZone.h"
#include "light/GxLight.h"
#include "platform/render/RenderTypes.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapAddress.h"
#include "plug/shader/PlugShader.h"
#include "plug/shader/PlugShaderPass.h"
#include "plug/shader/PlugShaderSpritePath.h"
#include "plug/text/PlugFilePsh.h"
#include "plug/text/PlugFileVsh.h"
#include "vision/Dx8DrawContext.h"
#include "vision/Dx8ShaderRecord.h"
#include "vision/Dx8StateCache.h"
#include "vision/Dx8VertexShaderVariants.h"
#include "vision/VisionViewportDx8.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace
{
// Both buffers keep their storage from draw to draw; only the Reset functions bring their counts
// back to 0.
Dx8ConstantBuffer s_DrawBuffer;
Dx8ConstantBuffer s_PassBuffer;

// Registers appended per kind; the kinds other passes fill append nothing here.
constexpr u32 s_RegisterCounts[Dx8Vc_Count] = {
    4, 3, 3, 3, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 30, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1,
};
// Matches the KeyPositions entry of s_RegisterCounts, which is 30.
constexpr u32 KeyRegisterCount = 30;
// The program fog mode under which ApplyVertexShader turns the device's own fog enable on.
constexpr u32 FogKindTnL = 2;

GmVec4 Point(const GmVec3& v, f32 w)
{
    return {v.x, v.y, v.z, w};
}

// Copies the first rows rows; with 3, an isometry's constant last row is left out.
void SetRows(GmVec4* out, const GmMat4& m, u32 rows)
{
    for (u32 i = 0; i < rows; ++i)
        out[i] = m.GetRow(i);
}

GmMat4 Mat4Of(const GmIso4& iso)
{
    GmMat4 m;
    m.SetIso4(iso);
    return m;
}

// The rows of VisualToCube1: the rotation from visual space into the frame
// of the render camera of the shader's first render-target map.
void SetCubeRows(GmVec4* out, const Dx8ConstantInputs& inputs)
{
    // Starts as the identity rotation, which stays when there is no shader, no render-target map,
    // or a first render-target map not seen through a frustum.
    out[0].Set(1.f, 0.f, 0.f, 0.f);
    out[1].Set(0.f, 1.f, 0.f, 0.f);
    out[2].Set(0.f, 0.f, 1.f, 0.f);
    if (inputs.m_Shader == nullptr)
        return;
    const u32 maps = inputs.m_Shader->GetMapCount();
    for (u32 i = 0; i < maps; ++i)
    {
        const CPlugBitmapAddress* address = inputs.m_Shader->GetMap(i);
        const CPlugBitmap* bitmap = address != nullptr ? address->GetBitmap() : nullptr;
        // Only the first render-target map decides: every path past this test returns.
        if (bitmap == nullptr || bitmap->GetDynamicKind() != CPlugBitmap::Kind_RenderTarget)
            continue;
        const SPlugBitmapRender* render = bitmap->GetRenderRecord();
        if (render == nullptr || render->GetThrough() != CPlugBitmap::Through_Frustrum)
            return;
        // Builds visual to world, then into the render camera. SetProduct applies its first
        // operand first, and here it writes into its own second operand.
        GmIso4 toRender;
        toRender.SetInverse(render->m_Location);
        toRender.SetProduct(inputs.m_VisualToWorld, toRender);
        const GmMat4 m = Mat4Of(toRender);
        SetRows(out, m, 3);
        for (u32 r = 0; r < 3; ++r)
            out[r].w = 0.f;
        // The first row is scaled by -2 over the frustum depth. For example, near 1 and far 11
        // give a depth of 10 and a scale of -0.2.
        const f32 depth = render->m_Frustum.m_Far - render->m_Frustum.m_Near;
        out[0].Scale(-2.f / depth);
        return;
    }
}

// count may be null; positions must have room for KeyRegisterCount registers.
void SetKeyRegisters(GmVec4* count, GmVec4* positions, const Dx8ConstantInputs& inputs)
{
    const CFuncKeysPath* path = nullptr;
    // Only sprite-path shaders carry a key path; every other shader gets the two default keys.
    if (inputs.m_Shader != nullptr && inputs.m_Shader->IsKindOf(CPlugShaderSpritePath::ClassId))
        path = static_cast<const CPlugShaderSpritePath*>(inputs.m_Shader)->GetFuncKeysPath();
    u32 keys = 0;
    // Limited by both the key count and the translation count, so GetTrans is never asked past
    // either.
    if (path != nullptr)
        keys = std::min(path->GetKeyCount(), path->GetTranslations().GetCount());
    // The program reserves 30 registers: the first 30 keys, padded.
    keys = std::min(keys, KeyRegisterCount);
    // Pads all 30 slots to (0,0,0,1) so that registers past the last key hold defined values.
    for (u32 i = 0; i < KeyRegisterCount; ++i)
        positions[i].Set(0.f, 0.f, 0.f, 1.f);
    // With no keys or a single key, the two fixed keys (1,0,0) and (0,0,1) are used and the count
    // becomes 2. A one-key path therefore never sends its own key.
    if (keys < 2)
    {
        positions[0].Set(1.f, 0.f, 0.f, 1.f);
        positions[1].Set(0.f, 0.f, 1.f, 1.f);
        keys = 2;
    }
    else
        for (u32 i = 0; i < keys; ++i)
            positions[i] = Point(path->GetTrans(i), 1.f);
    // The key count goes in x. For example, a path of 45 keys reports 30.
    if (count != nullptr)
        count->Set(static_cast<f32>(keys), 0.f, 0.f, 1.f);
}

// Takes a world point into visual space through WorldToVisual and sets the given w.
GmVec4 InVisual(const GmVec3& worldPoint, const Dx8ConstantInputs& inputs, f32 w)
{
    GmVec3 p;
    p.SetTransformed(worldPoint, inputs.m_WorldToVisual);
    return Point(p, w);
}

f32 StateFloat(u32 state)
{
    // The fog states hold float bit patterns in their 32-bit words, so the word is reinterpreted
    // rather than converted.
    return std::bit_cast<f32>(Dx8StateCache::GetRenderState(state));
}

CPlugFilePsh* PixelShaderOf(CPlugShader* shader, u32 pass)
{
    // The pass index is used as given; unlike ChooseVertexShader, it is not clamped to the last
    // pass.
    CPlugShaderPass* chosen = shader != nullptr ? shader->GetSupportedPass(pass) : nullptr;
    CPlugFile* file = chosen != nullptr ? chosen->GetPixelShader() : nullptr;
    return file != nullptr && file->IsKindOf(CPlugFilePsh::ClassId) ? static_cast<CPlugFilePsh*>(file)
                                                                    : nullptr;
}
} // namespace

namespace Dx8ShaderConstants
{
Dx8ConstantBuffer& GetDrawBuffer()
{
    return s_DrawBuffer;
}

Dx8ConstantBuffer& GetPassBuffer()
{
    return s_PassBuffer;
}

void ResetDrawBuffer()
{
    s_DrawBuffer.SetCount(0);
}

void ResetPassBuffer()
{
    s_PassBuffer.SetCount(0);
}

// Callers write the returned registers before the next Append, and Compute reads GetData() afresh
// afterwards instead of keeping the pointer.
GmVec4* Append(Dx8ConstantBuffer& buffer, u32 count)
{
    const u32 first = buffer.GetCount();
    buffer.SetCount(first + count);
    return buffer.GetData() + first;
}

u32 GetRegisterCount(u32 kind)
{
    // An out-of-range kind, which can come from a program's load index in data, appends nothing.
    return kind < Dx8Vc_Count ? s_RegisterCounts[kind] : 0;
}

void AppendVertexConstant(Dx8ConstantBuffer& buffer, u32 kind, const Dx8ConstantInputs& inputs)
{
    const u32 count = GetRegisterCount(kind);
    // Kinds counted 0 produce no register, so the registers of the loads that follow them move
    // down.
    if (count == 0)
        return;
    GmVec4* out = Append(buffer, count);
    switch (kind)
    {
    case Dx8Vc_VisualPrCamera:
        SetRows(out, inputs.m_VisualToClip, 4);
        break;
    case Dx8Vc_VisualToCamera:
        SetRows(out, Mat4Of(inputs.m_VisualToCamera), 3);
        break;
    case Dx8Vc_VisualToWorld:
        SetRows(out, Mat4Of(inputs.m_VisualToWorld), 3);
        break;
    case Dx8Vc_VisualToCube1:
        SetCubeRows(out, inputs);
        break;
    case Dx8Vc_SpriteScaleVect:
        out[0] = inputs.m_SpriteVector;
        // For example, slopes of -0.5 to 0.5 give a scale of 0.5, and with a height of 600 the
        // vector is scaled by 0.5/600.
        out[0].Scale(inputs.m_SpriteScale / inputs.m_ViewportHeight);
        break;
    case Dx8Vc_EyeInVisual:
        out[0] = Point(inputs.m_EyeInVisual, 1.f);
        break;
    case Dx8Vc_EyeInWorld:
        out[0] = Point(inputs.m_EyeInWorld, 1.f);
        break;
    case Dx8Vc_LightAmbient:
        out[0] = inputs.m_Ambient;
        // The ambient's w is forced to 1 whatever the input held.
        out[0].w = 1.f;
        break;
    case Dx8Vc_LightD1Rgb:
        out[0] = inputs.m_DirectionalColor;
        out[0].w = 1.f;
        break;
    case Dx8Vc_LightD1Dir:
    {
        GmVec3 d;
        // Rotated by the inverse of WorldToVisual's rotation, then normalised. A zero direction
        // stays zero instead of being divided by zero.
        d.SetInverseRotated(inputs.m_DirectionalDirection, inputs.m_WorldToVisual);
        const f32 squared = d.Dot(d);
        if (squared > DirectionEpsilon)
            d = d * (1.f / std::sqrt(squared));
        out[0] = Point(d, 1.f);
        break;
    }
    case Dx8Vc_LightB1RgbIRad2:
    case Dx8Vc_LightB2RgbIRad2:
    {
        // The B1 kinds read chosen light 0 and the B2 kinds light 1.
        const u32 light = kind == Dx8Vc_LightB1RgbIRad2 ? 0 : 1;
        out[0] = inputs.m_PointColor[light];
        // w holds the inverse squared radius; the default of 25 gives 0.04.
        out[0].w = 1.f / inputs.m_PointRadius2[light];
        break;
    }
    case Dx8Vc_LightB1PosRad2:
    case Dx8Vc_LightB2PosRad2:
    {
        const u32 light = kind == Dx8Vc_LightB1PosRad2 ? 0 : 1;
        // The position in visual space, with the squared radius in w (a range of 4 gives 16).
        out[0] = InVisual(inputs.m_PointPosition[light], inputs, inputs.m_PointRadius2[light]);
        break;
    }
    case Dx8Vc_Time:
        // x is the accumulated time and y the frame's seconds.
        out[0].Set(inputs.m_Time[0], inputs.m_Time[1], 0.f, 1.f);
        break;
    case Dx8Vc_KeyCount:
    {
        // Only the count register is appended for this kind; the positions go to a scratch array
        // and are dropped.
        GmVec4 positions[KeyRegisterCount];
        SetKeyRegisters(out, positions, inputs);
        break;
    }
    case Dx8Vc_KeyPositions:
        // Writes all 30 key registers directly into the appended block.
        SetKeyRegisters(nullptr, out, inputs);
        break;
    case Dx8Vc_DistortGeometry:
    case Dx8Vc_FogBall1:
        // Both kinds send the translation of WorldToVisual.
        out[0] = Point(inputs.m_WorldToVisual.m_Trans, 1.f);
        break;
    case Dx8Vc_Fx1InVisual:
    {
        const GmVec4& fx = CPlugFileVsh::s_Fx1Param;
        // The parameter's xyz is taken as a world point into visual space, and its w is kept.
        out[0] = InVisual({fx.x, fx.y, fx.z}, inputs, fx.w);
        break;
    }
    default: // the fog registers, filled by the fog set-up
        // Covers the kinds that take one register but are not computed here, including
        // VisualToFogTnL and VisualToFogTex0. They are zeroed so that ApplyVertexShader can
        // overwrite the fog register in place.
        out[0].Set(0.f, 0.f, 0.f, 0.f);
        break;
    }
}

GmVec4 GetPixelConstant(u32 kind, const Dx8ConstantInputs& inputs)
{
    // Colours leave with w 1, the Fx values as stored, and FogRGB or any unknown kind as all
    // zeros.
    GmVec4 out{0.f, 0.f, 0.f, 0.f};
    switch (kind)
    {
    case Dx8Pc_LightAmbient:
        out = inputs.m_Ambient;
        break;
    case Dx8Pc_LightD1Rgb:
        out = inputs.m_DirectionalColor;
        break;
    case Dx8Pc_LightB1Rgb:
        out = inputs.m_PointColor[0];
        break;
    case Dx8Pc_LightB2Rgb:
        out = inputs.m_PointColor[1];
        break;
    case Dx8Pc_Fx1Value:
        return CPlugFilePsh::s_Fx1Value;
    case Dx8Pc_Fx2Value:
        return CPlugFilePsh::s_Fx2Value;
    default: // FogRGB: reserved
        return out;
    }
    out.w = 1.f;
    return out;
}

Dx8ConstantInputs Gather(CVisionViewportDx8& viewport, CPlugShader* shader, const Dx8DrawContext& context)
{
    Dx8ConstantInputs in;
    in.m_Shader = shader;
    const GmFrustum* frustum = viewport.GetTopFrustum();
    in.m_IsOrtho = frustum != nullptr && frustum->IsOrtho();
    // For example, slopes of -0.4 and 0.6 give 0.5.
    in.m_SpriteScale =
        in.m_IsOrtho || frustum == nullptr ? 1.f : 0.5f * (frustum->m_MaxSlopeY - frustum->m_MinSlopeY);
    const CHmsViewRect* rect = viewport.GetTopViewRect();
    // A missing rectangle or zero height gives 1, so the sprite scale never divides by zero.
    in.m_ViewportHeight = rect != nullptr && rect->m_Height != 0 ? static_cast<f32>(rect->m_Height) : 1.f;

    if (viewport.m_AmbientLight != nullptr)
    {
        const GmVec3& c = viewport.m_AmbientLight->m_Premultiplied;
        in.m_Ambient.Set(c.x, c.y, c.z, 1.f);
    }
    // Only the first directional light feeds the constants.
    if (!viewport.m_DirectionalLights.empty())
    {
        const SRenderLight& light = viewport.m_DirectionalLights.front().m_Light;
        in.m_DirectionalColor.Set(light.m_Diffuse.r, light.m_Diffuse.g, light.m_Diffuse.b, 1.f);
        in.m_DirectionalDirection.Set(light.m_Direction.x, light.m_Direction.y, light.m_Direction.z);
    }
    for (u32 i = 0; i < 2; ++i)
    {
        const u32 choice = context.m_LightChoices[i];
        // A choice past the ball-light list leaves that slot's defaults: position (0,10,0), black,
        // squared radius 25.
        if (choice >= viewport.m_BallLights.size())
            continue;
        const SRenderLight& light = viewport.m_BallLights[choice].m_Light;
        in.m_PointPosition[i].Set(light.m_Position.x, light.m_Position.y, light.m_Position.z);
        in.m_PointColor[i].Set(light.m_Diffuse.r, light.m_Diffuse.g, light.m_Diffuse.b, 1.f);
        in.m_PointRadius2[i] = light.m_Range * light.m_Range;
    }

    // The context's model state is preferred to the viewport's top one.
    const CHmsModelState* model = context.m_Model != nullptr ? context.m_Model : viewport.GetTopModel();
    if (model != nullptr)
    {
        in.m_VisualToWorld = model->m_WorldLocation;
        in.m_SpriteVector = model->m_SpriteVector;
    }
    // Derived even without a model, from the identity placement.
    in.m_WorldToVisual.SetInverseScaledXYZ(in.m_VisualToWorld);
    const CHmsView* view = viewport.GetTopView();
    const GmIso4 worldToCamera = view != nullptr ? view->m_InverseLocation : GmIso4Identity;
    // Visual to world, then world to camera; without a view, camera space is world space.
    in.m_VisualToCamera.SetProduct(in.m_VisualToWorld, worldToCamera);
    in.m_EyeInWorld = view != nullptr ? view->m_Location.m_Trans : GmVec3{0.f, 0.f, 0.f};
    in.m_EyeInVisual.SetTransformed(in.m_EyeInWorld, in.m_WorldToVisual);
    const CHmsProjectionMatrix* projection = viewport.GetTopProjection();
    // Visual to camera, then the projection; without a projection, the clip matrix stays the
    // camera transform.
    in.m_VisualToClip = Mat4Of(in.m_VisualToCamera);
    if (projection != nullptr)
        in.m_VisualToClip.SetProduct(in.m_VisualToClip, projection->m_Matrix);
    in.m_Time[0] = viewport.m_AccumulatedTime;
    in.m_Time[1] = viewport.m_FrameSeconds;
    return in;
}

CPlugFileVsh* ChooseVertexShader(CPlugShader* shader, u32 pass, bool ortho)
{
    if (shader == nullptr)
        return nullptr;
    // A pass the record adds (the wire pass of SolidWired) runs the last program.
    const u32 count = shader->GetSupportedPassCount();
    // For example, with 2 supported passes, pass 2 or any later pass uses pass 1's program.
    CPlugShaderPass* chosen = count != 0 ? shader->GetSupportedPass(std::min(pass, count - 1)) : nullptr;
    if (chosen == nullptr)
        return nullptr;
    // An orthographic camera takes the pass's ortho program.
    CPlugFile* file = ortho ? chosen->GetVertexShaderOrtho() : chosen->GetVertexShader();
    return file != nullptr && file->IsKindOf(CPlugFileVsh::ClassId) ? static_cast<CPlugFileVsh*>(file)
                                                                    : nullptr;
}

bool ComputeFogRegister(const GmIso4& visualToCamera, u32 formula, GmVec4& out)
{
    // Only formulas from None+1 through Linear give a register.
    if (formula == EHmsFogFormula_None || formula > EHmsFogFormula_Linear)
        return false;
    // The camera's depth in visual space: row 2 of visual-to-camera.
    const GmVec4 plane = Mat4Of(visualToCamera).GetRow(2);
    if (formula == EHmsFogFormula_Linear)
    {
        const f32 start = StateFloat(RenderState_FogStart);
        const f32 end = StateFloat(RenderState_FogEnd);
        const f32 range = end - start;
        // Gives (end - depth) / (end - start). For example, start 10 and end 110 give 0.5 at a
        // depth of 60.
        out = plane;
        out.Scale(-1.f / range);
        out.w = (end - plane.w) / range;
        return true;
    }
    // Any accepted formula other than linear takes this path. Dividing by ln 2 makes 2 raised to
    // the register's dot product equal e^(-density * depth); a density of 0.01 gives a scale of
    // about -0.01443.
    const f32 density = StateFloat(RenderState_FogDensity);
    out = plane;
    out.Scale(static_cast<f32>(-(static_cast<f64>(density) / Ln2)));
    return true;
}

bool UsesVertexFog(const CDx8ShaderRecord& record, const CPlugFileVsh* program)
{
    // The program must load a fog register at all (m_HasFogLoad).
    return program != nullptr && program->m_HasFogLoad != 0 &&
           (program->m_FogMode != FogKindTnL || record.m_SavedFogEnable != 0);
}

u32 GetVertexFogFormula(CVisionViewportDx8& viewport, const CDx8ShaderRecord& record,
                        const CPlugFileVsh* program)
{
    const CHmsZone* zone = viewport.m_CurrentZone;
    // Without a current zone, the formula is 0 even with vertex fog.
    return zone != nullptr && UsesVertexFog(record, program) ? zone->GetFogFormula() : 0;
}

void ApplyVertexShader(CVisionViewportDx8& viewport, const CDx8ShaderRecord& record, CPlugFileVsh* program,
                       const Dx8ConstantInputs& inputs, Dx8ConstantBuffer& buffer, u32 first, u32 vertexCount)
{
    if (program == nullptr)
        return;
    const bool vertexFog = UsesVertexFog(record, program);
    // The device's fog enable is on only for fog mode 2 with vertex fog; every other case turns it
    // off.
    Dx8StateCache::SetRenderState(RenderState_FogEnable,
                                  program->m_FogMode == FogKindTnL && vertexFog ? 1 : 0);
    const u32 formula = GetVertexFogFormula(viewport, record, program);
    if (vertexFog)
    {
        // With vertex fog, both device fog modes are set to none.
        Dx8StateCache::SetRenderState(RenderState_FogVertexMode, RenderFog_None);
        Dx8StateCache::SetRenderState(RenderState_FogTableMode, RenderFog_None);
        // Only a register this draw appended: the index comes from a data file.
        const s32 index = program->m_FogRegister;
        GmVec4 fog;
        // The index counts from first and must fall within this draw's vertex registers. For
        // example, first 12, vertexCount 11 and index 10 write register 22.
        if (index >= 0 && static_cast<u32>(index) < vertexCount && first + vertexCount <= buffer.GetCount() &&
            ComputeFogRegister(inputs.m_VisualToCamera, formula, fog))
            buffer[first + static_cast<u32>(index)] = fog;
    }
    // The variants are made on a program's first use, then looked up again.
    if (viewport.FindVertexShaderVariants(program) == nullptr)
        viewport.VertexShaderAdd(program);
    Dx8VertexShaderVariants* variants = viewport.FindVertexShaderVariants(program);
    CRenderDevice* device = viewport.GetDevice();
    if (variants == nullptr || device == nullptr)
        return;
    // Software processing is used when the cache's software state is set or the viewport lacks
    // vertex-shader support.
    const bool software =
        Dx8StateCache::GetRenderState(CVisionViewportDx8::State_SoftwareVertexProcessing) != 0 ||
        !viewport.m_AreVertexShadersSupported;
    variants->Apply(device, viewport.m_DrawState.m_ElementMask, formula, software);
}

void Compute(CVisionViewportDx8& viewport, const CDx8ShaderRecord& record, const Dx8ConstantInputs& inputs,
             u32 pass, Dx8ConstantBuffer& buffer, u32& vertexCount, u32& pixelCount)
{
    vertexCount = 0;
    pixelCount = 0;
    CRenderDevice* device = viewport.GetDevice();
    // Registers of earlier passes stay below first; this pass appends after them.
    const u32 first = buffer.GetCount();
    CPlugFileVsh* program = nullptr;
    // Records of kind ParkSI, and records without the vertex-shader-pass flag, append no vertex
    // registers and keep program null. Their pixel constants are still handled.
    if (record.HasFlag(CDx8ShaderRecord::Flag_VertexShaderPass) &&
        record.GetKind() != CDx8ShaderRecord::Kind_ParkSI)
    {
        program = ChooseVertexShader(inputs.m_Shader, pass, inputs.m_IsOrtho);
        auto appendLayout = [&](const u32* kinds, u32 count)
        {
            for (u32 i = 0; i < count; ++i)
                AppendVertexConstant(buffer, kinds[i], inputs);
        };
        // The built-in kinds follow their fixed layouts whatever the program loads: Sprite takes 6
        // registers, ParkEnv 16 and Build 14. Other kinds follow the program's loads in order.
        switch (record.GetKind())
        {
        case CDx8ShaderRecord::Kind_Sprite:
            appendLayout(SpriteLayout, static_cast<u32>(std::size(SpriteLayout)));
            break;
        case CDx8ShaderRecord::Kind_ParkEnv:
            appendLayout(ParkEnvLayout, static_cast<u32>(std::size(ParkEnvLayout)));
            break;
        case CDx8ShaderRecord::Kind_Build:
            appendLayout(BuildLayout, static_cast<u32>(std::size(BuildLayout)));
            break;
        default:
            if (program != nullptr)
                for (const CPlugFileVsh::SLoad& load : program->m_Loads)
                    AppendVertexConstant(buffer, load.m_LoadIndex, inputs);
            break;
        }
        vertexCount = buffer.GetCount() - first;
        // Runs after appending so that the fog register can be overwritten before the registers
        // are sent.
        ApplyVertexShader(viewport, record, program, inputs, buffer, first, vertexCount);
        if (device != nullptr && vertexCount != 0)
            device->SetVertexShaderConstant(0, buffer.GetData() + first, vertexCount);
    }
    const CPlugFilePsh* pixel = PixelShaderOf(inputs.m_Shader, pass);
    // Without a pixel program, or with one that loads nothing, pixelCount stays 0.
    if (pixel == nullptr || pixel->m_Loads.GetCount() == 0)
        return;
    const u32 pixelFirst = buffer.GetCount();
    for (const CPlugFilePsh::SLoad& load : pixel->m_Loads)
        *Append(buffer, 1) = GetPixelConstant(load.m_LoadIndex, inputs);
    pixelCount = buffer.GetCount() - pixelFirst;
    if (device != nullptr)
        device->SetPixelShaderConstant(0, buffer.GetData() + pixelFirst, pixelCount);
}
} // namespace Dx8ShaderConstants
