// The per-draw steps of drawing a visual with a shader record: lights,
// world matrices, animated texture values, texture matrices and the
// double-sided second draw.
#include "vision/Dx8DrawSteps.h"

#include "geometry/GmIso4.h"
#include "hms/HmsViewRecords.h"
#include "platform/render/RenderTypes.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapAddress.h"
#include "plug/shader/PlugShaderEnums.h"
#include "plug/visual/PlugVisual.h"
#include "vision/Dx8Color.h"
#include "vision/Dx8DrawContext.h"
#include "vision/Dx8RenderMatrix.h"
#include "vision/Dx8StateCache.h"
#include "vision/Dx8VisualRecord.h"
#include "vision/VisionViewportDx8.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace
{
// Values sent to the device or compared with the address's generation code: the two vertex-blend
// states, and generation codes handled beside the GxUVGenerate names.
enum : u32
{
    VertexBlend_Disable = 0,
    VertexBlend_0Weights = 256,
    // GenerateUV values beyond those the shader enums name.
    Generate_CameraVertex = 1,
    Generate_WorldVertexXY = 3,
    Generate_WorldVertexXZ = 4,
    Generate_WorldVertexYZ = 5,
    Generate_WorldNormal = 7,
    Generate_CameraReflectionVector = 8,
    Generate_WorldNormalNeg = 10,
    Generate_WaterReflectionVector = 11,
    Generate_Hack1Vertex = 12,
};

// Goes through the transposed form so that the matrix rows carry the axes and the last row carries
// the translation. This is the row-vector layout that Then and the texture matrices below expect.
GmMat4 DeviceMatrix(const GmIso4& iso)
{
    GmMat4 m;
    m.SetIso4Transposed(iso);
    return m;
}

// a then b, in the row-vector form: the plain product a b.
GmMat4 Then(const GmMat4& a, const GmMat4& b)
{
    // Each output entry is row r of a dotted with column c of b, with entries stored row by row at
    // index 4*r+c.
    GmMat4 out;
    for (u32 r = 0; r < 4; ++r)
        for (u32 c = 0; c < 4; ++c)
        {
            f32 sum = 0.f;
            for (u32 k = 0; k < 4; ++k)
                sum += a.m[4 * r + k] * b.m[4 * k + c];
            out.m[4 * r + c] = sum;
        }
    return out;
}

// Fills the entries row by row from the list, which must hold at most 16 values. Entries past the
// list's end keep the identity's values.
GmMat4 Rows(std::initializer_list<f32> values)
{
    GmMat4 m = GmMat4Identity;
    u32 i = 0;
    for (f32 v : values)
        m.m[i++] = v;
    return m;
}

// A missing bitmap counts as flat, so the texture-matrix cases give it the scale and bias of flat
// maps.
bool IsCubeBitmap(const CPlugBitmap* bitmap)
{
    return bitmap != nullptr && bitmap->IsCubeMap();
}

// Repeats one byte in all four channels of the word, so a byte of 0x80 gives 0x80808080.
u32 GreyFactor(f32 value)
{
    const u32 b = Dx8ColorByte(value);
    return b << 24 | b << 16 | b << 8 | b;
}

// The visual's bounding-box centre, carried into world space by the model's location. It is the
// origin when there is no visual, and stays in model space when no model is found.
GmVec3 VisualCentreInWorld(CVisionViewportDx8& viewport, const Dx8DrawContext& context)
{
    GmVec3 centre{0.f, 0.f, 0.f};
    if (context.m_VisualRecord != nullptr && context.m_VisualRecord->m_Visual != nullptr)
        centre = context.m_VisualRecord->m_Visual->GetBBox().m_Center;
    const CHmsModelState* model = Dx8DrawModel(viewport, context);
    GmVec3 world = centre;
    if (model != nullptr)
        world.SetTransformed(centre, model->m_WorldLocation);
    return world;
}
} // namespace

const CHmsModelState* Dx8DrawModel(CVisionViewportDx8& viewport, const Dx8DrawContext& context)
{
    return context.m_Model != nullptr ? context.m_Model : viewport.GetTopModel();
}

