/*
 * Builds and animates a sprite cloud. Generate welds the surface mesh, shifts each triangle inward
 * along its averaged vertex normals and hands it to Subdivide. Subdivide stores puffs in
 * pre-order, so each puff's m_Next is the index just past its subtree. BuildSprites walks that
 * array from the eye, opening large puffs and growing small ones toward their parent.
 * UpdateLighting revisits a strided subset of puffs per call, moving their light and alpha toward
 * exponential falloffs measured by GetInsideFraction. Archiving stores the parameters, both
 * references and the puff shapes and links, and rejects read links that break the pre-order
 * layout.
 */
#include "plug/solid/PlugTreeGenClouds.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/base/MwAssert.h"
#include "foundation/base/MwRandom.h"
#include "foundation/param/MwMemberPath.h"
#include "geometry/GmMath.h"
#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugReflect.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/solid/PlugSurfaceCrystal.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualSprite.h"

#include <algorithm>
#include <cmath>
#include <vector>

MW_REGISTER_CLASS(CPlugTreeGenClouds, CPlugTreeGenerator)

namespace
{
constexpr u32 Stored = MwAccess_Read | MwAccess_Write;
// Texture and Surface also carry VirtualSet, so writes to them go through VirtualSet below, which
// checks the class and stores through MwStoreRef.
constexpr u32 ByNod = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
// The centroid factor, kept as the generator always had it.
constexpr f32 Third = 0.3333f;
// Vertices closer than this (squared) are merged before generating.
constexpr f32 WeldTolerance = 0.00001f;
// A puff turned further away from the eye than this is not drawn.
constexpr f32 FacingAwayLimit = 0.25f;
// Added to lengths before dividing by them, so a puff sitting exactly at the eye does not divide
// by zero.
constexpr f32 DistanceBias = 0.0001f;
// Sprite alpha in BuildSprites is clamped into this range whatever the lighting gives.
constexpr f32 MinSpriteAlpha = 0.3f;
constexpr f32 MaxSpriteAlpha = 0.9f;
// Bytes of a stored puff: next, position, normal, size (and a float more in
// the older form).
constexpr u32 PuffRecordBytes = 32;
// A next index of 4 bytes plus 8 floats; the eighth float is read and thrown away.
constexpr u32 OldPuffRecordBytes = 36;

// Uses the shared LogLine, which is cleared first so no earlier text is flushed with this one.
void LogCloudsLine(const char* text)
{
    LogLine.Clear();
    LogLine << text << "\r\n";
    LogFlush();
}

f32 Clamp01(f32 v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// The weight goes to the previous value: weight 1 keeps it, weight 0 jumps to the target. For
// example, Blend(0.5, 1.0, 0.45) = 0.55 * 1.0 + 0.45 * 0.5 = 0.775.
f32 Blend(f32 previous, f32 target, f32 weight)
{
    return (1.0f - weight) * target + weight * previous;
}

// The work buffers of BuildSprites and of the inside fraction, kept between
// calls, and the guards against re-entry.
CFastBuffer<u32>& SpriteWorkStack()
{
    static CFastBuffer<u32> stack;
    return stack;
}
// Set for the span of BuildSprites and GetInsideFraction and asserted clear on entry, since each
// reuses one static buffer set.
bool s_BuildingSprites = false;
bool s_MeasuringInside = false;

// The segment crossings: their parameters, their hit triangles and an index order that sorts them
// by parameter.
struct SCrossings
{
    CFastBuffer<f32> m_Params;
    CFastBuffer<GmMeshHit> m_Hits;
    std::vector<u32> m_Order;
};
SCrossings& CrossingBuffers()
{
    static SCrossings buffers;
    return buffers;
}
} // namespace

// Texture and Surface are references to a bitmap and a crystal surface. The eight reals are plain
// stored fields, read and written in place.
struct CPlugTreeGenClouds::SMwMembers
{
    using C = CPlugTreeGenClouds;
    static inline CMwMemberInfoClass Texture =
        MwMemberClass(Member_Texture, "Texture", MW_FIELD(C, m_Texture), "Texture", ByNod,
                      MwToolFlags_Default, &CPlugBitmap::s_MwClassInfo);
    static inline CMwMemberInfoClass Surface =
        MwMemberClass(Member_Surface, "Surface", MW_FIELD(C, m_Surface), "Surface", ByNod,
                      MwToolFlags_Default, &CPlugSurfaceCrystal::s_MwClassInfo);
    static inline CMwMemberInfo ParticlesDensity =
        MwMemberValue(EMwType_Real, Member_ParticlesDensity, "ParticlesDensity",
                      MW_FIELD(C, m_ParticlesDensity), "ParticlesDensity", Stored);
    static inline CMwMemberInfo Jitter =
        MwMemberValue(EMwType_Real, Member_Jitter, "Jitter", MW_FIELD(C, m_Jitter), "Jitter", Stored);
    static inline CMwMemberInfo Subdivision = MwMemberValue(
        EMwType_Real, Member_Subdivision, "Subdivision", MW_FIELD(C, m_Subdivision), "Subdivision", Stored);
    static inline CMwMemberInfo Opacity =
        MwMemberValue(EMwType_Real, Member_Opacity, "Opacity", MW_FIELD(C, m_Opacity), "Opacity", Stored);
    static inline CMwMemberInfo Roundness = MwMemberValue(EMwType_Real, Member_Roundness, "Roundness",
                                                          MW_FIELD(C, m_Roundness), "Roundness", Stored);
    static inline CMwMemberInfo Lod =
        MwMemberValue(EMwType_Real, Member_Lod, "Lod", MW_FIELD(C, m_Lod), "Lod", Stored);
    static inline CMwMemberInfo SizeMultiplier =
        MwMemberValue(EMwType_Real, Member_SizeMultiplier, "SizeMultiplier", MW_FIELD(C, m_SizeMultiplier),
                      "SizeMultiplier", Stored);
    static inline CMwMemberInfo BlurCoef =
        MwMemberValue(EMwType_Real, Member_BlurCoef, "BlurCoef", MW_FIELD(C, m_BlurCoef), "BlurCoef", Stored);
    static inline CMwMemberInfo* const Table[] = {&Texture,        &Surface, &ParticlesDensity, &Jitter,
                                                  &Subdivision,    &Opacity, &Roundness,        &Lod,
                                                  &SizeMultiplier, &BlurCoef};
};
MW_REGISTER_MEMBERS(CPlugTreeGenClouds, CPlugTreeGenClouds::SMwMembers::Table)

CPlugTreeGenClouds::CPlugTreeGenClouds()
    : m_Texture(nullptr), m_Surface(nullptr), m_Subdivision(1.5f), m_ParticlesDensity(1.0f), m_Jitter(1.0f),
      m_Opacity(0.1f), m_Roundness(0.2f), m_Lod(0.04f), m_SizeMultiplier(1.75f), m_BlurCoef(0.45f),
      m_LightingCursor(0)
{
}

// Storing null releases the reference each slot holds.
CPlugTreeGenClouds::~CPlugTreeGenClouds()
{
    MwStoreRef(m_Texture, nullptr);
    MwStoreRef(m_Surface, nullptr);
}

void CPlugTreeGenClouds::SetTexture(CPlugBitmap* texture)
{
    MwStoreRef(m_Texture, texture);
}

void CPlugTreeGenClouds::SetSurface(CPlugSurfaceCrystal* surface)
{
    MwStoreRef(m_Surface, surface);
}

u32 CPlugTreeGenClouds::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    // Every other member falls back to the base class.
    if (id != Member_Texture && id != Member_Surface)
        return CPlugTreeGenerator::VirtualSet(path, value);
    // The held reference is taken before the pop, while the path still names this member.
    CMwNod* held = id == Member_Texture ? static_cast<CMwNod*>(m_Texture) : static_cast<CMwNod*>(m_Surface);
    path->Pop(nullptr);
    // A longer path addresses a member inside the held object, so the write is forwarded there.
    // With nothing held, the result is NullOrRange.
    if (path->HasCurrent())
        return held ? held->ParamSet(path, value) : MwParam_NullOrRange;
    // For these members the value is the object pointer itself.
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    const u32 classId = id == Member_Texture ? CPlugBitmap::ClassId : CPlugSurfaceCrystal::ClassId;
    // Null is accepted and clears the slot. An object of the wrong class is refused and the old
    // reference is kept.
    if (nod && !nod->IsKindOf(classId))
        return MwParam_NotFound;
    if (id == Member_Texture)
        SetTexture(static_cast<CPlugBitmap*>(nod));
    else
        SetSurface(static_cast<CPlugSurfaceCrystal*>(nod));
    return MwParam_Ok;
}

