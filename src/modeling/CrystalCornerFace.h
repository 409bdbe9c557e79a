// TCrystalCornerFace<N, Winding>: the corner array shared by the triangle and
// quad bases, and the corner questions answered from it: which corner holds a
// vertex, which corner follows which in the winding, which edges are sides.
#pragma once

#include "modeling/CrystalFace.h"

template <u32 N, const u8* Winding>
class TCrystalCornerFace : public CCrystalFace
{
public:
    static constexpr u32 CornerCount = N;
    static constexpr const u8* WindingOrder = Winding;

    using CCrystalFace::CCrystalFace;

    u32 GetVertexCount() const override { return N; }
    // The face joins the vertex's face list, then the corner is stored.
    void SetVertex(CCrystalVertex* vertex, u32 corner) override
    {
        if (corner >= N)
            return;
        CCrystalFace::SetVertex(vertex, corner);
        m_Corners[corner] = vertex;
    }
    // Stores the corner only.
    void ReplaceVertex(CCrystalVertex* vertex, u32 corner) override
    {
        if (corner < N)
            m_Corners[corner] = vertex;
    }
    void GetVertex(CCrystalVertex*& out, u32 corner) const override
    {
        if (corner < N)
            out = m_Corners[corner];
    }
    u32 IndexOfCorner(const CCrystalVertex* vertex) const override
    {
        const u32 i = FindCorner(m_Corners, N, vertex);
        return i < N ? i : 0;
    }
    bool IsForwardPair(const CCrystalVertex* a, const CCrystalVertex* b) const override
    {
        return IsForwardIn(m_Corners, Winding, N, a, b);
    }
    void ResetSides() override
    {
        for (u32& word : m_SideWords)
            word = 0;
    }
    // Both vertices are corners next to each other in the winding.
    bool UsesEdge(const CCrystalEdge* edge) const override { return UsesEdgeIn(m_Corners, Winding, N, edge); }

    CCrystalVertex* m_Corners[N] = {};
    u32 m_SideWords[3] = {};
};