void Dx8ChooseLights(CVisionViewportDx8& viewport, Dx8DrawContext& context, bool keepChoice, bool enable)
{
    const auto& lights = viewport.m_BallLights;
    // With no point lights, nothing is chosen or switched, and the context's earlier choice is
    // left untouched.
    if (lights.empty())
        return;
    if (!keepChoice)
        context.ClearLightChoices();
    // A first choice outside the light list counts as no valid choice, so the two nearest lights
    // are searched again. A valid kept choice skips the search.
    if (context.m_LightChoices[0] >= lights.size())
    {
        const GmVec3 centre = VisualCentreInWorld(viewport, context);
        // Both scores start at the limit, so a light Dx8LightChoiceLimit radii away or farther is
        // never taken. A slot stays NoLight when fewer than two lights are near enough.
        f32 best = Dx8LightChoiceLimit;
        f32 second = Dx8LightChoiceLimit;
        u16 bestLight = Dx8DrawContext::NoLight;
        u16 secondLight = Dx8DrawContext::NoLight;
        // Indices stop below NoLight, so a chosen index fits u16 and never equals the marker.
        for (u32 i = 0; i < lights.size() && i < Dx8DrawContext::NoLight; ++i)
        {
            const SRenderLight& light = lights[i].m_Light;
            const GmVec3 offset = GmVec3{light.m_Position.x, light.m_Position.y, light.m_Position.z} - centre;
            // The distance is measured in the light's radii: a light of range 10 whose position is
            // 25 from the centre scores 2.5.
            const f32 d = std::sqrt(offset.Dot(offset)) / light.m_Range;
            // A new best pushes the old best down to second, so the two smallest scores stay in
            // order.
            if (d < best)
            {
                second = best;
                secondLight = bestLight;
                best = d;
                bestLight = static_cast<u16>(i);
            }
            else if (d < second)
            {
                second = d;
                secondLight = static_cast<u16>(i);
            }
        }
        context.m_LightChoices[0] = bestLight;
        context.m_LightChoices[1] = secondLight;
    }
    if (!enable)
        return;
    CRenderDevice* device = viewport.GetDevice();
    // These are device light indices: point light i sits after the always-on lights. With 2
    // always-on lights, choice 3 is device light 5. -1 marks an empty choice.
    s32 chosen[2] = {-1, -1};
    for (u32 k = 0; k < 2; ++k)
        if (context.m_LightChoices[k] < lights.size())
            chosen[k] = static_cast<s32>(context.m_LightChoices[k] + viewport.m_AlwaysOnLightCount);
    // m_ObjectLightSlots holds the device indices enabled by the previous call, and only the
    // difference is sent. Lights no longer chosen go off, newly chosen lights go on, and lights
    // chosen both times are not touched.
    s32* enabled = viewport.m_ObjectLightSlots;
    for (u32 k = 0; k < 2; ++k)
        if (enabled[k] >= 0 && enabled[k] != chosen[0] && enabled[k] != chosen[1])
        {
            // The on-count changes even without a device, so it stays in step with
            // m_ObjectLightSlots.
            if (device != nullptr)
                device->LightEnable(static_cast<u32>(enabled[k]), 0);
            --viewport.m_LightsOnCount;
        }
    for (u32 k = 0; k < 2; ++k)
        if (chosen[k] >= 0 && chosen[k] != enabled[0] && chosen[k] != enabled[1])
        {
            if (device != nullptr)
                device->LightEnable(static_cast<u32>(chosen[k]), 1);
            ++viewport.m_LightsOnCount;
        }
    // Kept so that the next call can work out its difference.
    enabled[0] = chosen[0];
    enabled[1] = chosen[1];
}

