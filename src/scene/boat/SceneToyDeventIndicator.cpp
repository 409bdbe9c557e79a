/*
 * Holds a six-cornered wind-shadow area on the water, draws it as two quads and tells whether a
 * point lies inside it. SetShadowArea keeps only each corner's x and z, builds the geometry on its
 * first call, and rewrites vertices only while the toy is visible. GetWindFactor works from the
 * stored corners either way: it tries four triangles and blends the six coefficients by
 * barycentric weights, and those coefficients also colour the drawn vertices.
 */
#include "scene/boat/SceneToyDeventIndicator.h"

#include "geometry/GmSolve.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads.h"
#include "scene/boat/SceneToyMeteo.h"

MW_REGISTER_CLASS(CSceneToyDeventIndicator, CSceneToy)

namespace
{
constexpr u32 IndicatorPlain = MwAccess_Read | MwAccess_Write;
using CIndicator = CSceneToyDeventIndicator;

// Vertex i shows corner VertexCorners[i] at texture (u, v) VertexUvs[i].
constexpr u32 VertexCorners[CIndicator::VertexCount] = {
    CIndicator::Corner_F, CIndicator::Corner_E, CIndicator::Corner_A, CIndicator::Corner_B,
    CIndicator::Corner_B, CIndicator::Corner_C, CIndicator::Corner_E, CIndicator::Corner_D};
// The first quad puts F and E at v = 1 and A and B at v = 0; the second puts B and C at v = 0 and
// E and D at v = 1.
constexpr f32 VertexUvs[CIndicator::VertexCount][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0},
                                                       {0, 0}, {1, 0}, {0, 1}, {1, 1}};
// The triangles in the order they are tried: corners 0, 1, 2 with
// P - c0 = u (c1 - c0) + v (c2 - c0).
constexpr u32 Triangles[4][3] = {{CIndicator::Corner_A, CIndicator::Corner_B, CIndicator::Corner_E},
                                 {CIndicator::Corner_A, CIndicator::Corner_E, CIndicator::Corner_F},
                                 {CIndicator::Corner_B, CIndicator::Corner_C, CIndicator::Corner_E},
                                 {CIndicator::Corner_C, CIndicator::Corner_D, CIndicator::Corner_E}};
} // namespace

struct CSceneToyDeventIndicator::SMwMembers
{
    // Each coefficient is exposed as a readable and writable real under its own name, and Table
    // lists them for registration.
    static inline CMwMemberInfo CoefA = MwMemberValue(
        EMwType_Real, Member_CoefA, "CoefA", MW_FIELD(CIndicator, m_fCoefA), "CoefA", IndicatorPlain);
    static inline CMwMemberInfo CoefB = MwMemberValue(
        EMwType_Real, Member_CoefB, "CoefB", MW_FIELD(CIndicator, m_fCoefB), "CoefB", IndicatorPlain);
    static inline CMwMemberInfo CoefC = MwMemberValue(
        EMwType_Real, Member_CoefC, "CoefC", MW_FIELD(CIndicator, m_fCoefC), "CoefC", IndicatorPlain);
    static inline CMwMemberInfo CoefD = MwMemberValue(
        EMwType_Real, Member_CoefD, "CoefD", MW_FIELD(CIndicator, m_fCoefD), "CoefD", IndicatorPlain);
    static inline CMwMemberInfo CoefE = MwMemberValue(
        EMwType_Real, Member_CoefE, "CoefE", MW_FIELD(CIndicator, m_fCoefE), "CoefE", IndicatorPlain);
    static inline CMwMemberInfo CoefF = MwMemberValue(
        EMwType_Real, Member_CoefF, "CoefF", MW_FIELD(CIndicator, m_fCoefF), "CoefF", IndicatorPlain);
    static inline CMwMemberInfo* const Table[] = {&CoefA, &CoefB, &CoefC, &CoefD, &CoefE, &CoefF};
};
MW_REGISTER_MEMBERS(CSceneToyDeventIndicator, CSceneToyDeventIndicator::SMwMembers::Table)

CSceneToyDeventIndicator::CSceneToyDeventIndicator()
{
    SetIdName("DeventIndicator");
}

CSceneToyDeventIndicator::~CSceneToyDeventIndicator() = default;

f32 CSceneToyDeventIndicator::Coef(u32 corner) const
{
    // corner must be below CornerCount; the coefficients follow the order in which SetShadowArea
    // fills m_Corners.
    const f32 coefs[CornerCount] = {m_fCoefA, m_fCoefB, m_fCoefC, m_fCoefD, m_fCoefE, m_fCoefF};
    return coefs[corner];
}