// ---------------------------------------------------------------------------
// Generation

CPlugVisualSprite* CPlugTreeGenClouds::GetSpriteVisual(const CPlugTree* node)
{
    // Every per-frame method goes through this: a null node, or a visual that is not a sprite
    // visual, gives null and the method does nothing.
    CPlugVisual* visual = node ? node->GetVisual() : nullptr;
    return visual && visual->IsKindOf(CPlugVisualSprite::ClassId) ? static_cast<CPlugVisualSprite*>(visual)
                                                                  : nullptr;
}

void CPlugTreeGenClouds::Ungenerate(CPlugTree* node)
{
    node->SetVisual(nullptr, nullptr, false);
    node->SetSurface(nullptr);
}

// The clouds add nothing to leaf batches; they are drawn only through the node's sprite visual.
void CPlugTreeGenClouds::CollectLeaves(TreeBatchList&, const TreeMergeParams&, const TreeCollectLocation&,
                                       CPlugTree*)
{
}

void CPlugTreeGenClouds::Generate(CPlugTree* node)
{
    // Clearing first means a generator with no texture or surface leaves the node bare rather than
    // keeping an old cloud.
    Ungenerate(node);
    if (!m_Texture || !m_Surface)
        return;

    CMwNodRef<CPlugVisualSprite> visual = new CPlugVisualSprite;
    visual->SetRenderMode(CPlugVisualSprite::ERenderMode_RotatedQuad);
    visual->SetSortBackToFront(true);
    node->SetVisual(visual.Get(), nullptr, true);
    node->SetSurface(m_Surface);

    CPlugShader* shader = node->GetShader();
    if (shader && !shader->IsKindOf(CPlugShaderApply::ClassId))
        shader = node->ChangeShaderClass(CPlugShaderApply::ClassId);
    if (shader && shader->IsKindOf(CPlugShaderApply::ClassId))
    {
        CPlugShaderApply* apply = static_cast<CPlugShaderApply*>(shader);
        // Only a shader with no bitmap layer yet gets the texture layer, the blend and the ambient
        // and diffuse settings, so a shader already set up is kept as it is.
        if (apply->GetBitmapApplyCount() == 0)
        {
            apply->SetUseAmbientDiffuse(false, false);
            apply->AddBitmapApply(m_Texture, 1, 0);
            apply->SetBlend(4, 5);
        }
    }
    else
        LogCloudsLine("Clouds: the node's shader takes no texture layer");

    GmSurf& mesh = m_Surface->GetMesh();
    // Welding before the normals are summed lets triangles that share a corner add into one vertex
    // normal.
    mesh.WeldVertices(WeldTolerance);
    mesh.BuildMeshTree();
    m_Surface->UpdateBBox();
    m_Puffs.Clear();

    const u32 vertexCount = mesh.m_Vertices.GetCount();
    const u32 triangleCount = mesh.m_Triangles.GetCount();
    // Each vertex normal is the normalised sum of the normals of its triangles. edgeSum adds every
    // triangle edge squared, so a shared edge counts once per triangle.
    std::vector<GmVec3> normals(vertexCount, GmVec3{0.0f, 0.0f, 0.0f});
    f32 edgeSum = 0.0f;
    for (u32 t = 0; t < triangleCount; ++t)
    {
        const GmMeshTriangle& tri = mesh.m_Triangles[t];
        for (u32 k = 0; k < 3; ++k)
        {
            normals[tri.m_Indices[k]] += tri.m_Normal;
            const GmVec3 edge =
                mesh.m_Vertices[tri.m_Indices[(k + 1) % 3]] - mesh.m_Vertices[tri.m_Indices[k]];
            edgeSum += edge.GetSquaredLength();
        }
    }
    for (GmVec3& n : normals)
        n.Normalize();
    if (triangleCount)
    {
        // The offset is a quarter of the root-mean-square edge length, against the vertex normals.
        // For example, all edges of length 2 give sqrt(12T / 3T) = 2, so each corner moves 0.5
        // back along its normal.
        const f32 offset = -0.25f * std::sqrt(edgeSum / (3.0f * static_cast<f32>(triangleCount)));
        for (u32 t = 0; t < triangleCount; ++t)
        {
            const u32* idx = mesh.m_Triangles[t].m_Indices;
            const GmVec3& na = normals[idx[0]];
            const GmVec3& nb = normals[idx[1]];
            const GmVec3& nc = normals[idx[2]];
            Subdivide(mesh.m_Vertices[idx[0]] + na * offset, mesh.m_Vertices[idx[1]] + nb * offset,
                      mesh.m_Vertices[idx[2]] + nc * offset, na, nb, nc, 0);
        }
    }

    // The puffs were rebuilt, so lighting starts again from the first one.
    m_LightingCursor = 0;
    visual->SetVertexCount(0);
    static constexpr f32 Faint[4] = {1.0f, 1.0f, 1.0f, 0.1f};
    // Following m_Next from 0 visits only top-level puffs. They get faint placeholder sprites
    // until BuildSprites runs.
    for (u32 i = 0; i < m_Puffs.GetCount(); i = m_Puffs[i].m_Next)
        visual->AddSprite(m_Puffs[i].m_Position, 1.0f, Faint, 0.0f, 1.0f);
    node->UpdateBBox(true);
}