void Dx8SetWorldMatrices(CVisionViewportDx8& viewport, Dx8DrawContext& context)
{
    Dx8VisualRecord* record = context.m_VisualRecord;
    CRenderDevice* device = viewport.GetDevice();
    const CHmsModelState* model = Dx8DrawModel(viewport, context);
    // Without a record, a visual or a device, nothing is sent and the model-matrix flag stays as
    // it was.
    if (record == nullptr || record->m_Visual == nullptr || device == nullptr)
        return;
    CPlugVisual* visual = record->m_Visual;
    // The skin code is capped at MaxSkinCode before it picks the blend state.
    const u32 skin = std::min(visual->GetSkinCode(), CPlugVisual::MaxSkinCode);
    const GmIso4 world = model != nullptr ? model->m_WorldLocation : GmIso4Identity;
    // An unskinned visual sends the model matrix only when that matrix changed. A visual skinned
    // before the device sends it on every call, with blending off.
    if (skin == 0 || viewport.m_IsSkinningDoneByKernova != 0)
    {
        if (skin == 0 && !context.m_IsModelMatrixChanged)
            return;
        Dx8StateCache::SetRenderState(RenderState_VertexBlend, VertexBlend_Disable);
        Dx8StateCache::SetRenderState(RenderState_IndexedVertexBlendEnable, 0);
        device->SetTransform(RenderTransform_World, Dx8RenderMatrix(DeviceMatrix(world)));
        context.m_IsModelMatrixChanged = false;
        return;
    }
    // Skin code 1 sends VertexBlend_0Weights, and higher codes send one less, so code 3 sends 2.
    // This path leaves the model-matrix flag set.
    Dx8StateCache::SetRenderState(RenderState_VertexBlend, skin == 1 ? u32{VertexBlend_0Weights} : skin - 1);
    Dx8StateCache::SetRenderState(RenderState_IndexedVertexBlendEnable, 1);
    // The skeleton's bind entries, no more than the visual's bind matrices
    // and the device's slots; entries naming a bone outside it are skipped.
    const CExactArray<GmIso4>& binds = visual->GetSkinBindLocations();
    const std::vector<u32>& bindBones = viewport.m_SkeletonBindBones;
    const u32 boneCount = static_cast<u32>(viewport.m_SkeletonBones.size());
    // With no bind-bone list, entry i uses bone i. Otherwise bindBones maps entry i to its bone.
    const u32 entries = bindBones.empty() ? boneCount : static_cast<u32>(bindBones.size());
    // For example, 40 entries, 30 bind matrices and 256 slots send 30 matrices.
    const u32 count = std::min({entries, binds.GetCount(), Dx8WorldMatrixSlots});
    for (u32 i = 0; i < count; ++i)
    {
        const u32 bone = bindBones.empty() ? i : bindBones[i];
        // A skipped entry leaves whatever matrix its slot held before.
        if (bone >= boneCount)
            continue;
        GmIso4 matrix;
        // Bind location i is combined with the bone's current location by SetProduct, and the
        // result goes to world slot i.
        matrix.SetProduct(binds[i], viewport.m_SkeletonBones[bone]);
        device->SetTransform(RenderTransformWorld(i), Dx8RenderMatrix(DeviceMatrix(matrix)));
    }
}

f32 Dx8ApplyFxValues(CVisionViewportDx8& viewport, u32 stage, CPlugBitmapAddress& address)
{
    // Stays 1 unless a key-0 value sets it; when several key-0 values appear, the last one wins.
    f32 scale = 1.f;
    const u32 count = address.GetFxValues().GetCount();
    for (u32 i = 0; i < count; ++i)
    {
        const SPlugFxValue& value = address.GetFxValues()[i];
        const f32* v = value.m_Values;
        switch (value.m_Key)
        {
        case 0:
            scale = v[0];
            break;
        case 1:
        {
            // The alpha, the largest channel, is kept in the fourth value.
            const f32 alpha = std::max({v[0], v[1], v[2]});
            // The alpha is written back into the address, so address cannot be const. For example,
            // (0.2, 0.6, 0.4) stores 0.6.
            address.FindFxValue(1)[3] = alpha;
            Dx8StateCache::SetRenderState(RenderState_TextureFactor, Dx8ColorWord(v[0], v[1], v[2], alpha));
            break;
        }
        case 2:
            // v[0] is the luminance scale and v[1] fills both diagonal entries of the bump matrix.
            // The off-diagonal entries are not sent here. bit_cast passes the floats through as
            // their 32-bit words.
            Dx8StateCache::SetStageState(stage, RenderStage_BumpEnvLScale, std::bit_cast<u32>(v[0]));
            Dx8StateCache::SetStageState(stage, RenderStage_BumpEnvMat00, std::bit_cast<u32>(v[1]));
            Dx8StateCache::SetStageState(stage, RenderStage_BumpEnvMat11, std::bit_cast<u32>(v[1]));
            break;
        case 3:
            // A non-zero fourth value makes the grey factor follow the zone's light level instead
            // of v[0].
            Dx8StateCache::SetRenderState(RenderState_TextureFactor,
                                          GreyFactor(v[3] != 0.f ? viewport.m_ZoneLightLevel : v[0]));
            break;
        default:
            break;
        }
    }
    return scale;
}

