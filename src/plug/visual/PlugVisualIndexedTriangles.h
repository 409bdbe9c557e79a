// CPlugVisualIndexedTriangles: an indexed triangle list, with edge lists,
// vertex neighbours, winding inversion, cleaning of degenerate triangles and
// unused vertices, and merging of placed parts.
#pragma once

#include "plug/visual/PlugVisualIndexed.h"

class CPlugVisualIndexedTriangles : public CPlugVisualIndexed
{
    MW_DECLARE_CLASS(CPlugVisualIndexedTriangles, 0x0901E000)
    MW_CHUNK_LIST(CPlugVisualIndexed, {ClassId, MwChunk_Read})

public:
    // A part of a merge: the visual and where it is placed.
    struct SMergePart
    {
        CPlugVisualIndexedTriangles* m_Part;
        GmIso4 m_Location;
    };

    CPlugVisualIndexedTriangles() = default;
    CPlugVisualIndexedTriangles(const CPlugVisualIndexedTriangles& src) = default;

    u32 GetKind() const override;
    CPlugVisual* CreateCopy() const override;
    u32 GetIndexCount(u16** indices) override;
    void CopyIndices(u16* destination) override;
    u32 BuildEdgeList() override;
    void CopyEdges(u16* destination) override;
    void GetVertexNeighbours(u16 vertex, CFastBuffer<u16>& list) override;
    void Inverse() override;
    // The remap, then degenerate triangles and unused vertices removed.
    void RemapVertices(u32 count, const SPlugRemap* records) override;

    // The parts' geometry placed and joined into this visual; false (nothing
    // changed, one log line) when the vertices would not fit 16-bit indices.
    bool MergeTransformed(const SMergePart* parts, u32 count);
};
