/*
 * Builds a flat grid node with two alpha-blended children made in the constructor: a quad at child
 * 0 and a line visual at child 1. SetPlane picks the plane's axes from a type and a side, resizes
 * the line buffer when size, spacing or offset changed, and calls BuildPlane. BuildPlane writes
 * the quad corners, four border lines and the grid lines, sets the bounding boxes and lifts the
 * quad. The plane colour reaches the vertices only when the plane is built, while the shader
 * colour is changed on the shader at once.
 */
#include "plug/visual/PlugTreeAxesPlane.h"

#include "plug/shader/PlugShaderApply.h"
#include "plug/visual/PlugVisualLines.h"
#include "plug/visual/PlugVisualQuads.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr u32 SortEnding = 2;
constexpr u32 PlaneSortIndex = 62;
constexpr u32 LinesSortIndex = 63;
constexpr u32 BlendSrcAlpha = 4;
constexpr u32 BlendInvSrcAlpha = 5;
constexpr f32 ChangeTolerance = 0.00001f;
// The quad moves this far along the plane's normal after the bounding boxes are taken, so it sits
// apart from the lines.
constexpr f32 PlaneLift = 0.01f;

// A grid line count: lines fitting the size from the offset on; none when
// the spacing gives no finite count.
u32 LineCount(f32 halfSize, f32 offset, f32 spacing)
{
    // Size 5 (half 2.5), offset 0 and spacing 1 give 5 lines, while offset 0.5 gives 4.5,
    // truncated to 4; spacing 0 gives infinity and an offset past the size gives a negative count,
    // both 0.
    const f32 n = (2 * halfSize - offset) / spacing;
    return std::isfinite(n) && n > 0.0f ? static_cast<u32>(n) : 0u;
}

// Adds the child of the visual, sorted at the end of the frame and blended
// by alpha, and answers its shader.
CPlugShaderApply* AddBlendedChild(CPlugTree& tree, CPlugVisual* visual, u32 flags, u32 sortIndex,
                                  const f32 (&color)[4])
{
    // Answers null when the shader class change yields no CPlugShaderApply; the colour setters
    // then do nothing.
    CPlugTree* child = tree.AddVisualChild(visual);
    child->SetFlag(flags, true);
    CPlugShader* shader = child->ChangeShaderClass(CPlugShaderApply::ClassId);
    if (!shader || !shader->IsKindOf(CPlugShaderApply::ClassId))
        return nullptr;
    CPlugShaderApply* apply = static_cast<CPlugShaderApply*>(shader);
    apply->SetSortParams(true, SortEnding, sortIndex, true, false);
    apply->SetColors(color, false, false);
    apply->SetBlend(BlendSrcAlpha, BlendInvSrcAlpha);
    return apply;
}
} // namespace

CPlugTreeAxesPlane::CPlugTreeAxesPlane()
    : m_PlaneLines(new CPlugVisualLines), m_PlaneQuad(new CPlugVisualQuads)
{
    // The plane is added first so that GetPlaneChild finds it at index 0 and GetLinesChild finds
    // the lines at index 1.
    m_PlaneShader = AddBlendedChild(*this, m_PlaneQuad.Get(), Flag_PlaneChild, PlaneSortIndex, m_PlaneColor);
    AddBlendedChild(*this, m_PlaneLines.Get(), 0, LinesSortIndex, LineColor);
}

CPlugTreeAxesPlane::~CPlugTreeAxesPlane() = default;

CPlugTree* CPlugTreeAxesPlane::GetPlaneChild() const
{
    return GetChildCount() > 0 ? GetChild(0) : nullptr;
}

CPlugTree* CPlugTreeAxesPlane::GetLinesChild() const
{
    return GetChildCount() > 1 ? GetChild(1) : nullptr;
}

// Type 2 positive gives the plane spanned by X and Y with normal +Z, 5 by 5 with a line every
// unit.
void CPlugTreeAxesPlane::SetDefault()
{
    AllocateQuad();
    SetPlane(2, true, {5.0f, 5.0f}, {1.0f, 1.0f}, {0.0f, 0.0f});
}