u32 CSceneToyDeventIndicator::GetWindFactor(const GmVec3& point, f32*, f32& factor) const
{
    // The first triangle that holds the point wins, so a point on a shared edge takes the earlier
    // triangle's weights. The direction pointer is not used.
    for (const auto& t : Triangles)
    {
        const f32* p0 = m_Corners[t[0]];
        const f32* p1 = m_Corners[t[1]];
        const f32* p2 = m_Corners[t[2]];
        f32 u = 0.0f;
        f32 v = 0.0f;
        // Solves for (u, v) in the x-z plane. A triangle whose system the solver rejects is
        // skipped.
        if (!SolveLinear2x2(p1[0] - p0[0], p2[0] - p0[0], point.x - p0[0], p1[1] - p0[1], p2[1] - p0[1],
                            point.z - p0[1], u, v))
            continue;
        if (u < 0.0f || v < 0.0f || u + v > 1.0f)
            continue;
        // For example, u = v = 0.25 with coefficients 0.2, 0.6 and 0.4 at corners 0, 1, 2 gives
        // 0.35, so the factor is 0.65.
        const f32 strength = (1.0f - u - v) * Coef(t[0]) + u * Coef(t[1]) + v * Coef(t[2]);
        factor = 1.0f - strength;
        return 1;
    }
    // Outside all four triangles, factor keeps whatever the caller passed in.
    return 0;
}

void CSceneToyDeventIndicator::SetShadowArea(const GmVec3& a, const GmVec3& b, const GmVec3& c,
                                             const GmVec3& d, const GmVec3& e, const GmVec3& f)
{
    const GmVec3* corners[CornerCount] = {&a, &b, &c, &d, &e, &f};
    for (u32 i = 0; i < CornerCount; ++i)
    {
        m_Corners[i][0] = corners[i]->x;
        m_Corners[i][1] = corners[i]->z;
    }
    // The corners are stored before this, so the first WriteVertices inside CreateGeometry already
    // sees them.
    if (!m_AreaTree)
        CreateGeometry();
    if (!IsVisible())
        return;
    WriteVertices();
    m_AreaTree->UpdateBBox(true);
    if (CPlugTree* tree = GetTree())
        tree->UpdateBBox(true);
}

void CSceneToyDeventIndicator::CreateGeometry()
{
    m_AreaTree = new CPlugTree;
    AddTree(m_AreaTree);
    Hide();
    CMwNodRef<CPlugVisualQuads> quads(new CPlugVisualQuads);
    quads->SetVertexCount(VertexCount);
    quads->RemoveAllTexCoords();
    quads->AddTexCoords(1.0f, 1.0f, 0.0f, 0.0f);
    quads->SetUseNormal(false);
    quads->SetUseColorVertex(true);
    // The geometry is not static because the vertices are rewritten whenever the area moves.
    quads->SetIsGeometryStatic(false);
    quads->SetIsIndexationStatic(false);
    m_AreaTree->SetVisual(quads.Get(), nullptr, false);
    WriteVertices();
    SetAdditiveDisplayShader(m_AreaTree);
}

void CSceneToyDeventIndicator::WriteVertices()
{
    CPlugVisual* visual = m_AreaTree ? m_AreaTree->GetVisual() : nullptr;
    // Nothing is written unless the visual is a quads visual with room for every vertex.
    if (!visual || !visual->IsKindOf(CPlugVisualQuads::ClassId) || visual->GetVertexCount() < VertexCount)
        return;
    auto* quads = static_cast<CPlugVisualQuads*>(visual);
    CPlugVertex* vertices = quads->GetVertices();
    GmVec2* uvs = quads->GetTexCoordSetCount() ? quads->GetTexCoordSet(0) : nullptr;
    for (u32 i = 0; i < VertexCount; ++i)
    {
        const u32 corner = VertexCorners[i];
        vertices[i].m_Position = GmVec3{m_Corners[corner][0], 0.0f, m_Corners[corner][1]};
        vertices[i].m_Normal = GmVec3{0.0f, 1.0f, 0.0f};
        // Only the red channel carries the coefficient; alpha stays 1, and texture coordinates are
        // written only when a set exists.
        vertices[i].m_Color[0] = Coef(corner);
        vertices[i].m_Color[1] = 0.0f;
        vertices[i].m_Color[2] = 0.0f;
        vertices[i].m_Color[3] = 1.0f;
        if (uvs)
            uvs[i] = GmVec2{VertexUvs[i][0], VertexUvs[i][1]};
    }
}
