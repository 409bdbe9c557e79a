// TCrystalPlainFace<Base, Kind>: a flat, unsubdivided face whose generated
// vertices are its corners, one record per corner in corner order, held in the
// face itself. Base is the triangle or quad corner base.
#pragma once

#include "modeling/CrystalFace.h"

template <class Base, u32 Kind>
class TCrystalPlainFace : public Base
{
public:
    static constexpr u32 N = Base::CornerCount;

    using Base::Base;

    u32 GetKind() const override { return Kind; }
    u32 GetBuiltVertexCount() const override { return N; }
    SCrystalBuiltVertex* GetBuiltVertices() override { return m_Built; }
    SCrystalBuiltVertex* GetBuiltVertex(u32 index) override { return index < N ? &m_Built[index] : nullptr; }
    // Position of the corner; its smoothed normal on a smooth face, else the
    // face normal (normalised in place); the face colour when set, else the
    // corner's.
    void BuildVertices() override { this->BuildCornerRecords(m_Built, N); }
    // Sets m_IsStraight on the face's own edges.
    void MarkEdgesStraight() override { this->MarkCornerEdgesStraight(N); }
    // Two points: from the side's corner where the walk starts to the other.
    void GetBorder(SCrystalBorder& out, u32 a, u32 b, bool forward) override
    {
        CCrystalFace::GetCornerBorder(out, Base::WindingOrder, N, a, b, forward, m_Built);
    }
    // Every channel's built coordinates take its corner pairs.
    void BuildTexCoords() override { this->CopyChannelCornersToBuilt(N); }

    SCrystalBuiltVertex m_Built[N] = {};
};