f32 CPlugTreeGenClouds::DrawJitter() const
{
    CMwRandom& random = GetMwRandom();
    f32 sum = 0.0f;
    for (u32 k = 0; k < 3; ++k)
        sum += -m_Jitter + 2.0f * m_Jitter * static_cast<f32>(random.Next()) / 32767.0f;
    return sum;
}

void CPlugTreeGenClouds::Subdivide(const GmVec3& a, const GmVec3& b, const GmVec3& c, const GmVec3& na,
                                   const GmVec3& nb, const GmVec3& nc, u32 depth)
{
    const f32 subdivision = std::max(m_Subdivision, MinSubdivision);
    const GmVec3 g = (a + b + c) * Third;
    // r is the root-mean-square corner distance from the centroid, widened by the subdivision. For
    // example, corners 1 from g with s = 1.5 give sqrt(1 + 2.25) = 1.80, below 2s = 3, so there is
    // no split. Corners 4 away give sqrt(16 + 2.25) = 4.27, so the triangle splits.
    const f32 r = std::sqrt(
        ((g - a).GetSquaredLength() + (g - b).GetSquaredLength() + (g - c).GetSquaredLength()) * Third +
        subdivision * subdivision);
    // The slot is reserved before recursing so a parent precedes its children. It is filled only
    // afterwards (the reference is taken after recursion, as adding may move the buffer), once the
    // count tells where its subtree ends.
    const u32 index = m_Puffs.GetCount();
    m_Puffs.AddUninit();

    if (2.0f * subdivision < r && depth < MaxSubdivideDepth && m_Puffs.GetCount() < MaxPuffCount)
    {
        const f32 ab = (b - a).GetSquaredLength();
        const f32 ac = (c - a).GetSquaredLength();
        const f32 bc = (c - b).GetSquaredLength();
        // The midpoint is pushed out along the averaged normal by edge length times Roundness. For
        // example, edge 2 with Roundness 0.2 gives 0.4.
        const auto splitPoint =
            [this](const GmVec3& p, const GmVec3& q, const GmVec3& np, const GmVec3& nq, GmVec3& nm)
        {
            nm = (np + nq).GetNormalized();
            return (p + q) * 0.5f + nm * ((q - p).GetLength() * m_Roundness);
        };
        GmVec3 nm;
        // The longest edge is split, and ties fall to the later branches. Both halves recurse one
        // level deeper, so the depth limit bounds the recursion.
        if (ab > ac && ab > bc)
        {
            const GmVec3 m = splitPoint(a, b, na, nb, nm);
            Subdivide(a, m, c, na, nm, nc, depth + 1);
            Subdivide(m, b, c, nm, nb, nc, depth + 1);
        }
        else if (ac > bc)
        {
            const GmVec3 m = splitPoint(a, c, na, nc, nm);
            Subdivide(a, b, m, na, nb, nm, depth + 1);
            Subdivide(m, b, c, nm, nb, nc, depth + 1);
        }
        else
        {
            const GmVec3 m = splitPoint(b, c, nb, nc, nm);
            Subdivide(a, m, c, na, nm, nc, depth + 1);
            Subdivide(a, b, m, na, nb, nm, depth + 1);
        }
    }

    CPlugCloudPuff& puff = m_Puffs[index];
    puff.m_Normal = (na + nb + nc).GetNormalized();
    // The draw order fixes which random values land on which axis.
    const f32 jz = DrawJitter();
    const f32 jy = DrawJitter();
    const f32 jx = DrawJitter();
    puff.m_Position = g + GmVec3{jx, jy, jz};
    puff.m_Size = r + DrawJitter();
    puff.m_Light = UnlitValue;
    puff.m_Alpha = UnlitValue;
    // m_Next is set after all children were added, so it points past the subtree. A puff that did
    // not split gets index + 1.
    puff.m_Next = m_Puffs.GetCount();
}

