// Dx8ShadowPass: the fixed-function, level-of-detail and vertex-program
// forms of a receiver's shadow pass.
#include "vision/Dx8ShadowPass.h"

#include "foundation/base/Log.h"
#include "geometry/PlugVertex.h"
#include "hms/HmsCorpusLight.h"
#include "hms/HmsShadowGroup.h"
#include "light/GxLightBall.h"
#include "platform/render/RenderResult.h"
#include "vision/Dx8DrawContext.h"
#include "vision/Dx8RenderMatrix.h"
#include "vision/Dx8StateCache.h"
#include "vision/Dx8VertexShaderVariants.h"
#include "vision/ShadowRecord.h"
#include "vision/VisionViewportDx8.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Dx8ShadowPass
{
namespace
{
// Holds the state that Begin, the draw functions and End share across receivers: the mode, the
// next free texture stage, the last caster, the reapply flag, whether the last caster had a depth
// texture, and the outcome of the smooth-shadow try.
SState s_State;

// Texture coordinate flags for projected coordinates of three or four components.
constexpr u32 Projected3 = RenderTtff_Count3 | RenderTtff_Projected;
constexpr u32 Projected4 = RenderTtff_Count4 | RenderTtff_Projected;

// The matrices are built in column form and transposed into the row form sent to the device;
// without a device nothing is sent.
void SendTextureMatrix(CVisionViewportDx8& viewport, u32 stage, const GmMat4& columnForm)
{
    CRenderDevice* device = viewport.GetDevice();
    if (device == nullptr)
        return;
    GmMat4 rowForm;
    rowForm.SetTranspose(columnForm);
    device->SetTransform(RenderTransform_Texture0 + stage, Dx8RenderMatrix(rowForm));
}

// Only row 0 carries the caster's ramp row; rows 1 and 2 are zeroed, and row 3 keeps its identity
// values.
GmMat4 RampMatrix(const Dx8ShadowGroupRecord& caster, const GmIso4& cameraToWorld)
{
    GmMat4 ramp = GmMat4Identity;
    ramp.SetRow(0, RampRow(caster, cameraToWorld));
    ramp.SetRow(1, {0.f, 0.f, 0.f, 0.f});
    ramp.SetRow(2, {0.f, 0.f, 0.f, 0.f});
    return ramp;
}

// Null when the caster has no light.
const GxLight* CasterLight(const Dx8ShadowGroupRecord& caster)
{
    return caster.m_Light != nullptr ? caster.m_Light->GetGxLight() : nullptr;
}

// The temporary point light of a caster whose light is a ball light (set
// when asked, enabled for the draw) and c0 of the smooth programs.
void LightAndFirstConstant(CVisionViewportDx8& viewport, const Dx8ShadowGroupRecord& caster, bool setLight,
                           bool& lightOn)
{
    CRenderDevice* device = viewport.GetDevice();
    const GxLight* light = CasterLight(caster);
    f32 f = 1.f;
    lightOn = false;
    // Only a ball light with a depth texture gets the point light and a falloff f. f is 1 at the
    // light and 0 at or beyond the radius: a caster centre 3 from a light of radius 6 gives 1 -
    // 9/36 = 0.75.
    if (light != nullptr && light->GetLightType() == GxLight::Kind_Ball && caster.HasDepthTexture())
    {
        const auto* ball = static_cast<const GxLightBall*>(light);
        GmVec3 position{};
        caster.m_Light->GetPointPosition(position);
        if (setLight && device != nullptr)
        {
            SRenderLight point{};
            point.m_Type = RenderLight_Point;
            point.m_Diffuse = {1.f, 1.f, 1.f, 1.f};
            point.m_Position = {position.x, position.y, position.z};
            point.m_Range = 1.8446743e19f;
            point.m_Attenuation0 = 1.f;
            // The light is set only when asked (on a reapply or a new caster), but it is enabled
            // for every draw; lightOn tells LightOff to turn it off again.
            device->SetLight(ShadowLightIndex, point);
        }
        if (device != nullptr)
            device->LightEnable(ShadowLightIndex, 1);
        lightOn = true;
        const GmVec3 d = caster.m_CasterBox.m_Center - position;
        const f32 r2 = ball->m_Radius * ball->m_Radius;
        f = r2 > 0.f ? std::max(0.f, 1.f - d.Dot(d) / r2) : 0.f;
    }
    // m is the light's brightest colour channel, and c0's RGB is 1 - m f. A maximum channel of 0.8
    // with f 0.75 gives 0.4. Any other light, or a caster without a depth texture, keeps f at 1,
    // giving 1 - m; with no light, c0 is 1.
    const f32 m = light != nullptr ? std::max({light->m_Color.x, light->m_Color.y, light->m_Color.z}) : 0.f;
    const f32 c0[4] = {1.f - m * f, 1.f - m * f, 1.f - m * f, -0.1f};
    if (device != nullptr)
        device->SetPixelShaderConstant(0, c0, 1);
}

void LightOff(CVisionViewportDx8& viewport, bool lightOn)
{
    if (lightOn && viewport.GetDevice() != nullptr)
        viewport.GetDevice()->LightEnable(ShadowLightIndex, 0);
}

void Draw(CVisionViewportDx8& viewport, Dx8DrawContext& context)
{
    viewport.DrawVisual(context.m_VisualRecord, context.m_ClipPlaneMask);
}

// Validates the smooth configuration once a run; on failure smooth shadows
// are off for good and the log says why.
void TrySmooth(CVisionViewportDx8& viewport)
{
    // Cleared first, so the validation runs once even when it fails.
    s_State.m_SmoothToTry = false;
    CRenderDevice* device = viewport.GetDevice();
    u32 passes = 0;
    // Without a device, the check counts as a failure.
    const RenderResult result = device != nullptr ? device->ValidateDevice(passes) : RenderErr_InvalidCall;
    if (RenderSucceeded(result))
    {
        s_State.m_SmoothWorks = true;
        return;
    }
    s_State.m_SmoothWorks = false;
    LogLine.Clear();
    LogLine << "Device does not supports smooth shadows => switching to plain shadows\r\n";
    LogLine << "\tDxErrorString = " << RenderResultName(result) << "\r\n";
    LogLine << "\tDxErrorDescription = " << RenderResultDescription(result) << "\r\n";
    LogFlush();
}
} // namespace

SState& GetState()
{
    return s_State;
}

// Replaces the whole shared state with a default-constructed one.
void ResetState()
{
    s_State = SState();
}

// Combines camera-to-world with the caster's own texture matrix when it has one, and otherwise
// with the projection of the given level; level plays no part for a caster with its own matrix.
GmMat4 ShadowTextureMatrix(const Dx8ShadowGroupRecord& caster, const GmIso4& cameraToWorld, u32 level)
{
    GmMat4 toWorld;
    toWorld.SetIso4(cameraToWorld);
    GmMat4 out;
    out.SetProduct(toWorld,
                   caster.HasOwnMatrix() ? caster.m_TextureMatrix : caster.GetLevelProjection(level));
    return out;
}

// Row 3, the projective w, moves into row 2, and row 3 becomes (0, 0, 0, 1), so that three
// projected coordinates divide by w.
GmMat4 MoveProjectiveOutput(const GmMat4& matrix)
{
    GmMat4 out = matrix;
    out.SetRow(2, matrix.GetRow(3));
    out.SetRow(3, {0.f, 0.f, 0.f, 1.f});
    return out;
}

// s scales the depth by 0.2 over the caster's largest extent, k shifts it by the ramp start, and
// 1/RampWidth is added last. For example, extent 10, ramp start 2 and depth w 7 give a w term of
// 0.02 * 5 + 1/RampWidth.
GmVec4 RampRow(const Dx8ShadowGroupRecord& caster, const GmIso4& frameToWorld)
{
    // Depth along the caster's axis: the third row of the light's inverse,
    // after the frame's placement.
    GmIso4 toLight;
    toLight.SetProduct(frameToWorld, caster.m_LightInverse);
    GmMat4 m;
    m.SetIso4(toLight);
    const GmVec4 depth = m.GetRow(2);
    const f32 s = 0.2f / caster.GetLargestExtent();
    const f32 k = caster.GetRampStart();
    return {s * depth.x, s * depth.y, s * depth.z,
            s * (depth.w - k) + 1.f / static_cast<f32>(Dx8ShadowResources::RampWidth)};
}

// A caster whose group id is negative or beyond the viewport's shadow groups gets equal factors of
// 1/3 for all three levels.
void LevelFactors(CVisionViewportDx8& viewport, const Dx8ShadowGroupRecord& caster, f32 out[3])
{
    CExactArray<CHmsShadowGroup>& groups = viewport.GetShadowGroups();
    const bool inTable = caster.m_GroupId >= 0 && static_cast<u32>(caster.m_GroupId) < groups.GetCount();
    for (u32 i = 0; i < 3; ++i)
        out[i] = inTable ? groups[static_cast<u32>(caster.m_GroupId)].m_LodFactors[i] : 1.f / 3.f;
}

// The vertex program always draws with the ramp; fixed function does so only once smooth shadows
// have been validated and work.
bool DrawsWithRamp(bool vertexProgram)
{
    return vertexProgram || (s_State.m_SmoothWorks && !s_State.m_SmoothToTry);
}

// A first call since End, a change of mode, or a change in whether the caster has a depth texture
// sets m_Reapply, so the next draw applies its stage sets again. The stage counter restarts at 0.
void Begin(bool vertexProgram, bool hasDepthTexture)
{
    const u32 mode = vertexProgram ? Mode_VertexProgram : Mode_Fixed;
    const u32 depth = hasDepthTexture ? 1u : 0u;
    if (s_State.m_Mode == Mode_None || s_State.m_Mode != mode || s_State.m_PreviousDepth != depth)
        s_State.m_Reapply = true;
    s_State.m_PreviousDepth = depth;
    s_State.m_NextStage = 0;
    s_State.m_Mode = mode;
}

void DrawFixed(CVisionViewportDx8& viewport, const Dx8ShadowGroupRecord& caster, const GmIso4& cameraToWorld,
               Dx8DrawContext& context)
{
    // Casters with depth levels go through DrawLod, which applies its set on every call. Only the
    // previous caster is recorded here, and m_Reapply is left as it is.
    if (caster.HasDepthLevels())
    {
        DrawLod(viewport, caster, cameraToWorld, context);
        s_State.m_PreviousCaster = &caster;
        return;
    }
    Dx8ShadowResources& resources = viewport.m_ShadowResources;
    const bool reapply = s_State.m_Reapply;
    // Texture matrices are sent only on a reapply or when the caster differs from the previous
    // one; otherwise the stages keep the matrices already sent.
    const bool casterChanged = reapply || s_State.m_PreviousCaster != &caster;
    // On a reapply the ramp comes from GetRamp; otherwise the bitmap already held is used, and it
    // is checked for null before use.
    CPlugBitmap* ramp = reapply ? resources.GetRamp() : resources.m_Ramp.Get();
    const bool depth = caster.HasDepthTexture();

    // The shadow texture (or the first depth texture) and its matrix.
    const u32 shadowStage = s_State.m_NextStage++;
    if (CPlugBitmap* shadow = depth ? caster.GetDepthBitmap(0) : caster.GetShadowBitmap())
        viewport.SetTexture(shadow, shadowStage);
    if (casterChanged)
    {
        GmMat4 matrix = ShadowTextureMatrix(caster, cameraToWorld, 0);
        // A depth texture uses four projected coordinates. Otherwise w is moved to the third
        // output, and a parallel caster without its own matrix takes plain two coordinates while
        // any other takes three projected ones.
        u32 flags = Projected4;
        if (!depth)
        {
            matrix = MoveProjectiveOutput(matrix);
            flags = caster.IsParallel() && !caster.HasOwnMatrix() ? u32(RenderTtff_Count2) : Projected3;
        }
        SendTextureMatrix(viewport, shadowStage, matrix);
        Dx8StateCache::SetStageState(shadowStage, RenderStage_TextureTransformFlags, flags);
    }

    bool lightOn = false;
    // Taken before TrySmooth clears m_SmoothToTry.
    const bool firstTry = s_State.m_SmoothToTry;
    // The smooth path runs when smooth shadows work or have not been tried yet; the first draw
    // applies the smooth set and then validates it.
    if (s_State.m_SmoothWorks || s_State.m_SmoothToTry)
    {
        const u32 rampStage = s_State.m_NextStage++;
        if (reapply)
        {
            if (depth)
                resources.m_Smooth.Apply();
            else
                resources.m_SmoothPlain.Apply();
        }
        if (depth)
            LightAndFirstConstant(viewport, caster, reapply || casterChanged, lightOn);
        if (ramp != nullptr)
            viewport.SetTexture(ramp, rampStage);
        Dx8StateCache::SetStageState(rampStage, RenderStage_TextureTransformFlags, RenderTtff_Count2);
        if (casterChanged)
            SendTextureMatrix(viewport, rampStage, RampMatrix(caster, cameraToWorld));
        // When validation fails, the ramp stage is given back and its texture cleared. The plain
        // set is then applied for the stage left, index 0, the shadow texture alone.
        if (firstTry)
        {
            TrySmooth(viewport);
            if (!s_State.m_SmoothWorks)
            {
                // The ramp's stage is given back and the plain set serves.
                --s_State.m_NextStage;
                Dx8StateCache::SetStageTexture(nullptr, rampStage);
                resources.GetPlain(s_State.m_NextStage - 1).Apply();
            }
        }
    }
    else if (reapply)
        resources.GetPlain(s_State.m_NextStage - 1).Apply();

    Draw(viewport, context);
    // The stage counter restarts and the light goes off. m_Reapply is cleared so the next receiver
    // in the same mode keeps the applied states.
    s_State.m_NextStage = 0;
    LightOff(viewport, lightOn);
    s_State.m_Reapply = false;
    s_State.m_PreviousCaster = &caster;
}

// Applies the smooth level-of-detail set and sends every matrix on each call. The three depth
// levels go to stages 0, 2 and 3, and the ramp goes to stage 1.
void DrawLod(CVisionViewportDx8& viewport, const Dx8ShadowGroupRecord& caster, const GmIso4& cameraToWorld,
             Dx8DrawContext& context)
{
    Dx8ShadowResources& resources = viewport.m_ShadowResources;
    resources.m_SmoothLod.Apply();
    static constexpr u32 DepthStages[3] = {0, 2, 3};
    for (u32 level = 0; level < 3; ++level)
    {
        const u32 stage = DepthStages[level];
        if (CPlugBitmap* bitmap = caster.GetDepthBitmap(level))
            viewport.SetTexture(bitmap, stage);
        SendTextureMatrix(viewport, stage, ShadowTextureMatrix(caster, cameraToWorld, level));
    }
    bool lightOn = false;
    LightAndFirstConstant(viewport, caster, true, lightOn);
    f32 w[3];
    LevelFactors(viewport, caster, w);
    // Pixel constants c1 to c3: c1 is (0.5, 0.5, 0.5, w0), while c2 and c3 carry w1 and w2 in
    // their fourth component only. c0 comes from LightAndFirstConstant.
    const f32 constants[12] = {0.5f, 0.5f, 0.5f, w[0], 0.f, 0.f, 0.f, w[1], 0.f, 0.f, 0.f, w[2]};
    if (CRenderDevice* device = viewport.GetDevice())
        device->SetPixelShaderConstant(1, constants, 3);
    if (CPlugBitmap* ramp = resources.GetRamp())
        viewport.SetTexture(ramp, 1);
    SendTextureMatrix(viewport, 1, RampMatrix(caster, cameraToWorld));
    Draw(viewport, context);
    s_State.m_NextStage = 0;
    LightOff(viewport, lightOn);
}

// Returns false without drawing when there is no compiled program for the caster's kind or no
// device, or when the program's variants cannot be applied; m_Reapply then stays set for the next
// receiver.
bool DrawVertexProgram(CVisionViewportDx8& viewport, const Dx8ShadowGroupRecord& caster,
                       const GmMat4& visualToClip, const GmIso4& model, Dx8DrawContext& context)
{
    Dx8ShadowResources& resources = viewport.m_ShadowResources;
    const bool depth = caster.HasDepthTexture();
    CPlugFileVsh* program = depth ? resources.m_VertexProgram.Get() : resources.m_ShadowSmoothProgram.Get();
    CRenderDevice* device = viewport.GetDevice();
    if (program == nullptr || program->m_IsCompiled == 0 || device == nullptr)
        return false;
    if (s_State.m_Reapply)
    {
        // Called on a reapply before the ramp is read through m_Ramp.Get() below, as DrawFixed
        // does.
        resources.GetRamp();
        resources.m_VertexProgramSet.Apply();
        // The program is added to the viewport only when it has no variants there yet, and the
        // variants are then looked up again.
        if (viewport.FindVertexShaderVariants(program) == nullptr)
            viewport.VertexShaderAdd(program);
        Dx8VertexShaderVariants* variants = viewport.FindVertexShaderVariants(program);
        // Software processing is used when the state cache says so or when the viewport lacks
        // vertex-shader support.
        const bool software =
            Dx8StateCache::GetRenderState(CVisionViewportDx8::State_SoftwareVertexProcessing) != 0 ||
            !viewport.m_AreVertexShadersSupported;
        if (variants == nullptr || !variants->Apply(device, viewport.m_DrawState.m_ElementMask, 0, software))
            return false;
        // A depth caster turns alpha testing off.
        if (depth)
            Dx8StateCache::SetRenderState(RenderState_AlphaTestEnable, 0);
        s_State.m_Reapply = false;
    }
    // The visual-to-clip rows go with every receiver.
    device->SetVertexShaderConstant(0, visualToClip.m, 4);

    // The shadow texture takes stage 0 and the ramp stage 1, since each draw leaves m_NextStage at
    // 0.
    const u32 shadowStage = s_State.m_NextStage++;
    if (CPlugBitmap* shadow = depth ? caster.GetDepthBitmap(0) : caster.GetShadowBitmap())
        viewport.SetTexture(shadow, shadowStage);
    const u32 rampStage = s_State.m_NextStage++;
    if (CPlugBitmap* ramp = resources.m_Ramp.Get())
        viewport.SetTexture(ramp, rampStage);

    GmMat4 modelMatrix;
    modelMatrix.SetIso4(model);
    GmMat4 toShadow;
    toShadow.SetProduct(modelMatrix,
                        caster.HasOwnMatrix() ? caster.m_TextureMatrix : caster.GetLevelProjection(0));
    GmVec4 rows[5];
    // A depth caster sends rows 0 to 2 to c4 to c6 and row 3 to c8; a plain caster sends rows 0, 1
    // and 3 to c4 to c6. Either way, the ramp row built from the model goes to c7.
    if (depth)
    {
        rows[0] = toShadow.GetRow(0);
        rows[1] = toShadow.GetRow(1);
        rows[2] = toShadow.GetRow(2);
        device->SetVertexShaderConstant(4, rows, 3);
        rows[3] = toShadow.GetRow(3);
        device->SetVertexShaderConstant(8, &rows[3], 1);
    }
    else
    {
        rows[0] = toShadow.GetRow(0);
        rows[1] = toShadow.GetRow(1);
        rows[2] = toShadow.GetRow(3);
        device->SetVertexShaderConstant(4, rows, 3);
    }
    rows[4] = RampRow(caster, model);
    device->SetVertexShaderConstant(7, &rows[4], 1);
    Draw(viewport, context);
    s_State.m_NextStage = 0;
    s_State.m_PreviousCaster = &caster;
    return true;
}

void End()
{
    if (s_State.m_Mode == Mode_None)
        return;
    s_State.m_NextStage = 0;
    s_State.m_Mode = Mode_None;
}
} // namespace Dx8ShadowPass