GmMat4 Dx8ComputeTextureMatrix(const CPlugBitmapAddress& address, const GmIso4& cameraToWorld, f32 scale,
                               f32 viewportWidth, f32 viewportHeight)
{
    const CPlugBitmap* bitmap = address.GetBitmap();
    const bool cube = IsCubeBitmap(bitmap);
    // A 4x4 UV transform takes precedence over a 3x3 one. With neither, uv stays identity and
    // hasUV is false.
    const GmMat4* mat4 = address.GetTexCoordTransfoMat4();
    const GmIso3* iso3 = address.GetTexCoordTransfo();
    GmMat4 uv = GmMat4Identity;
    if (mat4 != nullptr)
        uv = *mat4;
    else if (iso3 != nullptr)
        uv.SetIso3TextureTransform(*iso3);
    const bool hasUV = mat4 != nullptr || iso3 != nullptr;

    // positions maps camera-space points to world space. rotation is the same matrix with its
    // translation row zeroed, for directions such as normals and reflection vectors.
    const GmMat4 positions = DeviceMatrix(cameraToWorld);
    GmMat4 rotation = positions;
    rotation.m[12] = rotation.m[13] = rotation.m[14] = 0.f;
    // -1..1 to 0..1 (the third output set to 1 carries a 2D transform's translation).
    const GmMat4 scaleBias =
        Rows({0.5f, 0.f, 0.f, 0.f, 0.f, 0.5f, 0.f, 0.f, 0.f, 0.f, 0.5f, 0.f, 0.5f, 0.5f, 0.5f, 1.f});
    const f32 s = scale;

    switch (address.GetGenerateUV())
    {
    case GxUVGenerate_None:
        return uv;
    case Generate_CameraVertex:
    case GxUVGenerate_CameraNormal:
    case Generate_CameraReflectionVector:
    {
        // For these camera-space generators, a UV transform is used alone, without the
        // camera-to-world step.
        if (hasUV)
            return uv;
        // Without a UV transform, only a projected render target of non-zero size gets a screen
        // mapping; anything else gets identity.
        if (bitmap == nullptr || !address.AreUVProjected() ||
            bitmap->GetDynamicKind() != CPlugBitmap::Kind_RenderTarget || bitmap->m_ImageWidth == 0 ||
            bitmap->m_ImageHeight == 0)
            return GmMat4Identity;
        // Screen mapping of a projected render target.
        const f32 w = static_cast<f32>(bitmap->m_ImageWidth);
        const f32 h = static_cast<f32>(bitmap->m_ImageHeight);
        // For example, a viewport 800 wide on a target 1024 wide gives a u scale of 0.5*800/1024,
        // about 0.39. The offsets sit in the third row, so they enter with the third input
        // coordinate.
        return Rows({0.5f * viewportWidth / w, 0.f, 0.f, 0.f, 0.f, 0.5f * viewportHeight / h, 0.f, 0.f,
                     0.5f / w + 0.5f, 0.5f / h + 0.5f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f});
    }
    case GxUVGenerate_WorldVertex:
        // Scales the world position by s on every axis, then applies the UV transform. With s=0.1,
        // the world point (20,0,5) gives (2,0,0.5).
        return Then(Then(positions, Rows({s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1})), uv);
    case Generate_WorldVertexXY:
        // (x,y,z,1) gives (s x, s y, 1, 1): z is dropped, and the third output is fixed at 1. The
        // next two cases do the same for x,z and for y,z.
        return Then(Then(positions, Rows({s, 0, 0, 0, 0, s, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1})), uv);
    case Generate_WorldVertexXZ:
        return Then(Then(positions, Rows({s, 0, 0, 0, 0, 0, 0, 0, 0, s, 0, 0, 0, 0, 1, 1})), uv);
    case Generate_WorldVertexYZ:
        return Then(Then(positions, Rows({0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1, 1})), uv);
    case Generate_WorldNormal:
    case GxUVGenerate_WorldReflectionVector:
    case Generate_WaterReflectionVector:
        // Cube maps take the world direction as it is. Flat maps first scale and bias it from
        // -1..1 to 0..1.
        return Then(cube ? rotation : Then(rotation, scaleBias), uv);
    case Generate_WorldNormalNeg:
    {
        // Negating the three axis rows flips every generated direction; the translation row is
        // already zero.
        for (u32 i = 0; i < 12; ++i)
            rotation.m[i] = -rotation.m[i];
        return Then(cube ? rotation : Then(rotation, scaleBias), uv);
    }
    case Generate_Hack1Vertex:
    {
        // u = -y + z, v = (2x + y - z) / sqrt(6).
        const GmMat4 hack = Rows(
            {0.f, 0.8165f, 0.f, 0.f, -1.f, 0.4082f, 0.f, 0.f, 1.f, -0.4082f, 0.f, 0.f, 0.f, 0.f, 1.f, 1.f});
        return Then(Then(positions, hack), uv);
    }
    case GxUVGenerate_MapTexel:
    {
        // A 4x4 transform, or none, is used unchanged. A 3x3 transform in texels is divided by the
        // bitmap size in its u and v columns. A missing size counts as 1.
        if (iso3 == nullptr)
            return mat4 != nullptr ? *mat4 : GmMat4Identity;
        const f32 w =
            bitmap != nullptr && bitmap->m_ImageWidth != 0 ? static_cast<f32>(bitmap->m_ImageWidth) : 1.f;
        const f32 h =
            bitmap != nullptr && bitmap->m_ImageHeight != 0 ? static_cast<f32>(bitmap->m_ImageHeight) : 1.f;
        for (u32 r = 0; r < 4; ++r)
        {
            // For example, a u offset of 64 on a bitmap 256 wide becomes 0.25.
            uv.m[4 * r] /= w;
            uv.m[4 * r + 1] /= h;
        }
        return uv;
    }
    default:
        // Generators not listed above use the UV transform alone.
        return uv;
    }
}