// ---------------------------------------------------------------------------
// Per frame

GmVec3 CPlugTreeGenClouds::GetEye(const GmIso4& view)
{
    GmVec3 eye;
    eye.SetRotated(GmVec3{-view.m_Trans.x, -view.m_Trans.y, -view.m_Trans.z}, view);
    return eye;
}

f32 CPlugTreeGenClouds::BuildSprites(CPlugTree* node, const GmIso4& view, const GmVec3& colorScale,
                                     const GmVec3& colorOffset)
{
    // The nearest distance starts at FarDistance and stays there when there is no sprite visual.
    f32 nearest = FarDistance;
    CPlugVisualSprite* visual = GetSpriteVisual(node);
    if (!visual)
        return nearest;
    MW_ASSERT(!s_BuildingSprites);
    s_BuildingSprites = true;
    const GmVec3 eye = GetEye(view);
    visual->SetVertexCount(0);
    CFastBuffer<u32>& stack = SpriteWorkStack();
    stack.SetCount(0);

    const u32 count = m_Puffs.GetCount();
    u32 i = 0;
    while (i < count)
    {
        const CPlugCloudPuff& u = m_Puffs[i];
        const GmVec3 toPuff = u.m_Position - eye;
        const f32 d = toPuff.GetLength() + DistanceBias;
        // The puff size that suits the distance. For example, d = 100 and Lod 0.04 give 4: a puff
        // of size 4 or more with children is opened instead of drawn.
        const f32 threshold = d * m_Lod;
        nearest = std::min(nearest, d);
        // A puff whose normal points away from the eye by more than the limit is skipped together
        // with its whole subtree.
        if ((toPuff * (1.0f / d)).Dot(u.m_Normal) > FacingAwayLimit)
            i = u.m_Next;
        else if (u.m_Size >= threshold && u.HasChildren(i))
        {
            stack.Add(i);
            ++i;
        }
        else
        {
            GmVec3 position = u.m_Position;
            f32 light = u.m_Light;
            f32 alpha = u.m_Alpha;
            f32 size = u.m_Size;
            // A puff smaller than the threshold is grown toward its parent. w = (threshold - size)
            // / (parentSize - size). For example, threshold 4, child 3 and parent 5 give w = 0.5:
            // the sprite sits halfway to the parent with size 4. The clamp keeps w in [0, 1].
            if (stack.GetCount() && u.m_Size < threshold)
            {
                const CPlugCloudPuff& p = m_Puffs[stack[stack.GetCount() - 1]];
                const f32 w = std::clamp((threshold - u.m_Size) / (p.m_Size - u.m_Size), 0.0f, 1.0f);
                position = p.m_Position * w + u.m_Position * (1.0f - w);
                light = w * p.m_Light + (1.0f - w) * u.m_Light;
                alpha = w * p.m_Alpha + (1.0f - w) * u.m_Alpha;
                size = threshold;
            }
            const f32 color[4] = {Clamp01(light * colorScale.x + colorOffset.x),
                                  Clamp01(light * colorScale.y + colorOffset.y),
                                  Clamp01(light * colorScale.z + colorOffset.z),
                                  std::clamp(alpha, MinSpriteAlpha, MaxSpriteAlpha)};
            visual->AddSprite(position, size * m_SizeMultiplier, color, 0.0f, 1.0f);
            i = u.m_Next;
        }
        // Pops every parent whose subtree ends at i, several at once when nested subtrees end
        // together.
        while (stack.GetCount() && m_Puffs[stack[stack.GetCount() - 1]].m_Next == i)
            stack.RemoveLast();
    }
    // One fully transparent sprite at the origin keeps the visual from ending with no vertices.
    if (visual->GetVertexCount() == 0)
    {
        static constexpr f32 Clear[4] = {1.0f, 1.0f, 1.0f, 0.0f};
        visual->AddSprite(GmVec3{0.0f, 0.0f, 0.0f}, 1.0f, Clear, 0.0f, 1.0f);
    }
    node->UpdateBBox(true);
    s_BuildingSprites = false;
    return nearest;
}