namespace Dx8ShadowPass
{
namespace
{
// A half-space n.p + d >= 0 with a unit normal.
struct SHalfSpace
{
    GmVec3 m_N;
    f32 m_D;
};

// Divides n and d by the same length so that n.p + d stays a true distance; a near-zero normal
// gives false.
bool MakeHalfSpace(const GmVec3& n, f32 d, SHalfSpace& out)
{
    const f32 length = n.GetLength();
    if (!(length > 1e-12f))
        return false;
    out = {n * (1.f / length), d / length};
    return true;
}

// The point where three planes meet (false when two are nearly parallel).
bool MeetPoint(const SHalfSpace& a, const SHalfSpace& b, const SHalfSpace& c, GmVec3& out)
{
    const GmVec3 bc = b.m_N.Cross(c.m_N);
    const f32 det = a.m_N.Dot(bc);
    if (std::fabs(det) < 1e-6f)
        return false;
    const GmVec3 ca = c.m_N.Cross(a.m_N);
    const GmVec3 ab = a.m_N.Cross(b.m_N);
    out = (bc * -a.m_D + ca * -b.m_D + ab * -c.m_D) * (1.f / det);
    return true;
}
} // namespace

// Bounds on screen the volume where the receiver box meets the slab 0 <= u <= 1, 0 <= v <= 1 of
// the texture's first two rows. It returns Whole, with area equal to the viewport, whenever no
// bound can be made, Nothing when the bound falls outside the viewport, and Part otherwise.
EShadowArea ShadowArea(const GmMat4& zoneToTexture, const GmBox& receiverBox, const GmMat4& zoneToClip,
                       const SRenderViewport& viewport, SRenderViewport& area)
{
    area = viewport;
    if (viewport.m_Width == 0 || viewport.m_Height == 0)
        return EShadowArea::Whole;
    // The receiver's box and the texture's square: 6 + 4 half-spaces.
    std::array<SHalfSpace, 10> spaces{};
    u32 count = 0;
    const GmVec3 lo = receiverBox.m_Center - receiverBox.m_HalfSize;
    const GmVec3 hi = receiverBox.m_Center + receiverBox.m_HalfSize;
    const GmVec3 axes[3] = {{1.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, {0.f, 0.f, 1.f}};
    const f32 los[3] = {lo.x, lo.y, lo.z};
    const f32 his[3] = {hi.x, hi.y, hi.z};
    for (u32 i = 0; i < 3; ++i)
    {
        spaces[count++] = {axes[i], -los[i]};
        spaces[count++] = {axes[i] * -1.f, his[i]};
    }
    for (u32 row = 0; row < 2; ++row)
    {
        const GmVec4 r = zoneToTexture.GetRow(row);
        const GmVec3 n{r.x, r.y, r.z};
        if (!MakeHalfSpace(n, r.w, spaces[count]) || !MakeHalfSpace(n * -1.f, 1.f - r.w, spaces[count + 1]))
            return EShadowArea::Whole;
        count += 2;
    }

    // The corners of the volume both bound: where three planes meet inside
    // all the others.
    const f32 slack = 1e-3f * (1.f + receiverBox.m_HalfSize.GetLength());
    const f32 halfW = static_cast<f32>(viewport.m_Width) * 0.5f;
    const f32 halfH = static_cast<f32>(viewport.m_Height) * 0.5f;
    f32 x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    u32 corners = 0;
    // Every triple of the ten planes, 120 in all, is tried; a meeting point inside all the
    // half-spaces is a corner of the convex volume.
    for (u32 a = 0; a < count; ++a)
        for (u32 b = a + 1; b < count; ++b)
            for (u32 c = b + 1; c < count; ++c)
            {
                GmVec3 p;
                if (!MeetPoint(spaces[a], spaces[b], spaces[c], p))
                    continue;
                bool inside = true;
                for (u32 k = 0; k < count && inside; ++k)
                    inside = spaces[k].m_N.Dot(p) + spaces[k].m_D >= -slack;
                if (!inside)
                    continue;
                const GmVec4 q{p.x, p.y, p.z, 1.f};
                const f32 w = zoneToClip.GetRow(3).Dot(q);
                // A corner at or behind the camera plane cannot be projected, so the whole
                // viewport is used.
                if (!(w > 1e-4f))
                    return EShadowArea::Whole;
                // Clip x from -1 to 1 maps to 0 to width, and clip y from 1 to -1 maps to 0 to
                // height, so pixel y runs downward.
                const f32 x = halfW * (1.f + zoneToClip.GetRow(0).Dot(q) / w);
                const f32 y = halfH * (1.f - zoneToClip.GetRow(1).Dot(q) / w);
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
                ++corners;
            }
    // With no corner found, nothing bounds the volume, so the whole viewport is used.
    if (corners == 0)
        return EShadowArea::Whole;
    // A pixel of margin each side, within the viewport.
    const f32 width = static_cast<f32>(viewport.m_Width);
    const f32 height = static_cast<f32>(viewport.m_Height);
    // Corners spanning x from 10.3 to 20.6 give left 9 and right 22 after the margin and clamp.
    const f32 left = std::max(0.f, std::floor(x0) - 1.f);
    const f32 top = std::max(0.f, std::floor(y0) - 1.f);
    const f32 right = std::min(width, std::ceil(x1) + 1.f);
    const f32 bottom = std::min(height, std::ceil(y1) + 1.f);
    if (!(right > left) || !(bottom > top))
        return EShadowArea::Nothing;
    area.m_X = viewport.m_X + static_cast<u32>(left);
    area.m_Y = viewport.m_Y + static_cast<u32>(top);
    area.m_Width = static_cast<u32>(right - left);
    area.m_Height = static_cast<u32>(bottom - top);
    // A rectangle as large as the viewport counts as Whole.
    if (area.m_Width == viewport.m_Width && area.m_Height == viewport.m_Height)
        return EShadowArea::Whole;
    return EShadowArea::Part;
}
} // namespace Dx8ShadowPass

namespace Dx8ShadowPass
{
// Works on a row-major grid of columns by rows vertices. For each vertex row it stores the lowest
// and highest pixel y as a lo, hi pair; a vertex at or behind the camera plane makes that row's
// span unbounded.
void GridRowSpans(const CPlugVertex* vertices, u32 columns, u32 rows, const GmMat4& visualToClip, f32 height,
                  std::vector<f32>& spans)
{
    spans.assign(2 * static_cast<size_t>(rows), 0.f);
    const GmVec4 ys = visualToClip.GetRow(1);
    const GmVec4 ws = visualToClip.GetRow(3);
    const f32 half = height * 0.5f;
    for (u32 row = 0; row < rows; ++row)
    {
        f32 lo = 1e30f, hi = -1e30f;
        const CPlugVertex* v = vertices + static_cast<size_t>(row) * columns;
        for (u32 col = 0; col < columns; ++col)
        {
            const GmVec4 q{v[col].m_Position.x, v[col].m_Position.y, v[col].m_Position.z, 1.f};
            const f32 w = ws.Dot(q);
            if (!(w > 1e-4f))
            {
                lo = -1e30f;
                hi = 1e30f;
                break;
            }
            const f32 y = half * (1.f - ys.Dot(q) / w);
            lo = std::min(lo, y);
            hi = std::max(hi, y);
        }
        spans[2 * row] = lo;
        spans[2 * row + 1] = hi;
    }
}

// Cell row k lies between vertex rows k and k+1 and is in when the union of their spans meets top
// to bottom. The result runs from the first such cell row to the last, any gaps included; fewer
// than two vertex rows give count 0.
void GridCellRowsIn(const std::vector<f32>& spans, f32 top, f32 bottom, u32& first, u32& count)
{
    first = 0;
    count = 0;
    const u32 rows = static_cast<u32>(spans.size() / 2);
    u32 last = 0;
    for (u32 k = 0; k + 1 < rows; ++k)
    {
        const f32 lo = std::min(spans[2 * k], spans[2 * k + 2]);
        const f32 hi = std::max(spans[2 * k + 1], spans[2 * k + 3]);
        if (hi < top || lo > bottom)
            continue;
        if (count == 0)
            first = k;
        last = k;
        count = 1;
    }
    if (count != 0)
        count = last - first + 1;
}

// For example, 4 columns give 10 indices per row; first 1 with count 2 gives start 10 and end 28,
// so 16 triangles. An end before start + 3 would hold no triangle.
void GridStripPart(u32 columns, u32 first, u32 count, u32& start, u32& primitives)
{
    // Cell row k starts at k (2 columns + 2): the first row's pairs, then
    // for each next row its degenerate pair and its own pairs.
    const u32 rowIndices = 2 * columns + 2;
    start = first * rowIndices;
    const u32 end = (first + count - 1) * rowIndices + 2 * columns;
    primitives = count != 0 && end >= start + 3 ? end - start - 2 : 0;
}
} // namespace Dx8ShadowPass

namespace Dx8ShadowPass
{
// True when the box, placed by location, lies wholly on the positive side of any plane, that is,
// when its centre's distance exceeds the reach of the box's half-sizes projected on the normal.
bool BoxOutsidePlanes(const GmBox& box, const GmIso4& location, const GmPlane* planes, u32 count)
{
    GmVec3 centre;
    centre.SetTransformed(box.m_Center, location);
    const GmVec3 axes[3] = {location.m_Rot.GetColumn(0), location.m_Rot.GetColumn(1),
                            location.m_Rot.GetColumn(2)};
    for (u32 i = 0; i < count; ++i)
    {
        const GmVec3& n = planes[i].m_Normal;
        const f32 reach = std::fabs(n.Dot(axes[0])) * box.m_HalfSize.x +
                          std::fabs(n.Dot(axes[1])) * box.m_HalfSize.y +
                          std::fabs(n.Dot(axes[2])) * box.m_HalfSize.z;
        // The comparison is strict, so a box touching the plane is not outside.
        if (n.Dot(centre) + planes[i].m_D > reach)
            return true;
    }
    return false;
}

// Gives 1 up to start, 0 from end on, and a linear ramp in between; an end of zero or less
// disables the fade. For example, start 10, end 20 and distance 15 give 0.5. With end <= start,
// any distance below end gives 1.
f32 ShadowFade(f32 distance, f32 start, f32 end)
{
    if (!(end > 0.f))
        return 1.f;
    if (distance >= end)
        return 0.f;
    if (distance <= start || !(end > start))
        return 1.f;
    return (end - distance) / (end - start);
}
} // namespace Dx8ShadowPass