void Dx8SetTextureMatrix(CVisionViewportDx8& viewport, u32 stage, const CPlugBitmapAddress& address,
                         f32 scale)
{
    CRenderDevice* device = viewport.GetDevice();
    // Stages at or past the cache's stage count send nothing.
    if (device == nullptr || stage >= Dx8StateCache::StageCount)
        return;
    const CHmsView* view = viewport.GetTopView();
    const CHmsViewRect* rect = viewport.GetTopViewRect();
    // Without a view, the camera sits at the identity. Without a rect, the viewport size is 0,
    // which zeroes the scale of a projected render target.
    const GmMat4 matrix =
        Dx8ComputeTextureMatrix(address, view != nullptr ? view->m_Location : GmIso4Identity, scale,
                                rect != nullptr ? static_cast<f32>(rect->m_Width) : 0.f,
                                rect != nullptr ? static_cast<f32>(rect->m_Height) : 0.f);
    // The stage is added to the index of the first texture transform.
    device->SetTransform(RenderTransform_Texture0 + stage, Dx8RenderMatrix(matrix));
}

void Dx8DrawDoubleSided(CVisionViewportDx8& viewport, Dx8DrawContext& context)
{
    CRenderDevice* device = viewport.GetDevice();
    if (device == nullptr)
        return;
    // Culls the faces opposite to the usual ones, so the second draw shows the back faces.
    Dx8StateCache::SetRenderState(RenderState_CullMode, viewport.m_OppositeCullMode);
    const GmVec3 centre = VisualCentreInWorld(viewport, context);
    const auto& directional = viewport.m_DirectionalLights;
    const auto& points = viewport.m_BallLights;
    // The lights are sent reversed, then sent again from the kept records:
    // mirroring back in floats would not give the same values.
    auto sendLights = [&](bool reversed)
    {
        // Directional light i goes to device index i; when reversed, its direction is negated.
        for (u32 i = 0; i < directional.size(); ++i)
        {
            SRenderLight light = directional[i].m_Light;
            if (reversed)
                light.m_Direction = {-light.m_Direction.x, -light.m_Direction.y, -light.m_Direction.z};
            device->SetLight(i, light);
        }
        for (u32 k = 0; k < 2; ++k)
        {
            const u32 choice = context.m_LightChoices[k];
            if (choice >= points.size())
                continue;
            // When reversed, the light is mirrored through the centre: with the centre at (1,0,0),
            // a light at (3,1,0) is sent at (-1,-1,0).
            SRenderLight light = points[choice].m_Light;
            if (reversed)
                light.m_Position = {2.f * centre.x - light.m_Position.x, 2.f * centre.y - light.m_Position.y,
                                    2.f * centre.z - light.m_Position.z};
            // This is the same device index that Dx8ChooseLights enables, so only the light's data
            // changes, not which lights are on.
            device->SetLight(choice + viewport.m_AlwaysOnLightCount, light);
        }
    };
    sendLights(true);
    // The second draw happens between the reversed lights and the restored ones, with the
    // context's clip-plane mask.
    viewport.DrawVisual(context.m_VisualRecord, context.m_ClipPlaneMask);
    sendLights(false);
    // Restores the viewport's usual cull mode after the second draw.
    Dx8StateCache::SetRenderState(RenderState_CullMode, viewport.m_CullMode);
}