f32 CPlugTreeGenClouds::GetInsideFraction(const GmVec3& p, const GmVec3& v) const
{
    if (!m_Surface)
        return 0.0f;
    MW_ASSERT(!s_MeasuringInside);
    s_MeasuringInside = true;
    SCrossings& crossings = CrossingBuffers();
    crossings.m_Params.SetCount(0);
    crossings.m_Hits.SetCount(0);
    const GmSurf& mesh = m_Surface->GetMesh();
    f32 inside = 0.0f;
    // Crossings may come back unordered, so they are sorted by parameter through an index order
    // before the lengths are summed.
    if (mesh.IntersectSegmentMeshAll(p, v, 1, crossings.m_Params, &crossings.m_Hits))
    {
        const u32 n = crossings.m_Params.GetCount();
        crossings.m_Order.resize(n);
        for (u32 k = 0; k < n; ++k)
            crossings.m_Order[k] = k;
        const f32* params = crossings.m_Params.GetData();
        std::sort(crossings.m_Order.begin(), crossings.m_Order.end(),
                  [params](u32 x, u32 y) { return params[x] < params[y]; });
        // The length from the previous crossing to each crossing whose triangle faces along v (an
        // exit) is counted as inside. For example, an entry at 0.2 and an exit at 0.7 add 0.5.
        // With p inside and a first exit at 0.3, the result is 0.3.
        f32 previous = 0.0f;
        for (u32 k : crossings.m_Order)
        {
            const f32 t = params[k];
            const u32 triangle = crossings.m_Hits[k].m_Triangle;
            // A hit whose triangle index is out of range only moves the previous parameter.
            if (triangle < mesh.m_Triangles.GetCount() && mesh.m_Triangles[triangle].m_Normal.Dot(v) > 0.0f)
                inside += t - previous;
            previous = t;
        }
    }
    s_MeasuringInside = false;
    return inside;
}

