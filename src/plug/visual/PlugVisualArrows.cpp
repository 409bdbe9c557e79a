/*
 * Builds arrow geometry into the inherited indexed triangle list, ten vertices and 48 indices (16
 * triangles) per arrow, each new arrow appended after the ones already there. AddArrow turns sizes
 * given as fractions of the length into absolute ones, and AddArrowAbsolute turns a head length
 * into the height of the head base. Both then call AppendArrow, which lays the arrow along +z,
 * optionally moves it by a location, offsets the index pattern and refreshes the box and colours.
 * The axis arrows are three such arrows: two rotated onto x and y, one left on z.
 */
#include "plug/visual/PlugVisualArrows.h"

#include "plug/shader/PlugShaderGeneric.h"

#include <algorithm>

namespace
{
// A quarter turn in radians, used to swing the +z arrow onto the x and y axes.
constexpr f32 HalfPi = 1.5707964f;

// The ring directions of the three shaft edges.
const GmVec3 s_Ring[3] = {{-0.8660254f, -0.5f, 0.0f}, {0.8660254f, -0.5f, 0.0f}, {0.0f, 1.0f, 0.0f}};
// Normals of the shaft base (vertices 1-3) and of the shaft top and head
// ring (vertices 4-6, 7-9).
const GmVec3 s_BaseNormals[3] = {{-0.57735026f, -0.57735026f, -0.57735026f},
                                 {0.57735026f, -0.57735026f, -0.57735026f},
                                 {0.0f, 0.70710677f, -0.70710677f}};
const GmVec3 s_SideNormals[3] = {
    {-0.70710677f, -0.70710677f, 0.0f}, {0.70710677f, -0.70710677f, 0.0f}, {0.0f, 1.0f, 0.0f}};
// Base cap, shaft sides, ring under the head, head faces.
constexpr u16 s_ArrowTriangles[CPlugVisualArrows::ArrowIndexCount] = {
    1, 3, 2, 1, 4, 3, 3, 4, 6, 1, 2, 5, 1, 5, 4, 2, 3, 6, 2, 6, 5, 4, 5, 8,
    4, 8, 7, 6, 9, 8, 6, 8, 5, 9, 6, 4, 9, 4, 7, 8, 9, 0, 7, 0, 9, 8, 0, 7};
} // namespace

CPlugVisualArrows::CPlugVisualArrows()
{
    // Vertex colours are switched on at construction because SetArrowColor is the only source of
    // the arrows' colour.
    SetUseColorVertex(true);
}

void CPlugVisualArrows::AdaptShader(CPlugShader* shader)
{
    // Only generic shaders are changed; any other shader, or null, is left alone.
    if (shader && shader->IsKindOf(CPlugShaderGeneric::ClassId))
        static_cast<CPlugShaderGeneric*>(shader)->SetUseAmbientDiffuse(false, false);
}

CPlugVisual* CPlugVisualArrows::CreateCopy() const
{
    CPlugVisualArrows* copy = new CPlugVisualArrows(*this);
    // The colour flag is set again on the copy, so a copy is drawn by its vertex colours just as
    // the source is.
    copy->SetUseColorVertex(true);
    return copy;
}

void CPlugVisualArrows::AddArrow(const f32 (&color)[4], const GmIso4* location, f32 length, f32 headRadius,
                                 f32 headBase, f32 shaftRadius)
{
    // Every size is scaled by the length. For example, length 2, headRadius 0.1, headBase 0.8 and
    // shaftRadius 0.5 give a head radius of 0.2, a head base at z = 1.6 and a shaft radius of 0.2
    // × 0.5 = 0.1.
    AppendArrow(color, location, length, length * headRadius, length * headBase,
                length * headRadius * shaftRadius);
}

void CPlugVisualArrows::AddArrowAbsolute(const f32 (&color)[4], const GmIso4* location, f32 length,
                                         f32 headRadius, f32 headLength, f32 shaftRadius)
{
    // The head base sits at the length minus the head length. For example, length 2 and headLength
    // 0.5 start the head at z = 1.5.
    AppendArrow(color, location, length, headRadius, length - headLength, shaftRadius);
}

