/*
 * Keeps an unindexed line list in the 3D vertex array, where segment k is vertices 2k and 2k + 1.
 * Segments are built with AddLine or AddLineVertices, resized with SetLineCount and edited in
 * place with SetLine. The visual draws through the unlit shader setup and answers no indices and
 * no texture-coordinate entries. FindNearestLine scans the same vertex pairs.
 */
#include "plug/visual/PlugVisualLines.h"

#include "geometry/GmSegment3.h"
#include "plug/visual/PlugVisualUnlit.h"

#include <algorithm>

MW_REGISTER_CLASS(CPlugVisualLines, CPlugVisual3D)

u32 CPlugVisualLines::GetKind() const
{
    return EPlugVisualKind_Lines;
}

void CPlugVisualLines::AdaptShader(CPlugShader* shader)
{
    PlugAdaptShaderUnlit(shader);
}

CPlugVisual* CPlugVisualLines::CreateCopy() const
{
    return nullptr;
}

u32 CPlugVisualLines::GetTexCoordEntryCount() const
{
    return 0;
}

u32 CPlugVisualLines::GetIndexCount(u16**)
{
    // Segments come from vertex order alone, so no index array exists.
    return 0;
}

void CPlugVisualLines::CopyIndices(u16*) {}

void CPlugVisualLines::AddLine(const GmVec3& from, const GmVec3& to, const f32 (&color)[4])
{
    CPlugVertex v;
    v.m_Normal.Set(1, 1, 1);
    std::copy_n(color, 4, v.m_Color);
    v.m_Position = from;
    m_Vertices.Add(v);
    v.m_Position = to;
    m_Vertices.Add(v);
}

void CPlugVisualLines::AddLineVertices(const CPlugVertex& first, const CPlugVertex& second)
{
    // Copying first keeps both values valid even when an argument refers into m_Vertices, whose
    // storage the first Add may move.
    const CPlugVertex pair[2] = {first, second};
    m_Vertices.Add(pair[0]);
    m_Vertices.Add(pair[1]);
}

void CPlugVisualLines::SetLine(u32 first, const GmVec3& from, const GmVec3& to, const f32 (&color)[4])
{
    m_Vertices[first].m_Position = from;
    m_Vertices[first + 1].m_Position = to;
    std::copy_n(color, 4, m_Vertices[first].m_Color);
    std::copy_n(color, 4, m_Vertices[first + 1].m_Color);
}

void CPlugVisualLines::SetLineCount(u32 n)
{
    // Shrinking drops trailing segments; growing adds vertices for SetLine to fill.
    m_Vertices.SetCount(2 * n);
}

void CPlugVisualLines::ClearLines()
{
    m_Vertices.Clear();
}

bool CPlugVisualLines::FindNearestLine(const GmVec3& p, u32& index) const
{
    index = 0;
    f32 best = 0;
    bool found = false;
    // An odd trailing vertex belongs to no segment and is skipped.
    for (u32 k = 0; 2 * k + 1 < m_Vertices.GetCount(); ++k)
    {
        GmSegment3 segment;
        segment.SetFromPoints(m_Vertices[2 * k].m_Position, m_Vertices[2 * k + 1].m_Position);
        // Squared distances order the same way as distances, so no square root is needed.
        const f32 distance = segment.GetSquaredDistance(p);
        if (!found || distance < best)
        {
            best = distance;
            index = k;
            found = true;
        }
    }
    return found;
}

void CPlugVisualLines::SetTestLine()
{
    CPlugVertex* vertices = new CPlugVertex[2]{
        {{-10, -10, -10}, {0, 1, 0}, {1, 1, 0, 1}},
        {{10, 10, 10}, {0, 1, 0}, {0, 1, 1, 1}},
    };
    SetVertexArray(2, vertices);
    // The box is set directly: centred on the origin with half size 10, it spans exactly the two
    // endpoints (-10, -10, -10) and (10, 10, 10).
    m_BBox.m_Center.Set(0, 0, 0);
    m_BBox.m_HalfSize.Set(10, 10, 10);
}