void CPlugTreeGenClouds::UpdateLighting(CPlugTree* node, const GmIso4& view, const GmVec3& light, u32 count)
{
    const u32 total = m_Puffs.GetCount();
    if (!GetSpriteVisual(node) || count == 0 || total == 0)
        return;
    const GmVec3 eye = GetEye(view);
    // The rays are scaled to the full diagonal of the node's box so that they cross the whole
    // cloud.
    const f32 h = 2.0f * node->GetBBox().m_HalfSize.GetLength();
    const f32 blur = m_BlurCoef;
    // For example, 1000 puffs with count 100 give step 10: each call visits 100 puffs spaced 10
    // apart.
    const u32 step = count < total ? total / count : 1;
    u32 m = m_LightingCursor < total ? m_LightingCursor : 0;
    // The cursor moves one puff per call. With step 10, ten calls starting with the cursor at 0
    // visit each puff once.
    m_LightingCursor = m + 1 == total ? 0 : m + 1;

    const u32 visits = std::min(count, total);
    for (u32 k = 0; k < visits; ++k)
    {
        CPlugCloudPuff& u = m_Puffs[m];
        const GmVec3 toPuff = u.m_Position - eye;
        // The ray runs from the puff directly away from the eye, so it measures the cloud behind
        // the puff.
        const GmVec3 e = toPuff * (h / (toPuff.GetLength() + DistanceBias));
        GmVec3 l = light - u.m_Position;
        l.Normalize();
        l *= h;
        // A parent first pulls each direct child toward its values by blur, then moves toward the
        // children's mean with weight blur.
        if (u.HasChildren(m))
        {
            f32 lightSum = 0.0f;
            f32 alphaSum = 0.0f;
            u32 children = 0;
            for (u32 c = m + 1; c < total && c < u.m_Next; c = m_Puffs[c].m_Next)
            {
                CPlugCloudPuff& child = m_Puffs[c];
                child.m_Light = Blend(child.m_Light, u.m_Light, 1.0f - blur);
                child.m_Alpha = Blend(child.m_Alpha, u.m_Alpha, 1.0f - blur);
                lightSum += child.m_Light;
                alphaSum += child.m_Alpha;
                ++children;
            }
            if (children)
            {
                u.m_Light = blur * (lightSum / static_cast<f32>(children)) + (1.0f - blur) * u.m_Light;
                u.m_Alpha = blur * (alphaSum / static_cast<f32>(children)) + (1.0f - blur) * u.m_Alpha;
            }
        }
        // For example, h = 10, inside 0.1 and density 1 give alpha 1 - e^-1 ≈ 0.63. Light falls
        // the same way with Opacity: 10 × 0.5 × 0.1 = 0.5 gives about 0.61.
        const f32 targetAlpha = 1.0f - std::exp(-h * GetInsideFraction(u.m_Position, e) * m_ParticlesDensity);
        const f32 targetLight = std::exp(-h * GetInsideFraction(u.m_Position, l) * m_Opacity);
        u.m_Alpha = Blend(u.m_Alpha, targetAlpha, blur);
        u.m_Light = Blend(u.m_Light, targetLight, blur);
        m += step;
        if (m >= total)
            m -= total;
    }

    // The whole-cloud smoothing runs only on calls where the cursor is a multiple of step, such as
    // every tenth call with step 10, or every call with step 1.
    if (m_LightingCursor % step != 0)
        return;
    f32 lightSum = 0.0f;
    f32 alphaSum = 0.0f;
    u32 tops = 0;
    // Only top-level puffs are averaged. total > 0 guarantees at least one, so tops is never zero.
    for (u32 i = 0; i < total; i = m_Puffs[i].m_Next)
    {
        lightSum += m_Puffs[i].m_Light;
        alphaSum += m_Puffs[i].m_Alpha;
        ++tops;
    }
    const f32 meanLight = lightSum / static_cast<f32>(tops);
    const f32 meanAlpha = alphaSum / static_cast<f32>(tops);
    for (u32 i = 0; i < total; i = m_Puffs[i].m_Next)
    {
        // Each top-level puff is pulled toward the mean by the weight blur.
        m_Puffs[i].m_Light = Blend(meanLight, m_Puffs[i].m_Light, blur);
        m_Puffs[i].m_Alpha = Blend(meanAlpha, m_Puffs[i].m_Alpha, blur);
    }
}