void CPlugVisualArrows::AppendArrow(const f32 (&color)[4], const GmIso4* location, f32 length, f32 headRadius,
                                    f32 headBase, f32 shaftRadius)
{
    const u32 first = GetVertexCount();
    SetVertexCount(first + ArrowVertexCount);
    // The index count is rounded down to whole triangles before the new ones are appended. For
    // example, 50 entries become 48, and the list grows to 96.
    const u32 oldIndexCount = m_Indices.GetCount() / 3 * 3;
    m_Indices.SetCount(oldIndexCount + ArrowIndexCount);

    CPlugVertex* v = m_Vertices.GetData() + first;
    // Vertex 0 is the tip at z = length. Vertices 1-3 are the shaft base at z = 0, and vertices
    // 4-6 are the shaft top at the head base. Vertices 7-9 are the wider head ring at that same
    // height.
    const GmVec3 up = {0.0f, 0.0f, headBase};
    v[0].m_Position = {0.0f, 0.0f, length};
    v[0].m_Normal = {0.0f, 0.0f, length};
    for (u32 k = 0; k < 3; ++k)
    {
        v[1 + k].m_Position = s_Ring[k] * shaftRadius;
        v[1 + k].m_Normal = s_BaseNormals[k];
        v[4 + k].m_Position = s_Ring[k] * shaftRadius + up;
        v[4 + k].m_Normal = s_SideNormals[k];
        v[7 + k].m_Position = s_Ring[k] * headRadius + up;
        v[7 + k].m_Normal = s_SideNormals[k];
    }
    if (location)
        for (u32 i = 0; i < ArrowVertexCount; ++i)
        {
            // Positions take the whole location, but normals are multiplied only by its 3 x 3
            // rotation, read row by row, so the translation leaves the normals unchanged.
            v[i].m_Position.SetTransformed(v[i].m_Position, *location);
            const f32* m = location->m_Rot.m;
            const GmVec3 n = v[i].m_Normal;
            v[i].m_Normal = {m[0] * n.x + m[1] * n.y + m[2] * n.z, m[3] * n.x + m[4] * n.y + m[5] * n.z,
                             m[6] * n.x + m[7] * n.y + m[8] * n.z};
        }
    for (u32 i = 0; i < ArrowIndexCount; ++i)
        m_Indices[oldIndexCount + i] = static_cast<u16>(s_ArrowTriangles[i] + first);
    UpdateBBox();
    SetArrowColor(static_cast<u16>(first), color);
    m_Flags |= Flags_Changed;
}

void CPlugVisualArrows::SetArrowColor(u16 first, const f32 (&color)[4])
{
    // The end is clamped to the vertex count, so a first value near the end of the array colours
    // only the vertices that exist.
    const u32 end = std::min<u32>(first + ArrowVertexCount, GetVertexCount());
    for (u32 i = first; i < end; ++i)
    {
        f32* c = m_Vertices[i].m_Color;
        // Offsets 0-6 (tip, shaft base and shaft top) get half the red, green and blue. Offsets
        // 7-9 (the head ring) get the full colour. Alpha is never scaled.
        const f32 scale = i < first + 7u ? 0.5f : 1.0f;
        c[0] = color[0] * scale;
        c[1] = color[1] * scale;
        c[2] = color[2] * scale;
        c[3] = color[3];
    }
}

CPlugVisual* CPlugVisualAxisArrows::CreateCopy() const
{
    CPlugVisualAxisArrows* copy = new CPlugVisualAxisArrows(*this);
    copy->SetUseColorVertex(true);
    return copy;
}

void CPlugVisualAxisArrows::BuildAxisArrows(f32 k, f32 length, f32 headRadius, f32 headBase, f32 shaftRadius)
{
    // RotateY by +90 degrees and RotateX by -90 degrees carry the +z arrow onto +x and +y. The
    // third arrow needs no location.
    GmIso4 alongX;
    alongX.SetIdentity();
    alongX.RotateY(HalfPi);
    GmIso4 alongY;
    alongY.SetIdentity();
    alongY.RotateX(-HalfPi);
    AddArrow({k, 0.0f, 0.0f, 1.0f}, &alongX, length, headRadius, headBase, shaftRadius);
    AddArrow({0.0f, k, 0.0f, 1.0f}, &alongY, length, headRadius, headBase, shaftRadius);
    AddArrow({0.0f, 0.0f, k, 1.0f}, nullptr, length, headRadius, headBase, shaftRadius);
}