void CPlugTreeAxesPlane::AllocateQuad()
{
    m_QuadVertices = new CPlugVertex[4]();
    m_PlaneQuad->SetVertexArray(4, m_QuadVertices);
}

void CPlugTreeAxesPlane::GetPlaneAxes(u32 type, bool positive, GmVec3& u, GmVec3& v, GmVec3& n)
{
    struct SAxes
    {
        GmVec3 m_U, m_V, m_N;
    };
    // Rows follow the axis of the plane's normal (0 for X, 1 for Y, 2 for Z), and the positive
    // side's column gives the positive normal.
    static const SAxes s_Axes[3][2] = {
        {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}},
        {{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}, {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},
        {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    };
    // Leaves the outputs as they were; SetPlane passes zero vectors, so an unknown type gives a
    // plane collapsed to its centre.
    if (type > 2)
        return;
    const SAxes& axes = s_Axes[type][positive ? 1 : 0];
    u = axes.m_U;
    v = axes.m_V;
    n = axes.m_N;
}

u32 CPlugTreeAxesPlane::GetLineCountU() const
{
    return LineCount(m_HalfSizeU, m_OffsetU, m_SpacingU);
}

u32 CPlugTreeAxesPlane::GetLineCountV() const
{
    return LineCount(m_HalfSizeV, m_OffsetV, m_SpacingV);
}

void CPlugTreeAxesPlane::SetPlane(u32 type, bool positive, const GmVec2& size, const GmVec2& spacing,
                                  const GmVec2& offset)
{
    // Compared against the stored full size, twice the half size; with nothing changed, the line
    // buffer and any lines added by hand are kept.
    const bool changed = std::fabs(size.x - 2 * m_HalfSizeU) >= ChangeTolerance ||
                         std::fabs(size.y - 2 * m_HalfSizeV) >= ChangeTolerance ||
                         std::fabs(spacing.x - m_SpacingU) >= ChangeTolerance ||
                         std::fabs(spacing.y - m_SpacingV) >= ChangeTolerance ||
                         std::fabs(offset.x - m_OffsetU) >= ChangeTolerance ||
                         std::fabs(offset.y - m_OffsetV) >= ChangeTolerance;
    if (changed)
    {
        m_PlaneLines->ClearLines();
        m_HalfSizeU = size.x / 2;
        m_HalfSizeV = size.y / 2;
        m_SpacingU = spacing.x;
        m_SpacingV = spacing.y;
        m_OffsetU = offset.x;
        m_OffsetV = offset.y;
        // The four border lines come on top of the grid lines, two vertices each.
        m_PlaneLines->SetLineCount(GetLineCountU() + GetLineCountV() + 4);
    }
    GmVec3 u = {0, 0, 0};
    GmVec3 v = {0, 0, 0};
    GmVec3 n = {0, 0, 0};
    GetPlaneAxes(type, positive, u, v, n);
    // Quad vertices face against n and take the plane colour, and the centre is the origin.
    CPlugVertex base = {{0, 0, 0}, -n, {}};
    std::copy_n(m_PlaneColor, 4, base.m_Color);
    BuildPlane(base, u, v);
}

void CPlugTreeAxesPlane::BuildPlane(const CPlugVertex& base, const GmVec3& u, const GmVec3& v)
{
    // Lets SetPlane build a plane without SetDefault having allocated the quad.
    if (m_PlaneQuad->GetVertexCount() < 4)
        AllocateQuad();
    const u32 nU = GetLineCountU();
    const u32 nV = GetLineCountV();
    // Lines added to the visual by hand are kept; too few vertices (a plane
    // built before any size was set) are made up for.
    if (m_PlaneLines->GetVertexCount() < 2 * (nU + nV + 4))
        m_PlaneLines->SetLineCount(nU + nV + 4);

    const GmVec3& c = base.m_Position;
    const GmVec3 hu = u * m_HalfSizeU;
    const GmVec3 hv = v * m_HalfSizeV;
    // Corner 0 is at +u-v, 1 at -u-v, 2 at +u+v and 3 at -u+v; the border runs 0-1, 1-3, 3-2, 2-0.
    const GmVec3 corners[4] = {c + hu - hv, c - hu - hv, c + hu + hv, c - hu + hv};
    CPlugVertex* quad = m_PlaneQuad->GetVertices();
    for (u32 i = 0; i < 4; ++i)
    {
        quad[i] = base;
        quad[i].m_Position = corners[i];
    }

    CPlugVertex* lines = m_PlaneLines->GetVertices();
    u32 next = 0;
    const auto line = [&](const GmVec3& from, const GmVec3& to)
    {
        for (const GmVec3* p : {&from, &to})
        {
            lines[next] = base;
            lines[next].m_Position = *p;
            std::copy_n(LineColor, 4, lines[next].m_Color);
            ++next;
        }
    };
    line(corners[0], corners[1]);
    line(corners[1], corners[3]);
    line(corners[3], corners[2]);
    line(corners[2], corners[0]);
    // U lines run parallel to v from the -u edge, shifted by the offset plus i spacings; the
    // default plane puts them at u = -1.5, -0.5, 0.5, 1.5 and 2.5, the last on the border.
    for (u32 i = 1; i <= nU; ++i)
    {
        const GmVec3 shift = u * (m_OffsetU + static_cast<f32>(i) * m_SpacingU);
        line(corners[1] + shift, corners[3] + shift);
    }
    for (u32 j = 1; j <= nV; ++j)
    {
        const GmVec3 shift = v * (m_OffsetV + static_cast<f32>(j) * m_SpacingV);
        line(corners[1] + shift, corners[0] + shift);
    }

    // Every box comes from the quad before the lift, and the line visual shares it.
    m_PlaneQuad->UpdateBBox();
    SetBBox(m_PlaneQuad->GetBBox());
    m_PlaneLines->SetBBox(m_PlaneQuad->GetBBox());
    for (u32 i = 0; i < 4; ++i)
        quad[i].m_Position -= base.m_Normal * PlaneLift;
    m_PlaneQuad->AddFlags(CPlugVisual::Flag_GeometryChanged);
    m_PlaneLines->AddFlags(CPlugVisual::Flag_GeometryChanged);
    UpdateBBox(false);
}

// A component given as -1 keeps its value, so (-1, -1, -1, 0.5) changes only alpha; the vertices
// get the new colour at the next SetPlane, and the shader is left alone.
void CPlugTreeAxesPlane::SetPlaneColor(f32 r, f32 g, f32 b, f32 a)
{
    const f32 given[4] = {r, g, b, a};
    for (u32 i = 0; i < 4; ++i)
        if (given[i] != -1.0f)
            m_PlaneColor[i] = given[i];
}

void CPlugTreeAxesPlane::GetPlaneColor(f32 (&out)[4]) const
{
    std::copy_n(m_PlaneColor, 4, out);
}

// The current colour and its ambient and diffuse flags are read back, so components given as -1
// and both flags are kept.
void CPlugTreeAxesPlane::SetShaderColor(f32 r, f32 g, f32 b, f32 a)
{
    if (!m_PlaneShader)
        return;
    f32 color[4];
    bool ambient = false;
    bool diffuse = false;
    m_PlaneShader->GetColors(color, ambient, diffuse);
    const f32 given[4] = {r, g, b, a};
    for (u32 i = 0; i < 4; ++i)
        if (given[i] != -1.0f)
            color[i] = given[i];
    m_PlaneShader->SetColors(color, ambient, diffuse);
}

void CPlugTreeAxesPlane::GetShaderColor(f32 (&out)[4]) const
{
    bool ambient = false;
    bool diffuse = false;
    if (m_PlaneShader)
        m_PlaneShader->GetColors(out, ambient, diffuse);
}