// ---------------------------------------------------------------------------
// Archive

bool CPlugTreeGenClouds::ArePuffLinksValid(const CPlugCloudPuff* puffs, u32 count)
{
    // ends is a stack of the subtree ends still open. The innermost one bounds every link. For
    // example, nexts {3, 2, 3} pass, while {2, 3, …} fail because the child at 1 runs past its
    // parent's end 2. Passing keeps every m_Next walk moving forward and in range.
    std::vector<u32> ends;
    for (u32 i = 0; i < count; ++i)
    {
        while (!ends.empty() && ends.back() == i)
            ends.pop_back();
        const u32 limit = ends.empty() ? count : ends.back();
        const u32 next = puffs[i].m_Next;
        if (next <= i || next > limit)
            return false;
        if (next > i + 1)
            ends.push_back(next);
    }
    return true;
}

u32 CPlugTreeGenClouds::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    // Both chunks share one layout; the older one adds a float per puff.
    case Chunk_Puffs:
        ArchivePuffs(ar, false);
        return 0;
    case Chunk_OldPuffs:
        ArchivePuffs(ar, true);
        return 0;
    default:
        return CPlugTreeGenerator::ArchiveChunk(ar, chunkId);
    }
}

void CPlugTreeGenClouds::ArchivePuffs(CClassicArchive& ar, bool older)
{
    // Field order is the stored format: the eight reals, the two references, then the count and
    // the puffs.
    ar.ArchiveReal(&m_ParticlesDensity);
    ar.ArchiveReal(&m_Jitter);
    ar.ArchiveReal(&m_Subdivision);
    ar.ArchiveReal(&m_Opacity);
    ar.ArchiveReal(&m_Roundness);
    ar.ArchiveReal(&m_Lod);
    ar.ArchiveReal(&m_SizeMultiplier);
    ar.ArchiveReal(&m_BlurCoef);
    PlugArchiveRef(ar, m_Texture, CPlugBitmap::ClassId);
    PlugArchiveRef(ar, m_Surface, CPlugSurfaceCrystal::ClassId);

    u32 count = m_Puffs.GetCount();
    ar.ArchiveNat32(&count);
    if (ar.IsWriting())
    {
        // Saving also resets every puff's light and alpha to unlit, since lighting is not stored.
        for (CPlugCloudPuff& puff : m_Puffs)
        {
            ar.ArchiveNat32(&puff.m_Next);
            f32 values[7] = {puff.m_Position.x, puff.m_Position.y, puff.m_Position.z, puff.m_Normal.x,
                             puff.m_Normal.y,   puff.m_Normal.z,   puff.m_Size};
            ar.ArchiveReal(values, 7);
            puff.m_Light = UnlitValue;
            puff.m_Alpha = UnlitValue;
        }
        return;
    }
    PlugCheckCount(ar, count, older ? OldPuffRecordBytes : PuffRecordBytes);
    // Puffs are read into a separate buffer, so m_Puffs is replaced only after the links pass the
    // check. On failure it is left empty.
    CFastBuffer<CPlugCloudPuff> read;
    read.SetCount(count);
    for (CPlugCloudPuff& puff : read)
    {
        ar.ArchiveNat32(&puff.m_Next);
        f32 values[7];
        ar.ArchiveReal(values, 7);
        puff.m_Position.Set(values[0], values[1], values[2]);
        puff.m_Normal.Set(values[3], values[4], values[5]);
        puff.m_Size = values[6];
        if (older)
        {
            f32 discarded;
            ar.ArchiveReal(&discarded);
        }
        puff.m_Light = UnlitValue;
        puff.m_Alpha = UnlitValue;
    }
    m_Puffs.Clear();
    if (!ArePuffLinksValid(read.GetData(), count))
    {
        LogCloudsLine(
            "Clouds: the puffs read link outside their tree; they are dropped until generated again");
        return;
    }
    // m_Puffs takes over the detached storage without copying it.
    m_Puffs.Adopt(read.Detach(), count);
}
